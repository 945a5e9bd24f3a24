#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <sys/types.h>

// One run of the app's JACK helper program (see App/JackCheck/JackCheckProtocol.h), which talks
// to JACK in a process of its own: the JACK library's state is one per process, and a client of
// the app's own that fails to join could make it delete the framework's device's client. Started
// with pipes to its standard input and output (and error, where kept), which are read without
// waiting. Used by one thread at a time.
class JackCheckRun
{
public:
    // The program: beside the app's executable, unless set (the tests set it).
    static juce::File program();
    static void setProgram (const juce::File& path);

    // Starts the program with these arguments, the app's environment, and the default actions of
    // the signals (SIGXFSZ among them: under a file-size limit too small for JACK's store it ends
    // at once instead of waiting on the store it could not make).
    explicit JackCheckRun (const juce::StringArray& arguments, bool keepStandardError = false);
    // Ends it however far it got: its input closed, a moment for it to leave the server, then
    // SIGKILL; always reaped.
    ~JackCheckRun();

    JackCheckRun (const JackCheckRun&) = delete;
    JackCheckRun& operator= (const JackCheckRun&) = delete;

    bool started() const noexcept { return pid > 0; }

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
};
