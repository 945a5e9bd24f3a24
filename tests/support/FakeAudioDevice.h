#pragma once

#include "App/Device/DeviceChannels.h"
#include "App/Jack/JackTypeName.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <optional>
#include <utility>
#include <vector>

namespace testsupport
{
using ::jackTypeName;

// What the fake devices of one type share, as a server would: its cycles, which opens fail to make
// their connections (all of them, or the outputs only), what the opens show at once where that is
// set, and what each open asked for.
struct FakeAudioServer
{
    int cycles = 0;
    int opensFailingToConnect = 0;
    bool failingOpensConnectInputs = false;
    bool earlyLooksShowInputs = false;
    // Whether the type lists its devices: none where no server runs.
    bool offersDevices = true;
    // The next opens that leave the device closed, without an error, as the JACK device is left
    // where its server does not answer in time.
    int opensLeftClosed = 0;
    // The next opens that fail with the reason given, as an ALSA device fails that another program
    // holds.
    int opensRefused = 0;
    juce::String refusal { "Device or resource busy" };
    // Where set, the channels (inputs, outputs) each open shows as it opens, whatever it asked.
    std::optional<std::pair<juce::BigInteger, juce::BigInteger>> shownAtOpen;
    std::vector<std::pair<juce::BigInteger, juce::BigInteger>> opensAsked; // inputs, outputs
};

// A device with as many inputs and outputs as given (two by default) that behaves as the
// framework's JACK device does when its looks at the connections come too early: it opens and
// starts, but shows none of its channels (or only its inputs), because a connection shows only
// from the server's next cycle on; a later look finds them once a cycle has run since they were
// made, if the open made them. Showing other channels restarts it, as the framework's JACK device
// restarts at a change of its connections. It calls its callback, with the channels it shows, only
// while a channel shows.
class FakeAudioDevice final : public juce::AudioIODevice
{
public:
    static constexpr int blockSize = 64;

    FakeAudioDevice (const juce::String& deviceName, const juce::String& type, FakeAudioServer& serverToUse,
                     int channelsASide = 2)
        : AudioIODevice (deviceName, type), server (serverToUse), channelsEachSide (channelsASide)
    {
    }

    ~FakeAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return channelNames ("out_"); }
    juce::StringArray getInputChannelNames() override { return channelNames ("in_"); }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        close();
        asked = { inputs, outputs };
        server.opensAsked.push_back (asked);
        if (server.opensRefused > 0)
        {
            --server.opensRefused;
            return server.refusal;
        }
        if (server.opensLeftClosed > 0)
        {
            --server.opensLeftClosed;
            return {};
        }
        opened = true;
        connectedAtCycle = server.cycles;
        const bool failing = (int) server.opensAsked.size() <= server.opensFailingToConnect;
        connected = failing ? std::pair { server.failingOpensConnectInputs ? inputs : juce::BigInteger(), juce::BigInteger() }
                            : asked;
        // The look as it opens comes before the server's next cycle.
        if (server.earlyLooksShowInputs)
            active.first = connected.first;
        if (server.shownAtOpen.has_value())
            active = *server.shownAtOpen;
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

    // The channels the device shows now, as its look at a change of connections finds them: the
    // callback restarts with them, as the framework's device restarts it.
    void show (const juce::BigInteger& inputs, const juce::BigInteger& outputs)
    {
        auto* current = callback;
        stop();
        active = { inputs, outputs };
        start (current);
    }

    // A later look at the connections, as a connection notice brings: it finds those the open
    // made once a cycle has run since.
    void lookAgain()
    {
        const auto found = server.cycles > connectedAtCycle ? connected : std::pair<juce::BigInteger, juce::BigInteger> {};
        show (found.first, found.second);
    }

    // Connections taken away by hand, and the device's look at that.
    void disconnectByHand()
    {
        connected = {};
        lookAgain();
    }

    // One cycle of the server: the callback runs, with the channels shown, only while one shows.
    void runCycle()
    {
        const int ins = active.first.countNumberOfSetBits(), outs = active.second.countNumberOfSetBits();
        if (callback == nullptr || ins + outs == 0)
            return;
        juce::AudioBuffer<float> in (ins, blockSize), out (outs, blockSize);
        in.clear();
        callback->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), ins, out.getArrayOfWritePointers(), outs,
                                                    blockSize, {});
    }

private:
    juce::StringArray channelNames (const juce::String& prefix) const
    {
        juce::StringArray names;
        for (int channel = 1; channel <= channelsEachSide; ++channel)
            names.add (prefix + juce::String (channel));
        return names;
    }

    FakeAudioServer& server;
    const int channelsEachSide;
    std::pair<juce::BigInteger, juce::BigInteger> asked, connected, active;
    int connectedAtCycle = 0;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

// The type of the fake devices, on one server, each with as many channels a side as given: two
// devices to choose from, whose inputs and outputs go together.
class FakeDeviceType final : public juce::AudioIODeviceType
{
public:
    FakeDeviceType (const juce::String& name, FakeAudioServer& serverToUse, int channelsASide = 2)
        : AudioIODeviceType (name), server (serverToUse), channelsEachSide (channelsASide)
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override
    {
        return server.offersDevices ? juce::StringArray { "loop-a", "loop-b" } : juce::StringArray();
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? getDeviceNames (false).indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
    {
        return new FakeAudioDevice (output.isNotEmpty() ? output : input, getTypeName(), server, channelsEachSide);
    }

private:
    FakeAudioServer& server;
    const int channelsEachSide;
};
} // namespace testsupport
