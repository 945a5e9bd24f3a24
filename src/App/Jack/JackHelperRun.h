#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>

// One run of the app's JACK helper program (see App/JackHelper/JackHelperProtocol.h), which talks
// to JACK in a process of its own: the JACK library's state is one per process, and a client of
// the app's own that fails to join could make it delete the framework's device's client. Started
// with a socket to its standard input and pipes from its output (and error, where kept), which
// are read without waiting; it holds no other descriptor of the app's. Used by one thread at a
// time.
class JackHelperRun
{
public:
    // The program: beside the app's executable as the system knows it (/proc/self/exe, whatever
    // name or link it was started by), unless set (the tests set it).
    static juce::File program();
    static void setProgram (const juce::File& path);

    // How long a helper known to be leaving the server is given to do so, from when it was known.
    static constexpr int leavingMomentMs = 500;

    // Starts the program with these arguments, the app's environment, and the default actions of
    // the signals (SIGXFSZ among them: under a file-size limit too small for JACK's store it ends
    // at once instead of waiting on the store it could not make).
    explicit JackHelperRun (const juce::StringArray& arguments, bool keepStandardError = false);
    // Ends it however far it got: its input closed and, where it is known to be leaving (see
    // leaves()), what is left of its moment to do so; then SIGKILL, at once for any other (one
    // waiting on a server that does not answer would never end). Always reaped.
    ~JackHelperRun();

    JackHelperRun (const JackHelperRun&) = delete;
    JackHelperRun& operator= (const JackHelperRun&) = delete;

    bool started() const noexcept { return pid > 0; }
    pid_t processId() const noexcept { return pid; }

    // The whole lines it has written since the last call, without waiting.
    juce::StringArray takeLines();

    // Waits at most this long for it to write or end, or for extraFd (where not -1) to become
    // readable.
    enum class Woken
    {
        byNothing,
        byHelper,
        byOther
    };
    Woken waitForOutput (int milliseconds, int extraFd = -1) const;

    // Whether it has ended (reaped then), without waiting; and how.
    bool hasEnded();
    int signalThatEndedIt() const noexcept { return endingSignal; }

    // A line to its standard input. Closing that asks it to leave the server and end.
    void say (const juce::String& line);
    void closeInput();

    // Its owner's word that it is leaving the server by itself (it said its last word, or was
    // asked to leave once it had joined): it is given leavingMomentMs from the first such word.
    // Owners that ask several to leave together thus wait no longer than one moment for them all.
    void leaves();

    // Ends it at once (SIGKILL) and reaps it.
    void kill();

    // What it wrote to its standard error, where kept (a bounded amount).
    juce::String standardError() const { return juce::String::fromUTF8 (errorText.data(), (int) errorText.size()); }

private:
    void readWhatCame();

    pid_t pid = -1;
    int input = -1, output = -1, error = -1;
    std::string outputText, errorText;
    bool reaped = false;
    int endingSignal = 0;
    std::optional<std::chrono::steady_clock::time_point> leftBy;
};
