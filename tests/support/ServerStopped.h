#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <signal.h>
#include <sys/types.h>
#include <thread>
#include <utility>

namespace testsupport
{
// A server stopped with SIGSTOP, as a hung one, and let run again however the test ends, before
// it is stopped for good.
struct ServerStopped
{
    explicit ServerStopped (pid_t serverToStop) : server (serverToStop) { stopped = ::kill (server, SIGSTOP) == 0; }

    // Let run again by itself too, once runsAgainAfter has passed: a call of the test's own thread
    // that waits on the server for good then returns, and the test fails on its time instead of
    // being held until CTest ends it. resumedByBound() tells whether it came to that.
    ServerStopped (pid_t serverToStop, std::chrono::milliseconds runsAgainAfter) : ServerStopped (serverToStop)
    {
        if (stopped)
            bound = std::thread ([this, runsAgainAfter]
            {
                std::unique_lock<std::mutex> lock (boundLock);
                if (! resumeAsked.wait_for (lock, runsAgainAfter, [this] { return resumed; }))
                {
                    resumed = byBound = true;
                    ::kill (server, SIGCONT);
                }
            });
    }

    ~ServerStopped()
    {
        resume();
        if (bound.joinable())
            bound.join();
    }

    ServerStopped (const ServerStopped&) = delete;
    ServerStopped& operator= (const ServerStopped&) = delete;

    void resume()
    {
        {
            const std::lock_guard<std::mutex> lock (boundLock);
            resumed = true;
        }
        resumeAsked.notify_all();
        if (std::exchange (stopped, false))
            ::kill (server, SIGCONT);
    }

    bool resumedByBound()
    {
        const std::lock_guard<std::mutex> lock (boundLock);
        return byBound;
    }

    pid_t server;
    bool stopped = false;

private:
    std::mutex boundLock;
    std::condition_variable resumeAsked;
    bool resumed = false, byBound = false;
    std::thread bound;
};
} // namespace testsupport

#include <juce_core/juce_core.h>

#include <jack/jack.h>

#include <atomic>

namespace testsupport
{
// A client of the test's JACK server that stops the server (SIGSTOP, as a hung one) the moment a
// client of the given name that joined after this one leaves it, once: what that client's owner
// does next, having seen the server as it is now, meets a server that does not answer. The server
// is let run again however the test ends, before this client leaves.
class ServerStopper
{
public:
    ServerStopper (const juce::String& serverName, pid_t serverProcess, const juce::String& leavingClientName)
        : server (serverProcess), leaving (leavingClientName.toStdString())
    {
        jack_status_t status {};
        client = jack_client_open ("quarvo-stopper", (jack_options_t) (JackNoStartServer | JackServerName), &status,
                                   serverName.toRawUTF8());
        if (client == nullptr)
            return;
        jack_set_client_registration_callback (client, [] (const char* name, int registering, void* self)
        {
            auto& stopper = *static_cast<ServerStopper*> (self);
            if (stopper.leaving != name)
                return;
            if (registering != 0)
                stopper.joined = true;
            else if (stopper.joined && ! stopper.stopped.exchange (true))
                ::kill (stopper.server, SIGSTOP);
        }, this);
        watching = jack_activate (client) == 0;
    }

    ~ServerStopper()
    {
        resume();
        if (client != nullptr)
            jack_client_close (client);
    }

    ServerStopper (const ServerStopper&) = delete;
    ServerStopper& operator= (const ServerStopper&) = delete;

    bool isWatching() const noexcept { return watching; }
    bool hasStopped() const noexcept { return stopped; }

    void resume()
    {
        if (stopped && ! resumed.exchange (true))
            ::kill (server, SIGCONT);
    }

private:
    const pid_t server;
    const std::string leaving;
    jack_client_t* client = nullptr;
    bool watching = false;
    std::atomic<bool> joined { false }, stopped { false }, resumed { false };
};
} // namespace testsupport
