#pragma once

#include "App/Jack/JackAudioDevice.h"
#include "App/Jack/JackClientThread.h"
#include "App/Jack/JackLibrary.h"

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <vector>

// What the device and the JACK library share. The library calls back on threads of its own, and
// may cancel them at any instruction (it ends its threads so), so what it calls does no more than
// set a flag and wake the app's JACK client thread, which does the rest: the process callback
// alone takes a lock, only ever tried, and only while the device may change its callback. It lives
// as long as anyone holds it: the device while open, a call on the client thread, and the client
// thread's check while the client is open.
struct JackAudioDevice::Client : std::enable_shared_from_this<JackAudioDevice::Client>
{
    Client (const JackLibrary& library, JackClientThread& clientThread) : jack (library), thread (clientThread) {}

    const JackLibrary& jack;
    JackClientThread& thread;

    // Opened and let go on the client thread.
    std::atomic<jack_client_t*> handle { nullptr };
    // Registered before the client is activated; only read afterwards.
    std::vector<jack_port_t*> inputPorts, outputPorts;

    // The process callback's; changed by the device under the lock.
    juce::SpinLock realtimeLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    std::vector<char> inputActive, outputActive;
    std::vector<const float*> inputBuffers;
    std::vector<float*> outputBuffers;
    std::atomic<std::uint32_t> cycles { 0 };
    std::atomic<int> xruns { 0 };
    std::atomic<int> inputLatency { 0 }, outputLatency { 0 };

    // Told by the library's notices.
    std::atomic<bool> connectionsMayHaveChanged { false }, serverGone { false };
    // Set on the client thread: the server did not activate the client.
    std::atomic<bool> activationRefused { false };
    // The client thread's: the cycle at the last notice of a connection, until it has read them.
    std::optional<std::uint32_t> connectionsToReadAfterCycle;

    // What the client thread last found connected, for the device.
    std::mutex connectedMutex;
    std::vector<char> inputConnected, outputConnected;

    // The device to tell, while it wants to hear.
    std::mutex ownerMutex;
    JackAudioDevice* owner = nullptr;

    void tellOwner (Deferred JackAudioDevice::*news)
    {
        const std::lock_guard<std::mutex> lock (ownerMutex);
        if (owner != nullptr)
            (owner->*news).post();
    }

    void setOwner (JackAudioDevice* device)
    {
        const std::lock_guard<std::mutex> lock (ownerMutex);
        owner = device;
    }

    // Once its ports are registered, before it is activated.
    void preparePorts()
    {
        inputActive.assign (inputPorts.size(), 0);
        outputActive.assign (outputPorts.size(), 0);
        inputBuffers.assign (inputPorts.size(), nullptr);
        outputBuffers.assign (outputPorts.size(), nullptr);
    }

    // Client thread.
    void readConnections()
    {
        const auto connectedOf = [this] (const std::vector<jack_port_t*>& ports)
        {
            std::vector<char> connected;
            for (auto* port : ports)
                connected.push_back (jack.portConnected (port) > 0 ? 1 : 0);
            return connected;
        };
        auto inputs = connectedOf (inputPorts);
        auto outputs = connectedOf (outputPorts);
        const std::lock_guard<std::mutex> lock (connectedMutex);
        inputConnected = std::move (inputs);
        outputConnected = std::move (outputs);
    }

    // Client thread: deactivated and closed; or, where the server has let it go, left to the
    // library (see watch()).
    void letGo()
    {
        auto* client = handle.exchange (nullptr);
        if (client == nullptr)
            return;
        if (serverGone)
        {
            thread.keepUntilItEnds (shared_from_this());
            return;
        }
        jack.deactivate (client);
        jack.clientClose (client);
    }

    // Each callback of the library's runs with the thread's cancellation held off, and lets a
    // cancellation asked meanwhile take the thread only as it returns: one that took it inside (a
    // lock held, or a frame that may not be unwound, which ends the whole process) would leave the
    // app stuck, or end it.
    template <typename Callback>
    static auto withCancellationHeldOff (Callback&& callback)
    {
        int previous = PTHREAD_CANCEL_ENABLE;
        ::pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &previous);
        const auto result = callback();
        ::pthread_setcancelstate (previous, nullptr);
        return result;
    }

    // JACK's process thread.
    static int process (jack_nframes_t frames, void* argument)
    {
        return withCancellationHeldOff ([&] { return processCycle (frames, *static_cast<Client*> (argument)); });
    }

    static int processCycle (jack_nframes_t frames, Client& client)
    {
        client.cycles.fetch_add (1, std::memory_order_relaxed);

        const juce::SpinLock::ScopedTryLockType lock (client.realtimeLock);
        const bool playing = lock.isLocked() && client.callback != nullptr;

        int outputs = 0, inputs = 0;
        for (size_t port = 0; port < client.outputPorts.size(); ++port)
        {
            auto* buffer = static_cast<float*> (client.jack.portGetBuffer (client.outputPorts[port], frames));
            if (buffer == nullptr)
                continue;
            if (playing && client.outputActive[port] != 0)
                client.outputBuffers[(size_t) outputs++] = buffer;
            else
                std::memset (buffer, 0, sizeof (float) * frames);
        }
        if (! playing)
            return 0;

        for (size_t port = 0; port < client.inputPorts.size(); ++port)
            if (client.inputActive[port] != 0)
                if (auto* buffer = static_cast<const float*> (client.jack.portGetBuffer (client.inputPorts[port], frames)))
                    client.inputBuffers[(size_t) inputs++] = buffer;

        // As the framework's device: no call while no channel is connected.
        if (inputs + outputs > 0)
            client.callback->audioDeviceIOCallbackWithContext (client.inputBuffers.data(), inputs, client.outputBuffers.data(),
                                                               outputs, (int) frames, {});
        return 0;
    }

    static void portConnected (jack_port_id_t, jack_port_id_t, int, void* argument)
    {
        withCancellationHeldOff ([argument]
                                 {
                                     auto& client = *static_cast<Client*> (argument);
                                     client.connectionsMayHaveChanged = true;
                                     client.thread.wake();
                                     return 0;
                                 });
    }

    static void shutDown (jack_status_t, const char*, void* argument)
    {
        withCancellationHeldOff ([argument]
                                 {
                                     auto& client = *static_cast<Client*> (argument);
                                     client.serverGone = true;
                                     client.thread.wake();
                                     return 0;
                                 });
    }

    static int xrun (void* argument)
    {
        static_cast<Client*> (argument)->xruns.fetch_add (1, std::memory_order_relaxed);
        return 0;
    }

    // The client thread's watch over an open client: its connections read again once the server
    // has run a cycle or two since it told of a change (it shows them only from then), and the
    // device told once the server has let the client go.
    //
    // A client the server let go (it ended, or dropped the client) is left to the library, never
    // closed: the library's own threads end it meanwhile, and may be cancelled by a close as they
    // hold a lock that the close then waits on for good. It stays with the library, which lets
    // go of such clients at its next open, and this, which its threads call back, stays until the
    // client thread ends.
    static JackClientThread::CheckAgain watch (const std::shared_ptr<Client>& client)
    {
        if (client->handle == nullptr)
            return JackClientThread::CheckAgain::never;

        if (client->serverGone || client->activationRefused)
        {
            client->letGo();
            client->tellOwner (&JackAudioDevice::serverGone);
            return JackClientThread::CheckAgain::never;
        }

        if (client->connectionsMayHaveChanged.exchange (false))
            client->connectionsToReadAfterCycle = client->cycles.load();

        if (const auto since = client->connectionsToReadAfterCycle)
        {
            // A cycle under way as the change came may not show it: the one after does.
            if (client->cycles.load() - *since < 2)
                return JackClientThread::CheckAgain::soon;
            client->connectionsToReadAfterCycle.reset();
            client->readConnections();
            client->tellOwner (&JackAudioDevice::connectionsChanged);
        }
        return JackClientThread::CheckAgain::whenWoken;
    }
};
