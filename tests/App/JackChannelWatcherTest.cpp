#include "App/JackChannelWatcher.h"

#include "support/RealtimeGuard.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

// The watcher against a device that behaves as the framework's JACK device does when its looks at
// the connections come too early: it opens and starts, but shows none of its channels (or only
// its inputs) until a later open (or a late look, which the test calls), and calls its callback
// only while a channel is active. Each look is taken by calling the watcher's check, so that no
// test waits on a timer.
namespace
{
constexpr int blockSize = 64;

// What the devices of one type share, as a server would: how many of the opens so far come too
// early to show their channels, whether those show the inputs all the same, and what each open
// asked for.
struct FakeServer
{
    int opensShowingNoChannel = 0;
    bool earlyOpensShowInputs = false;
    std::vector<std::pair<juce::BigInteger, juce::BigInteger>> opensAsked; // inputs, outputs
};

class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& deviceName, const juce::String& type, FakeServer& serverToUse)
        : AudioIODevice (deviceName, type), server (serverToUse)
    {
    }

    ~FakeDevice() override { close(); }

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
        if ((int) server.opensAsked.size() > server.opensShowingNoChannel)
            active = asked;
        else if (server.earlyOpensShowInputs)
            active.first = asked.first;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
        active = {};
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

    // A later look at the connections, which finds them (or finds them taken away by hand): the
    // callback restarts with the new channels, as the framework's device restarts it.
    void lookAgain (bool connectionsThere)
    {
        auto* current = callback;
        stop();
        active = connectionsThere ? asked : std::pair<juce::BigInteger, juce::BigInteger> {};
        start (current);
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
    FakeServer& server;
    std::pair<juce::BigInteger, juce::BigInteger> asked, active;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class FakeDeviceType final : public juce::AudioIODeviceType
{
public:
    FakeDeviceType (const juce::String& name, FakeServer& serverToUse) : AudioIODeviceType (name), server (serverToUse) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "loop-a", "loop-b" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? getDeviceNames (false).indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
    {
        return new FakeDevice (output.isNotEmpty() ? output : input, getTypeName(), server);
    }

private:
    FakeServer& server;
};

// A manager with only the fake type (added before anything makes the default types), opened on
// its first device for two inputs and two outputs, and watched.
struct WatchedDevices
{
    WatchedDevices (const char* typeName, int opensShowingNoChannel, bool earlyOpensShowInputs = false)
    {
        server.opensShowingNoChannel = opensShowingNoChannel;
        server.earlyOpensShowInputs = earlyOpensShowInputs;
        manager.addAudioDeviceType (std::make_unique<FakeDeviceType> (typeName, server));
        manager.initialise (2, 2, nullptr, false);
        watcher = std::make_unique<JackChannelWatcher> (manager, 2, 2);
    }

    FakeDevice& device() { return dynamic_cast<FakeDevice&> (*manager.getCurrentAudioDevice()); }

    // The watcher's answers to a number of looks, each after a cycle of the server unless the
    // cycles are late: whether each re-opened the device.
    std::vector<bool> looks (int count, bool cyclesRun = true)
    {
        std::vector<bool> reopened;
        for (int i = 0; i < count; ++i)
        {
            if (cyclesRun)
                device().runCycle();
            reopened.push_back (watcher->check());
        }
        return reopened;
    }

    int opens() const { return (int) server.opensAsked.size(); }

    juce::ScopedJuceInitialiser_GUI gui;
    FakeServer server;
    juce::AudioDeviceManager manager;
    std::unique_ptr<JackChannelWatcher> watcher;
};
} // namespace

// Silent, or playing its inputs into no output: either way a device short of channels.
TEST (JackChannelWatcher, ReopensAJackDeviceShortOfChannelsUntilItPlaysThenLeavesIt)
{
    for (const bool inputsShowEarly : { false, true })
    {
        SCOPED_TRACE (inputsShowEarly ? "the early opens show the inputs" : "the early opens show no channel");
        WatchedDevices devices ("JACK", 3, inputsShowEarly);
        ASSERT_TRUE (devices.device().isPlaying());

        // The first look only notes the shortage; from the second on, each look re-opens, until
        // the fourth open shows every channel.
        EXPECT_EQ (devices.looks (6), (std::vector<bool> { false, true, true, true, false, false }));
        EXPECT_EQ (devices.opens(), 4);
        for (const auto& asked : devices.server.opensAsked)
        {
            EXPECT_EQ (asked.first.countNumberOfSetBits(), 2) << "every open asks for the inputs the setup asks for";
            EXPECT_EQ (asked.second.countNumberOfSetBits(), 2) << "every open asks for the outputs the setup asks for";
        }

        // Once sound has come, connections the user takes away by hand stay away.
        devices.device().lookAgain (false);
        EXPECT_EQ (devices.looks (4), std::vector<bool> (4, false));
        EXPECT_EQ (devices.opens(), 4);
    }
}

// A device that plays its inputs but never shows its outputs, however often it is opened (one of
// its ports cannot be connected, say), is re-opened a few times and then left as it plays.
TEST (JackChannelWatcher, LeavesAPlayingDeviceThatReopensDoNotComplete)
{
    WatchedDevices devices ("JACK", 1000, true);
    const auto reopened = devices.looks (20);
    EXPECT_EQ (std::count (reopened.begin(), reopened.end(), true), 5);
    EXPECT_EQ (std::vector<bool> (reopened.end() - 8, reopened.end()), std::vector<bool> (8, false));
}

// Another device chosen afterwards may be made at the address of the one it replaces; it is
// watched afresh all the same.
TEST (JackChannelWatcher, WatchesADeviceChosenAfterSoundCame)
{
    WatchedDevices devices ("JACK", 0);
    EXPECT_EQ (devices.looks (2), std::vector<bool> (2, false));

    devices.server.opensShowingNoChannel = devices.opens() + 1;
    auto setup = devices.manager.getAudioDeviceSetup();
    setup.inputDeviceName = setup.outputDeviceName = "loop-b";
    ASSERT_EQ (devices.manager.setAudioDeviceSetup (setup, true), juce::String());
    ASSERT_EQ (devices.device().getName(), "loop-b");

    EXPECT_EQ (devices.looks (3), (std::vector<bool> { false, true, false }));
    EXPECT_EQ (devices.device().getName(), "loop-b");
    EXPECT_FALSE (devices.device().getActiveOutputChannels().isZero());
}

TEST (JackChannelWatcher, LeavesAloneOtherDevicesAndThoseWithTheirChannels)
{
    struct Case
    {
        const char* what;
        const char* type;
        std::function<void (FakeDevice&)> beforeTheSecondLook;
    };
    // (The cycles are late: a device that shows its channels has called no callback yet.)
    const Case cases[] = {
        { "a silent device of another type", "ALSA", [] (FakeDevice&) {} },
        { "a JACK device whose later look found its channels", "JACK", [] (FakeDevice& d) { d.lookAgain (true); } },
        { "a JACK device the manager stopped", "JACK", [] (FakeDevice& d) { d.stop(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WatchedDevices devices (c.type, 1000);
        devices.watcher->check();
        c.beforeTheSecondLook (devices.device());
        EXPECT_EQ (devices.looks (3, false), std::vector<bool> (3, false));
        EXPECT_EQ (devices.opens(), 1);
    }
}

// The count runs on the audio thread; what the watcher writes is added to the output by the
// manager, so it must be silence.
TEST (JackChannelWatcher, CountsCallbacksInRealTimeAndAddsSilence)
{
    WatchedDevices devices ("JACK", 1000);
    devices.device().lookAgain (true);
    juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
    in.clear();
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 0.5f, blockSize);

    {
        testsupport::RealtimeGuard guard;
        devices.watcher->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(),
                                                           2, blockSize, {});
    }
    EXPECT_EQ (out.getMagnitude (0, blockSize), 0.0f);

    // The callback counted, the device is left alone when its channels go.
    devices.watcher->check();
    devices.device().lookAgain (false);
    EXPECT_EQ (devices.looks (3, false), std::vector<bool> (3, false));
}
