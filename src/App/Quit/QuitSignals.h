#pragma once

#include <array>
#include <csignal>
#include <functional>
#include <thread>

// Turns SIGINT, SIGTERM and SIGHUP into one call on the message thread, so that Ctrl+C, a kill
// and a closed terminal end the app through its ordinary quit path. The handler only writes a
// byte to a pipe, which is safe inside a signal handler; the message loop watches the pipe's
// other end. A signal that was ignored when the app started (SIGHUP under nohup) stays ignored.
// One instance at a time.
//
// The message loop runs only once the app has started; until startIsOver(), a request is taken at
// once by a thread of its own instead, which calls onQuitDuringStart: that call ends the process,
// or returns where the start has come far enough for the message loop to take the request (which
// it then does, the request being kept for it).
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequested, std::function<void()> onQuitDuringStart = {});
    ~QuitSignals();

    // From now on the message loop takes every request. Message thread.
    void startIsOver();

    // Readable from a request on until the message loop has taken it: for waits of the message
    // thread that are to end at once on a quit (-1 where the signals could not be taken).
    int requestDescriptor() const noexcept { return readEnd; }

    static constexpr std::array<int, 3> handledSignals { SIGINT, SIGTERM, SIGHUP };

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    std::function<void()> onQuit;
    int readEnd = -1;
    int startOverWriteEnd = -1;
    std::thread startWatcher;
    std::array<struct sigaction, handledSignals.size()> previousActions {};
    std::array<bool, handledSignals.size()> installed {};
};
