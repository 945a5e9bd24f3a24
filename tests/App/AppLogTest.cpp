#include "App/AppLog.h"
#include "App/Device/DeviceChannelsCause.h"
#include "App/Device/DeviceTap.h"
#include "App/Jack/JackClientThread.h"
#include "App/Jack/JackDeviceType.h"
#include "PluginProcessor/PluginProcessor.h"

#include "support/FakeAudioDevice.h"
#include "support/JackLoopback.h"
#include "support/ScopedEnvironment.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

// The framework's assertion lines that the app knows are said in its own words, each provoked here
// as the framework really raises it (its player fitting the effect to a device's channels, its
// JACK device closing on a server that does not answer): a framework that moves or changes one of
// them fails these. Anything else is written as it comes.
namespace
{
const juce::String channelsAsChosen { "Hovrin Tarmel: the audio device's channels as chosen do not suit the effect, "
                                      "which takes one or two inputs into as many or more outputs: choose them again "
                                      "under \"Options\", \"Audio/MIDI Settings...\"." };
const juce::String connectionsChanged { "Hovrin Tarmel: the app's JACK connections were changed from outside: " };

// The app's log as the app sets it, with the lines it writes kept.
struct CapturedAppLog
{
    CapturedAppLog() { juce::Logger::setCurrentLogger (&log); }
    ~CapturedAppLog() { juce::Logger::setCurrentLogger (nullptr); }

    juce::StringArray lines() const
    {
        const juce::ScopedLock sl (lock);
        return written;
    }

    juce::CriticalSection lock;
    juce::StringArray written;
    AppLog log { "Hovrin Tarmel", [this] (const juce::String& line)
                 {
                     const juce::ScopedLock sl (lock);
                     written.add (line);
                 } };
};

juce::BigInteger channelSet (std::initializer_list<int> indices)
{
    juce::BigInteger set;
    for (const int index : indices)
        set.setBit (index);
    return set;
}

juce::BigInteger firstChannels (int count)
{
    juce::BigInteger set;
    set.setRange (0, count, true);
    return set;
}

// Tells the cause of each start and stop of the device, as the app's tap does, and counts the starts.
struct CountedStarts final : DeviceTap::StartsListener
{
    explicit CountedStarts (DeviceTap::StartsListener& toTell) : cause (toTell) {}

    void deviceStarting (juce::AudioIODevice* device) override
    {
        cause.deviceStarting (device);
        ++count;
    }
    void deviceStopped (bool calledBackSinceStart) override { cause.deviceStopped (calledBackSinceStart); }

    DeviceTap::StartsListener& cause;
    std::atomic<int> count { 0 };
};

// The effect played through a manager of one type as the app's window plays it: its player added
// first, the device opened (for two inputs and two outputs, or as chosen in the settings given),
// then the processor given to the player; then the app adds its device tap, which tells the cause
// of the channels line of the device's starts, and hands its log the meaning the cause gives, the log set
// first. All is let go in the reverse order, however the case ends, before the objects the device
// calls.
struct EffectOnDevices
{
    // On the fake devices of the type named, which show the channels given as they open.
    EffectOnDevices (const juce::String& typeName, std::pair<juce::BigInteger, juce::BigInteger> shownAtOpen,
                     const juce::XmlElement* settings = nullptr)
    {
        server.shownAtOpen = std::move (shownAtOpen);
        manager.addAudioDeviceType (std::make_unique<testsupport::FakeDeviceType> (typeName, server, channelsASide));
        open (settings);
    }

    // On the devices of the type given, opened by the test.
    explicit EffectOnDevices (std::unique_ptr<juce::AudioIODeviceType> type)
    {
        manager.addAudioDeviceType (std::move (type));
    }

    ~EffectOnDevices()
    {
        captured.log.setDeviceChannelsMeaning (nullptr);
        tap.reset();
        manager.removeAudioCallback (&player);
        player.setProcessor (nullptr);
        manager.closeAudioDevice();
    }

    // The manager's error, if it could not open the device.
    juce::String open (const juce::XmlElement* settings)
    {
        manager.addAudioCallback (&player);
        const auto error = manager.initialise (2, 2, settings, false);
        player.setProcessor (&processor);
        tap = std::make_unique<DeviceTap> (manager, &starts);
        captured.log.setDeviceChannelsMeaning ([this] { return deviceChannelsMeaning (cause.findAtUnsuitableStart()); });
        return error;
    }

    testsupport::FakeAudioDevice& device()
    {
        return dynamic_cast<testsupport::FakeAudioDevice&> (*manager.getCurrentAudioDevice());
    }

    // Another device chosen, as the settings choose it: its channels left to the app.
    void choose (const juce::String& name, std::pair<juce::BigInteger, juce::BigInteger> shownAtOpen)
    {
        server.shownAtOpen = std::move (shownAtOpen);
        auto setup = manager.getAudioDeviceSetup();
        setup.inputDeviceName = setup.outputDeviceName = name;
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
        ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
    }

    // Other channels of the same device chosen in the settings, which it shows as it opens again.
    void chooseChannels (const juce::BigInteger& inputs, const juce::BigInteger& outputs)
    {
        server.shownAtOpen = { inputs, outputs };
        auto setup = manager.getAudioDeviceSetup();
        setup.inputChannels = inputs;
        setup.outputChannels = outputs;
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
    }

    juce::ScopedJuceInitialiser_GUI gui;
    CapturedAppLog captured;
    // Four channels a side, as a server with four ports, of which the devices show those given.
    static constexpr int channelsASide = 4;
    testsupport::FakeAudioServer server;
    juce::AudioDeviceManager manager;
    QuarvoAudioProcessor processor;
    juce::AudioProcessorPlayer player;
    DeviceChannelsCause cause { manager, 2, 2 };
    CountedStarts starts { cause };
    std::unique_ptr<DeviceTap> tap;
};
} // namespace

// Anything but the lines the app knows goes out as it comes, the framework's other assertion lines
// among them.
TEST (AppLog, WritesOtherLinesAsTheyCome)
{
    CapturedAppLog captured;
    const juce::StringArray lines { "JUCE Assertion failure in juce_linux_JackAudio.cpp:551",
                                    "JUCE Assertion failure in juce_AudioProcessor.cpp:3620",
                                    "The saved session could not be used", "" };
    for (const auto& line : lines)
        juce::Logger::writeToLog (line);
    EXPECT_EQ (captured.lines(), lines);
}

// The channels line written on another thread (the JACK library's) has its meaning asked on the
// message thread, where the device's state may be read: posted there, said as the messages run.
// Before the app hands its meaning over, the line waits, and is said as it is handed over.
TEST (AppLog, AsksTheChannelsLinesMeaningOnTheMessageThreadOnly)
{
    juce::ScopedJuceInitialiser_GUI gui;
    CapturedAppLog captured;
    const auto writeTheLineElsewhere = []
    {
        std::thread elsewhere ([] { juce::Logger::writeToLog ("JUCE Assertion failure in juce_AudioProcessor.cpp:362"); });
        elsewhere.join();
    };
    // Runs the messages posted so far: they run in order, so once a message posted now has.
    const auto runPostedMessages = []
    {
        auto done = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });
        constexpr int boundMs = 10000; // generous: the message is already posted
        for (int waited = 0; waited < boundMs && ! *done; waited += 20)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        ASSERT_TRUE (*done) << "the messages posted did not run within " << boundMs << " ms";
    };
    const juce::String said = "Hovrin Tarmel: meaning";
    std::atomic<int> askedHere { 0 }, askedElsewhere { 0 };

    writeTheLineElsewhere();
    runPostedMessages();
    EXPECT_EQ (captured.lines(), juce::StringArray()) << captured.lines().joinIntoString ("\n");

    captured.log.setDeviceChannelsMeaning ([&]
    {
        ++(juce::MessageManager::existsAndIsCurrentThread() ? askedHere : askedElsewhere);
        return juce::String ("meaning");
    });
    EXPECT_EQ (captured.lines(), juce::StringArray { said }) << captured.lines().joinIntoString ("\n");

    writeTheLineElsewhere();
    EXPECT_EQ (captured.lines(), juce::StringArray { said }) << captured.lines().joinIntoString ("\n");
    runPostedMessages();
    EXPECT_EQ (captured.lines(), juce::StringArray (said, said)) << captured.lines().joinIntoString ("\n");
    EXPECT_EQ (askedHere, 2);
    EXPECT_EQ (askedElsewhere, 0);
    captured.log.setDeviceChannelsMeaning (nullptr);
}

// Channels that the effect cannot take (two inputs into one output or none, three inputs) on a
// device whose channels are what was chosen, any but JACK: the framework's lines for it become the
// app's one line, which says so. Also where the window's start raises them, before the app has
// handed its log the meaning from the device's cause. On a JACK device whose channels were chosen
// so, the start as it opens says so too, once: not again as the device starts again with the same
// channels (as it first reads its connections, and at each change of its connections, anyone's),
// also once it has played with them (the effect never took them, so they are no connections
// changed from outside after it played); other channels chosen that it cannot take either say so
// again.
TEST (AppLog, SaysChannelsChosenThatTheEffectCannotTakeInOneLine)
{
    const std::pair<juce::BigInteger, juce::BigInteger> shown[] { { firstChannels (2), firstChannels (1) },
                                                                   { firstChannels (2), {} },
                                                                   { firstChannels (3), firstChannels (2) } };
    for (size_t i = 0; i < std::size (shown); ++i)
    {
        const auto& [inputs, outputs] = shown[i];
        const auto& [otherInputs, otherOutputs] = shown[(i + 1) % std::size (shown)];
        SCOPED_TRACE (juce::String (inputs.countNumberOfSetBits()) + " in, " + juce::String (outputs.countNumberOfSetBits())
                      + " out");
        {
            EffectOnDevices effect ("ALSA", { inputs, outputs });
            EXPECT_EQ (effect.captured.lines(), juce::StringArray { channelsAsChosen });

            // A device chosen afterwards, that shows such channels as it starts.
            effect.choose ("loop-b", { inputs, outputs });
            EXPECT_EQ (effect.captured.lines(), juce::StringArray (channelsAsChosen, channelsAsChosen));
        }

        juce::XmlElement chosen ("DEVICESETUP");
        chosen.setAttribute ("deviceType", testsupport::jackTypeName);
        chosen.setAttribute ("audioInputDeviceName", "loop-a");
        chosen.setAttribute ("audioOutputDeviceName", "loop-a");
        chosen.setAttribute ("audioDeviceInChans", inputs.toString (2));
        chosen.setAttribute ("audioDeviceOutChans", outputs.toString (2));
        EffectOnDevices onJack (testsupport::jackTypeName, { inputs, outputs }, &chosen);
        // Played, started again as its connections are read, played, and started again by a change
        // of its connections elsewhere.
        for (int start = 0; start < 2; ++start)
        {
            onJack.device().runCycle();
            onJack.device().show (inputs, outputs);
        }
        EXPECT_EQ (onJack.starts.count, 3);
        EXPECT_EQ (onJack.captured.lines(), juce::StringArray { channelsAsChosen }) << onJack.captured.lines().joinIntoString ("\n");

        onJack.device().runCycle();
        onJack.chooseChannels (otherInputs, otherOutputs);
        onJack.device().runCycle();
        onJack.device().show (otherInputs, otherOutputs);
        EXPECT_EQ (onJack.captured.lines(), juce::StringArray (channelsAsChosen, channelsAsChosen))
            << onJack.captured.lines().joinIntoString ("\n");
    }
}

// A JACK device shows its connections one after another as it comes up (inputs first, the
// framework's start calling back as soon as one shows), and late on a loaded server: until it has
// played with all its channels, nothing is said, nor when another device comes up so after one
// that played.
TEST (AppLog, SaysNothingOfAJackDeviceStillComingUp)
{
    for (const auto& [inputs, outputs] : { std::pair { firstChannels (2), juce::BigInteger() }, { firstChannels (2), firstChannels (1) } })
    {
        SCOPED_TRACE (juce::String (outputs.countNumberOfSetBits()) + " outputs showing");
        EffectOnDevices effect (testsupport::jackTypeName, { inputs, outputs });
        effect.device().runCycle();
        effect.device().show (firstChannels (2), firstChannels (2));
        effect.device().runCycle();

        effect.choose ("loop-b", { {}, {} });
        effect.device().show (inputs, outputs);
        effect.device().runCycle();
        effect.device().show (firstChannels (2), firstChannels (2));
        EXPECT_EQ (effect.captured.lines(), juce::StringArray()) << effect.captured.lines().joinIntoString ("\n");
    }
}

// A JACK device that has played with all its channels, whose connections then change from outside
// (a patchbay, by hand) so that the effect cannot take its channels: the line says which of the
// app's outputs play now, and blames no choice, once for each change (the device starts again with
// the same channels at a change elsewhere). Connections that suit it again say nothing; the same
// change made again after that is said again.
TEST (AppLog, SaysWhichOutputsPlayWhenAJacksDevicesConnectionsChangeAfterItPlayed)
{
    EffectOnDevices effect (testsupport::jackTypeName, { firstChannels (2), firstChannels (2) });
    effect.device().runCycle();

    const std::pair<juce::BigInteger, const char*> changes[] {
        { channelSet ({ 0 }), "it now plays through out_1 only." },
        { channelSet ({ 0 }), "it now plays through out_1 only." },
        { channelSet ({ 1 }), "it now plays through out_2 only." },
        { {}, "none of its outputs is connected now, so it plays nothing." },
        { channelSet ({ 0, 1, 3 }), "it now plays through out_1, out_2 and out_4." },
    };
    juce::StringArray said;
    for (const auto& [outputs, line] : changes)
    {
        effect.device().show (firstChannels (2), outputs);
        effect.device().runCycle();
        effect.device().show (firstChannels (2), outputs);
        said.add (connectionsChanged + line);
        EXPECT_EQ (effect.captured.lines(), said);

        effect.device().show (firstChannels (2), firstChannels (2));
        effect.device().runCycle();
        EXPECT_EQ (effect.captured.lines(), said);
    }
}

// On a JACK server of the test's own, through the app's JACK device, on a client of the test's
// that plays silence.
namespace
{
struct ServerWithLoop
{
    bool start()
    {
        if (! server.startForCase())
            return false;
        juce::String whyNot;
        if (! loop.start (server.getName(), testsupport::loopClientName, whyNot))
        {
            ADD_FAILURE() << whyNot;
            return false;
        }
        return true;
    }

    // The test's client chosen as the device both ways, as a setup saves it.
    static juce::XmlElement loopChosen()
    {
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", testsupport::jackTypeName);
        setup.setAttribute ("audioOutputDeviceName", testsupport::loopClientName);
        setup.setAttribute ("audioInputDeviceName", testsupport::loopClientName);
        return setup;
    }

    testsupport::JackServer server;
    testsupport::JackLoopback loop { std::vector<float> (1024), std::vector<float> (1024), 1 };
};

// Sound comes a cycle or two after the device opens, and a line a cycle after the connections
// change: seconds at most, even on a loaded machine.
constexpr int lineWaitMs = 30000;

// Runs the message loop (where the JACK device takes its connection notices) until
// the condition holds, or for the bound.
bool runMessagesUntil (const std::function<bool()>& condition)
{
    for (int waited = 0; waited < lineWaitMs && ! condition(); waited += 20)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return condition();
}

// Counts the blocks played with two outputs; writes silence, which the manager adds to the output.
struct StereoBlocks final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            juce::FloatVectorOperations::clear (outputs[channel], numSamples);
        if (numOutputs == 2)
            ++count;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
    std::atomic<int> count { 0 };
};

// Another client of the server, as a patchbay: it changes connections between other clients.
struct Patchbay
{
    explicit Patchbay (const juce::String& serverName)
    {
        jack_status_t status {};
        client = jack_client_open ("quarvo-patchbay", (jack_options_t) (JackNoStartServer | JackServerName), &status,
                                   serverName.toRawUTF8());
    }

    ~Patchbay()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    jack_client_t* client = nullptr;
};
} // namespace

// The effect played through the app's JACK device on the test's client, as the app's window
// plays it. Its start says nothing, however its connections show; then a connection taken
// away by another client, after sound came, is said as the outputs that play.
TEST (AppLogOnJack, SaysNothingAsTheDeviceStartsAndTheOutputsThatPlayWhenAConnectionIsTakenAway)
{
    ServerWithLoop jack;
    if (! jack.start())
        return;
    const testsupport::ScopedEnvironment serverChosen ("JACK_DEFAULT_SERVER", jack.server.getName());
    StereoBlocks blocks;
    JackClientThread clientThread;
    EffectOnDevices effect (std::make_unique<JackDeviceType> (clientThread, "quarvo-helper", "Hovrin Tarmel", nullptr));
    auto settings = ServerWithLoop::loopChosen();
    ASSERT_EQ (effect.open (&settings), "");
    effect.manager.addAudioCallback (&blocks);
    const auto& captured = effect.captured;

    EXPECT_TRUE (runMessagesUntil ([&] { return blocks.count > 0; })) << "no sound came within " << lineWaitMs / 1000 << " s";
    EXPECT_EQ (captured.lines(), juce::StringArray()) << captured.lines().joinIntoString ("\n");

    Patchbay patchbay (jack.server.getName());
    ASSERT_NE (patchbay.client, nullptr);
    const auto appsSecondOutput = jack.loop.connectionsOf (true, 1);
    ASSERT_EQ (appsSecondOutput.size(), 1) << appsSecondOutput.joinIntoString (", ");
    const auto loopsSecondInput = testsupport::loopClientName + ":in_2";
    ASSERT_EQ (jack_disconnect (patchbay.client, appsSecondOutput[0].toRawUTF8(), loopsSecondInput.toRawUTF8()), 0);

    EXPECT_TRUE (runMessagesUntil ([&] { return ! captured.lines().isEmpty(); }))
        << "nothing said within " << lineWaitMs / 1000 << " s of the connection taken away";
    EXPECT_EQ (captured.lines(), juce::StringArray { connectionsChanged + "it now plays through out_1 only." });
}

// Outputs unticked on the app's JACK device, as a start with that choice saved, then ticked and
// unticked again in the dialog: the device starts as it opens and again as it first reads its
// connections, with the same channels; each open says one line.
TEST (AppLogOnJack, SaysChannelsChosenThatTheEffectCannotTakeOnceForEachOpen)
{
    ServerWithLoop jack;
    if (! jack.start())
        return;
    const testsupport::ScopedEnvironment serverChosen ("JACK_DEFAULT_SERVER", jack.server.getName());
    JackClientThread clientThread;
    EffectOnDevices effect (std::make_unique<JackDeviceType> (clientThread, "quarvo-helper", "Hovrin Tarmel", nullptr));
    auto settings = ServerWithLoop::loopChosen();
    settings.setAttribute ("audioDeviceInChans", "11");
    settings.setAttribute ("audioDeviceOutChans", "0");
    // Opened before the tap is there, as the window opens it: its first start is not counted.
    ASSERT_EQ (effect.open (&settings), "");
    const auto& captured = effect.captured;
    const auto startsReach = [&effect] (int count)
    {
        return runMessagesUntil ([&effect, count] { return effect.starts.count >= count; });
    };

    ASSERT_TRUE (startsReach (1)) << "the device did not start again within " << lineWaitMs / 1000 << " s";
    EXPECT_EQ (captured.lines(), juce::StringArray { channelsAsChosen }) << captured.lines().joinIntoString ("\n");

    // Each open starts the device, and its first read of the connections again.
    int startsSoFar = effect.starts.count;
    for (const int outputs : { 0b11, 0 })
    {
        auto setup = effect.manager.getAudioDeviceSetup();
        setup.outputChannels = outputs;
        ASSERT_EQ (effect.manager.setAudioDeviceSetup (setup, true), "");
        startsSoFar += 2;
        ASSERT_TRUE (startsReach (startsSoFar)) << "the device opened on outputs " << outputs << " did not start again within "
                                                << lineWaitMs / 1000 << " s";
    }
    EXPECT_EQ (captured.lines(), juce::StringArray (channelsAsChosen, channelsAsChosen)) << captured.lines().joinIntoString ("\n");
}
