#pragma once

#include <array>
#include <csignal>
#include <functional>

// Turns SIGINT, SIGTERM and SIGHUP into one call on the message thread, so that Ctrl+C, a kill
// and a closed terminal end the app through its ordinary quit path. The handler only writes a
// byte to a pipe, which is safe inside a signal handler; the message loop watches the pipe's
// other end. A signal that was ignored when the app started (SIGHUP under nohup) stays ignored.
// One instance at a time.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequested);
    ~QuitSignals();

    static constexpr std::array<int, 3> handledSignals { SIGINT, SIGTERM, SIGHUP };

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    std::function<void()> onQuit;
    int readEnd = -1;
    std::array<struct sigaction, handledSignals.size()> previousActions {};
    std::array<bool, handledSignals.size()> installed {};
};
