#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <thread>

namespace testsupport
{
// A child of that process running the program of that file name (as the system names processes:
// its first 15 characters); 0 where there is none.
pid_t childRunning (pid_t parent, const juce::String& programName);

// Whether that process has ended: gone, or a zombie not yet reaped by whoever took it over.
bool processHasEnded (pid_t process);

// A program that a test starts and ends by its process id: the test can signal it, find its
// window, and stop exactly what it started. Its standard output and error go together to one
// temporary file, or, under a file-size limit, which would cut that file short, through a pipe.
// The destructor stops a program that is still running.
class SpawnedProcess
{
public:
    // Whether the program outlives a test that ends without stopping it (an abort, or a kill such
    // as ctest's time-out). One that ends with the test is sent SIGTERM by the system as soon as
    // the thread that started it ends (start it from the test's own thread), so that it can end
    // as it does when stopped; its output file is still written then.
    enum class Lifetime
    {
        ownsItself,
        endsWithStartingThread
    };

    SpawnedProcess() = default;
    ~SpawnedProcess();

    SpawnedProcess (const SpawnedProcess&) = delete;
    SpawnedProcess& operator= (const SpawnedProcess&) = delete;

    // Starts arguments[0] (an absolute path, or a name looked up in PATH) with the test's own
    // environment plus extraEnvironment ("NAME=value" entries, which win). It starts with
    // SIGXFSZ's default action, as from a shell, whatever the test's own is; with a file-size
    // limit (as `ulimit -f` sets one), a write that would make one of its files longer than
    // that many bytes then ends it unless it ignores the signal.
    bool start (const juce::StringArray& arguments, const juce::StringArray& extraEnvironment = {},
                Lifetime lifetime = Lifetime::ownsItself, std::optional<rlim_t> fileSizeLimit = {});

    // The current folder of the programs started from now on (the test's own by default).
    void setWorkingFolder (const juce::File& folder) { workingFolder = folder; }

    pid_t getId() const noexcept { return id; }
    bool isRunning();

    // True once the program has ended, waiting up to timeoutMs for it.
    bool waitForExit (int timeoutMs);

    // How it ended: its exit code, or the signal that ended it (0 while running or for an exit).
    int getExitCode() const noexcept { return exitCode; }
    int getEndingSignal() const noexcept { return endingSignal; }
    // Whether the signal that ended it left a core dump, as its wait status tells.
    bool dumpedCore() const noexcept { return coreDumped; }

    void sendSignal (int signal);

    // Whether it has a child process running the program of that file name (as the system names
    // processes: its first 15 characters).
    bool hasChildRunning (const juce::String& programName) const { return childRunning (programName) > 0; }
    // That child's process id; 0 where there is none.
    pid_t childRunning (const juce::String& programName) const { return testsupport::childRunning (id, programName); }

    // SIGTERM, then SIGKILL if it is still there after graceMs.
    void stop (int graceMs = 5000);

    // What it wrote so far; all of it once it has ended.
    juce::String readOutput() const;
    // Where its output goes; none when it comes through a pipe.
    const juce::File& getOutputFile() const noexcept { return outputFile; }

private:
    void noteStatus (int status);
    void readOutputUntilStopped();
    ssize_t takeOutput();
    void finishReadingOutput();

    pid_t id = 0;
    bool ended = true;
    int exitCode = -1;
    int endingSignal = 0;
    bool coreDumped = false;
    juce::File workingFolder;

    juce::File outputFile;
    int outputReadEnd = -1;
    std::thread outputReader;
    std::atomic<bool> stopReading { false };
    mutable std::mutex outputLock;
    std::string output;
};
} // namespace testsupport
