#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <utility>
#include <vector>

namespace testsupport
{
// The framework's name for its JACK device type.
inline const juce::String jackTypeName { "JACK" };

// What the fake devices of one type share, as a server would: its cycles, which opens fail to make
// their connections (all of them, or the outputs only), and what each open asked for.
struct FakeAudioServer
{
    int cycles = 0;
    int opensFailingToConnect = 0;
    bool failingOpensConnectInputs = false;
    bool earlyLooksShowInputs = false;
    std::vector<std::pair<juce::BigInteger, juce::BigInteger>> opensAsked; // inputs, outputs
};

// A device with two inputs and two outputs that behaves as the framework's JACK device does when
// its looks at the connections come too early: it opens and starts, but shows none of its
// channels (or only its inputs), because a connection shows only from the server's next cycle on;
// a later look finds them once a cycle has run since they were made, if the open made them. It
// calls its callback only while a channel is active.
class FakeAudioDevice final : public juce::AudioIODevice
{
public:
    static constexpr int blockSize = 64;

    FakeAudioDevice (const juce::String& deviceName, const juce::String& type, FakeAudioServer& serverToUse)
        : AudioIODevice (deviceName, type), server (serverToUse)
    {
    }

    ~FakeAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "out_1", "out_2" }; }
    juce::StringArray getInputChannelNames() override { return { "in_1", "in_2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        close();
        asked = { inputs, outputs };
        server.opensAsked.push_back (asked);
        opened = true;
        connectedAtCycle = server.cycles;
        const bool failing = (int) server.opensAsked.size() <= server.opensFailingToConnect;
        connected = failing ? std::pair { server.failingOpensConnectInputs ? inputs : juce::BigInteger(), juce::BigInteger() }
                            : asked;
        // The look as it opens comes before the server's next cycle.
        if (server.earlyLooksShowInputs)
            active.first = connected.first;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
        active = connected = {};
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! opened || newCallback == callback)
            return;
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);
        if (auto* old = std::exchange (callback, newCallback))
            old->audioDeviceStopped();
    }

    void stop() override { start (nullptr); }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveInputChannels() const override { return active.first; }
    juce::BigInteger getActiveOutputChannels() const override { return active.second; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // A later look at the connections, as a connection notice brings: it finds those the open
    // made once a cycle has run since. The callback restarts with the new channels, as the
    // framework's device restarts it.
    void lookAgain()
    {
        auto* current = callback;
        stop();
        active = server.cycles > connectedAtCycle ? connected : std::pair<juce::BigInteger, juce::BigInteger> {};
        start (current);
    }

    // Connections taken away by hand, and the device's look at that.
    void disconnectByHand()
    {
        connected = {};
        lookAgain();
    }

    // One cycle of the server: the callback runs only while a channel is active.
    void runCycle()
    {
        if (callback == nullptr || (active.first.isZero() && active.second.isZero()))
            return;
        juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
        in.clear();
        callback->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2,
                                                    blockSize, {});
    }

private:
    FakeAudioServer& server;
    std::pair<juce::BigInteger, juce::BigInteger> asked, connected, active;
    int connectedAtCycle = 0;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};
} // namespace testsupport
