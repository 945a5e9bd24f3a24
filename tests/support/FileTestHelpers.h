#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <functional>
#include <future>
#include <memory>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

namespace testsupport
{
// Removes a folder with everything in it, links not followed. Not through the framework's
// directory iterator: the tests leave names there that are not UTF-8 (Latin-1 presets), and the
// framework's string made from such a name overruns its buffer.
inline void removeFolderTree (const juce::File& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
}

// A fresh folder below the test HOME, removed with everything in it (links are not followed).
class ScopedTempFolder
{
public:
    ScopedTempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("folder", {}, false))
    {
        folder.createDirectory();
    }

    ~ScopedTempFolder() { removeFolderTree (folder); }

    juce::File operator/ (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }
    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;
};

// Inside this scope this thread opens files as an unprivileged user ("nobody") would, so that mode
// bits bind it, as root too: its file-system identity changes, which takes root's power over files
// from this one thread (root may lack the right to change it: openIsRefused() tells).
class ScopedUnprivilegedFileAccess
{
public:
    static constexpr uid_t nobody = 65534;

    ScopedUnprivilegedFileAccess()
    {
        if (! asRoot)
            return;

        previousGroup = ::setfsgid (nobody);
        previousUser = ::setfsuid (nobody);
    }

    ~ScopedUnprivilegedFileAccess()
    {
        if (! asRoot)
            return;

        ::setfsuid ((uid_t) previousUser);
        ::setfsgid ((gid_t) previousGroup);
    }

    ScopedUnprivilegedFileAccess (const ScopedUnprivilegedFileAccess&) = delete;
    ScopedUnprivilegedFileAccess& operator= (const ScopedUnprivilegedFileAccess&) = delete;

private:
    const bool asRoot = ::geteuid() == 0;
    int previousUser = 0, previousGroup = 0;
};

// Whether the system refuses this thread the open (EACCES), as mode bits refuse an ordinary user:
// not who runs the test decides, but whether the refusal comes (root, or a process holding a
// capability over files, is let through). A file that the open made (O_CREAT) is removed again.
inline bool openIsRefused (const juce::File& file, int flags)
{
    const auto path = file.getFullPathName();
    const int fd = ::open (path.toRawUTF8(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EACCES;
    ::close (fd);
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL))
        ::unlink (path.toRawUTF8());
    return false;
}

// Inside this scope a write that would make any file of this process longer than maxBytes fails,
// as it would on a full disk. Unlike a read-only folder this holds for root too, which CI runs
// the tests as (a file-size limit binds every user; only raising it back needs rights).
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t maxBytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN); // fail the write instead of ending the process
        rlimit limited = previous;
        limited.rlim_cur = maxBytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    rlimit previous {};
    void (*previousHandler) (int) = SIG_DFL;
};

// Runs the message loop of the calling (message) thread until done() holds; false on timeout.
inline bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs = 30000)
{
    auto* messageManager = juce::MessageManager::getInstance();
    const auto deadline = juce::Time::currentTimeMillis() + timeoutMs;

    while (! done())
    {
        if (juce::Time::currentTimeMillis() > deadline)
            return false;

        messageManager->runDispatchLoopUntil (5);
    }

    return true;
}

// Delivers every message posted so far, and what those post in turn, for this many rounds: each
// round runs the loop until a message posted behind all that waits has arrived, however late a
// loaded machine runs it. An event descriptor that the loop watches and that was written before
// the round began is served in that round, too.
inline void drainMessageLoop (int rounds = 3)
{
    for (int round = 0; round < rounds; ++round)
    {
        auto arrived = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([arrived] { *arrived = true; });
        runMessageLoopUntil ([arrived] { return *arrived; });
    }
}

// Runs the message loop until a timer of this period, started now, has fired this many times.
// The framework calls due timers in the order they fall due, so every timer of the same period
// started before it has fired by then as well: a test sees that a timer ran, not that time passed.
inline bool waitForTimerCallbacks (int periodMs, int count)
{
    struct Probe : juce::Timer
    {
        void timerCallback() override { ++fired; }
        int fired = 0;
    } probe;
    probe.startTimer (periodMs);
    return runMessageLoopUntil ([&probe, count] { return probe.fired >= count; });
}

// Runs work on another thread and waits for it. A deadlock or an endless loop cannot be undone
// from outside, so after the timeout the whole test binary stops with a message rather than
// hanging until the test runner gives up.
inline void runOrAbortAfter (int seconds, const char* what, std::function<void()> work)
{
    auto done = std::async (std::launch::async, std::move (work));

    if (done.wait_for (std::chrono::seconds (seconds)) != std::future_status::ready)
    {
        std::fprintf (stderr, "FAILED: %s did not finish within %d s\n", what, seconds);
        std::fflush (stderr);
        std::_Exit (1);
    }

    done.get();
}

// Writes exactly these bytes, an empty file too (the framework's replaceWithData deletes the file
// when there are none).
inline bool writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    return file.deleteFile() && file.create() && file.appendData (bytes.getData(), bytes.getSize());
}

inline juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    return block;
}

inline juce::ValueTree treeInFile (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}
} // namespace testsupport
