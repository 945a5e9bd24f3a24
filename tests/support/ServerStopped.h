#pragma once

#include <signal.h>
#include <sys/types.h>
#include <utility>

namespace testsupport
{
// A server stopped with SIGSTOP, as a hung one, and let run again however the test ends, before
// it is stopped for good.
struct ServerStopped
{
    explicit ServerStopped (pid_t serverToStop) : server (serverToStop) { stopped = ::kill (server, SIGSTOP) == 0; }
    ~ServerStopped() { resume(); }

    ServerStopped (const ServerStopped&) = delete;
    ServerStopped& operator= (const ServerStopped&) = delete;

    void resume()
    {
        if (std::exchange (stopped, false))
            ::kill (server, SIGCONT);
    }

    pid_t server;
    bool stopped = false;
};
} // namespace testsupport
