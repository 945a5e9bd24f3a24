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
    // The block size the callback was started with: a cycle of another size (the server changed
    // it, and the device has not restarted the callback yet) plays silence, for the callback's
    // owner would otherwise grow its buffers on the audio thread.
    jack_nframes_t callbackFrames = 0;
    std::vector<char> inputActive, outputActive;
    std::vector<const float*> inputBuffers;
    std::vector<float*> outputBuffers;
    std::atomic<std::uint32_t> cycles { 0 };
    std::atomic<int> xruns { 0 };
    std::atomic<int> inputLatency { 0 }, outputLatency { 0 };

    // Told by the library's notices.
    std::atomic<bool> connectionsMayHaveChanged { false }, serverGone { false }, formatMayHaveChanged { false };
    // The block size and rate the server last told of (0: none told since the open).
    std::atomic<jack_nframes_t> toldBufferSize { 0 }, toldSampleRate { 0 };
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

    // Client thread: deactivated and closed; or, where the server has let it go or did not
    // activate it, left to the library (see watch()).
    void letGo()
    {
        auto* client = handle.exchange (nullptr);
        if (client == nullptr)
            return;
        if (serverGone || activationRefused)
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
        const bool playing = lock.isLocked() && client.callback != nullptr && frames == client.callbackFrames;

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

    // PipeWire's JACK library tells the server's end only through this one, JACK's own through
    // the one above: both only set the flag, which the client thread takes once.
    static void shutDownWithoutReason (void* argument) { shutDown ({}, nullptr, argument); }

    // A new block size or rate, told at the activation (the same as at the open) and whenever the
    // server changes it: the device restarts its callback on it, on the message thread.
    static int bufferSizeChanged (jack_nframes_t frames, void* argument)
    {
        return formatTold (static_cast<Client*> (argument)->toldBufferSize, frames, argument);
    }

    static int sampleRateChanged (jack_nframes_t rate, void* argument)
    {
        return formatTold (static_cast<Client*> (argument)->toldSampleRate, rate, argument);
    }

    static int formatTold (std::atomic<jack_nframes_t>& told, jack_nframes_t value, void* argument)
    {
        return withCancellationHeldOff ([&told, value, argument]
                                        {
                                            auto& client = *static_cast<Client*> (argument);
                                            told = value;
                                            client.formatMayHaveChanged = true;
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
    // client thread ends. So is a client whose activation the server refused: the library started
    // its realtime thread before it asked, and a close cancels that thread likewise. The device is
    // told first, so that it hears of it whatever the letting go does.
    static JackClientThread::CheckAgain watch (const std::shared_ptr<Client>& client)
    {
        if (client->handle == nullptr)
            return JackClientThread::CheckAgain::never;

        if (client->serverGone || client->activationRefused)
        {
            client->tellOwner (&JackAudioDevice::serverGone);
            client->letGo();
            return JackClientThread::CheckAgain::never;
        }

        if (client->formatMayHaveChanged.exchange (false))
            client->tellOwner (&JackAudioDevice::formatChanged);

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
