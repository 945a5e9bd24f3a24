#include "PluginProcessor/PluginProcessor.h"

#include "PluginProcessor/ProcessorTestAccess.h"
#include "support/AudioTestHelpers.h"
#include "support/CapturingLogger.h"
#include "support/FakeAudioDevice.h"
#include "support/FileTestHelpers.h"
#include "support/RealtimeGuard.h"
#include "support/ThreadHold.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <thread>

namespace
{
using Type = PelboDspEffect::Type;
const char* const modulePrefixes[] = { "format", "dirt", "ir", "width", "space" };

// A host block of single-precision audio and the signal that fills it, continuous across blocks.
struct HostSignal
{
    double rate = 48000.0;
    long long position = 0;

    // Left and right: the same 440 Hz tone, the right side at 80 %.
    void fillTone (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0
                                                    * (double) (position + i) / rate));
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, c == 0 ? x : 0.8f * x);
        }
        position += buffer.getNumSamples();
    }
};

using testsupport::allFinite;

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

class ProcessorTest : public ::testing::Test
{
protected:
    void process (QuarvoAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
    {
        testsupport::RealtimeGuard guard;
        processor.processBlock (buffer, midi);
    }

    static void drainSpectrumQueues (QuarvoAudioProcessor& processor)
    {
        std::vector<float> sink (SampleFIFO<float>::capacity);
        for (auto type : allModuleTypes)
            processor.getModule (type).fftFifo.pull (sink.data(), (int) sink.size());
    }

    static void set (QuarvoAudioProcessor& processor, const juce::String& id, float value)
    {
        processor.getParameterManager().setValue (id, value, true);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::MidiBuffer midi;
};
} // namespace

TEST_F (ProcessorTest, ConstructionMakesTheFoldersAndStartsOnTheTableDefaults)
{
    const auto dataFolder = QuarvoAudioProcessor::getDataDirectory();
    dataFolder.deleteRecursively();
    ASSERT_FALSE (dataFolder.exists());
    EXPECT_EQ (dataFolder.getFileName(), "Tarmel");
    EXPECT_EQ (dataFolder.getParentDirectory().getFileName(), "Vorlix Audio");

    QuarvoAudioProcessor processor;

    EXPECT_TRUE (dataFolder.getChildFile ("Presets").isDirectory());

    const auto state = processor.getStateTree();
    EXPECT_EQ (state.getType().toString(), "Quarvo");
    const auto* order = state[QuarvoAudioProcessor::processorOrderId].getArray();
    ASSERT_NE (order, nullptr);
    EXPECT_EQ (*order, (juce::Array<juce::var> { 0, 1, 2, 3, 4 }));
    EXPECT_FALSE (state.getChildWithName ("Curr_Preset").isValid()) << "no current preset";

    for (auto* parameter : processor.getParameters())
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (100);

    for (auto type : allModuleTypes)
    {
        EXPECT_EQ (processor.getModule (type).getType(), type);
        EXPECT_EQ (processor.getModuleIndex (type), (int) type);
        EXPECT_EQ (&processor.getModuleInSlot ((int) type), &processor.getModule (type));
    }

    EXPECT_EQ (processor.getBypassParameter(), processor.getParameterManager().getParam ("host_bypass"));
    EXPECT_EQ (processor.getName(), "Hovrin Tarmel");

    // The user folder, asked for on a fresh system, comes with every folder above it.
    dataFolder.deleteRecursively();
    EXPECT_TRUE (QuarvoAudioProcessor::getPresetUserDirectory().isDirectory());
    EXPECT_EQ (QuarvoAudioProcessor::getPresetUserDirectory(), dataFolder.getChildFile ("Presets").getChildFile ("User"));
}

// A preset folder the system will not make is said once, with the system's reason, however often
// it is asked for: the preset root, not the user folder inside it that was never tried. Where a
// file stands in its place or in the place of a folder above it (the data folder, or the folder
// that holds it), the line names that file, not a folder beneath it that is not there.
TEST_F (ProcessorTest, APresetFolderThatCannotBeMadeIsSaidOnceWithItsReason)
{
    const auto dataFolder = QuarvoAudioProcessor::getDataDirectory();
    const auto presets = dataFolder.getChildFile ("Presets");
    const auto heldBy = [] (const juce::File& file) { return "The folder \"" + file.getFullPathName() + "\", which holds the presets,"; };
    const struct
    {
        juce::File inTheWay;
        juce::String named;
    } cases[] {
        { presets, "The preset folder \"" + presets.getFullPathName() + "\"" },
        { dataFolder, heldBy (dataFolder) },
        { dataFolder.getParentDirectory(), heldBy (dataFolder.getParentDirectory()) },
    };

    for (const auto& [inTheWay, named] : cases)
    {
        SCOPED_TRACE (inTheWay.getFullPathName());
        testsupport::removeFolderTree (dataFolder.getParentDirectory());
        ASSERT_TRUE (inTheWay.getParentDirectory().createDirectory());
        ASSERT_TRUE (inTheWay.replaceWithText ("not a folder"));

        testsupport::CapturingLogger log;
        {
            QuarvoAudioProcessor processor;
            QuarvoAudioProcessor::getPresetUserDirectory();
        }
        inTheWay.deleteFile();

        EXPECT_EQ (log.messages.joinIntoString ("\n"),
                   named + " could not be made: Not a directory. Presets cannot be saved until it can be.");
    }
}

TEST_F (ProcessorTest, FindsParameterRecordsByIdentifier)
{
    QuarvoAudioProcessor processor;
    for (const auto& record : processor.getParameterRecords())
        EXPECT_EQ (&processor.getParameterRecord (record.paramID), &record) << record.paramID;

    // An unknown identifier is reported and answered with a record that binds nothing.
    testsupport::CapturingLogger log;
    EXPECT_EQ (processor.getParameterRecord ("no_such_parameter").paramID, "");
    EXPECT_TRUE (log.sawAssertion());
}

TEST_F (ProcessorTest, AcceptsMonoOrStereoInWithAsManyOrMoreOutOrNoChannelAtAll)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool supported;
    };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },         { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },       { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },  { Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::stereo(), false }, { Set::disabled(), Set::disabled(), true },
    };

    QuarvoAudioProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

// A JACK device opens before its connections show: the stand-alone player prepares the processor
// for no channel at all, then again for stereo once they show. Neither is misuse to report, and
// the processor plays stereo after.
TEST_F (ProcessorTest, ThePlayerPreparesItForADeviceShowingNoChannelYetWithoutAReport)
{
    QuarvoAudioProcessor processor;
    juce::AudioProcessorPlayer player;
    player.setProcessor (&processor);

    testsupport::CapturingLogger log;
    using testsupport::FakeAudioDevice;
    testsupport::FakeAudioServer server;
    FakeAudioDevice silent ("device", testsupport::jackTypeName, server), connected ("device", testsupport::jackTypeName, server);
    const juce::BigInteger stereo (3);
    silent.open (stereo, stereo, 48000.0, FakeAudioDevice::blockSize);
    connected.open (stereo, stereo, 48000.0, FakeAudioDevice::blockSize);
    ++server.cycles;
    connected.lookAgain();
    player.audioDeviceAboutToStart (&silent);
    player.audioDeviceStopped();
    player.audioDeviceAboutToStart (&connected);
    EXPECT_EQ (log.messages.joinIntoString ("\n"), "");

    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    constexpr int blockSize = FakeAudioDevice::blockSize;
    juce::AudioBuffer<float> block (2, blockSize);
    HostSignal signal;
    signal.fillTone (block);
    const float* inputs[] = { block.getReadPointer (0), block.getReadPointer (1) };
    juce::AudioBuffer<float> out (2, blockSize);
    player.audioDeviceIOCallbackWithContext (inputs, 2, out.getArrayOfWritePointers(), 2, blockSize, {});
    EXPECT_GT (out.getMagnitude (0, blockSize), 0.0f);
    player.audioDeviceStopped();
    player.setProcessor (nullptr);
}

// Offline, the way a host drives it: every block size from one sample to longer than any unit's
// own buffers, at the usual rates. Nothing allocates, nothing is reported, and every display is fed.
TEST_F (ProcessorTest, ProcessesEveryRateAndBlockSizeFeedingMetersCorrelationAndSpectra)
{
    testsupport::CapturingLogger log;

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        QuarvoAudioProcessor processor;
        HostSignal signal { rate };

        for (int blockSize : { 1, 7, 512, 4096, 8192 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (blockSize));
            processor.prepareToPlay (rate, blockSize);
            drainSpectrumQueues (processor);

            juce::AudioBuffer<float> buffer (2, blockSize);
            const int numBlocks = std::max (1, (int) (0.25 * rate) / blockSize);
            bool finite = true;
            // A meter shows the largest value of the last block, so short blocks are judged by
            // the highest reading over the run.
            float inL = -1.0f, outL = -1.0f, outR = -1.0f;
            float moduleOutL[std::size (allModuleTypes)] = { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
            for (int b = 0; b < numBlocks; ++b)
            {
                signal.fillTone (buffer);
                process (processor, buffer);
                finite = finite && allFinite (buffer);
                inL = std::max (inL, (float) processor.inL);
                outL = std::max (outL, (float) processor.outL);
                outR = std::max (outR, (float) processor.outR);
                for (auto type : allModuleTypes)
                    moduleOutL[(int) type] = std::max (moduleOutL[(int) type], (float) processor.getModule (type).outL);
            }

            EXPECT_TRUE (finite);
            // The modules at their defaults colour the level (Width's Haas delay, for one), so
            // the output is only required to be clearly there.
            EXPECT_GT (inL, 0.45f);
            EXPECT_GT (outL, 0.2f);
            EXPECT_GT (outR, 0.2f);
            EXPECT_GT (processor.getCorrelation(), 0.5) << "a tone on both sides is correlated";
            for (auto type : allModuleTypes)
            {
                EXPECT_GT (processor.getModule (type).fftFifo.getNumReady(), 0) << (int) type;
                EXPECT_GT (moduleOutL[(int) type], 0.2f) << (int) type;
            }
        }
    }

    EXPECT_FALSE (log.sawAssertion()) << log.messages.joinIntoString ("\n");
}

// The correlation display reads +1 for equal channels, -1 for opposite ones and 0 for one side
// alone or silence, smoothed over 400 ms. The Width module is switched off so that what it
// measures is the input itself.
TEST_F (ProcessorTest, CorrelationAfterTheWidthModule)
{
    struct Case
    {
        const char* name;
        float right; // the right channel as a multiple of the left
        float level;
        double expected;
    };
    const Case cases[] = {
        { "equal", 1.0f, 0.5f, 1.0 },
        { "opposite", -1.0f, 0.5f, -1.0 },
        { "left alone", 0.0f, 0.5f, 0.0 },
        { "silence", 1.0f, 0.0f, 0.0 },
    };

    for (const auto& c : cases)
    {
        QuarvoAudioProcessor processor;
        set (processor, "width_power", 0.0f);
        processor.prepareToPlay (48000.0, 480);
        juce::AudioBuffer<float> buffer (2, 480);
        for (int b = 0; b < 200; ++b) // two seconds
        {
            for (int i = 0; i < 480; ++i)
            {
                const float x = c.level * (float) std::sin (0.05 * (b * 480 + i));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, c.right * x);
            }
            process (processor, buffer);
        }
        EXPECT_NEAR (processor.getCorrelation(), c.expected, 0.02) << c.name;
    }
}

TEST_F (ProcessorTest, MonoInputFeedsBothOutputChannels)
{
    QuarvoAudioProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    processor.prepareToPlay (48000.0, 512);

    HostSignal signal;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < 20; ++b)
    {
        signal.fillTone (buffer);
        // Whatever the second channel holds on the way in is not input.
        for (int i = 0; i < 512; ++i)
            buffer.setSample (1, i, (float) ((i % 7) - 3));
        process (processor, buffer);

        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << "block " << b << " @ " << i;
    }

    EXPECT_GT (processor.outL, 0.3f);
    EXPECT_EQ ((float) processor.inL, (float) processor.inR);
}

TEST_F (ProcessorTest, MonoToMonoWorksOnTheOneChannelAlone)
{
    testsupport::CapturingLogger log;
    QuarvoAudioProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    processor.prepareToPlay (48000.0, 512);

    // Exactly one channel: touching a second one would read past the host's channel array.
    HostSignal signal;
    juce::AudioBuffer<float> buffer (1, 512);
    bool finite = true;
    for (int b = 0; b < 94; ++b) // one second
    {
        signal.fillTone (buffer);
        process (processor, buffer);
        finite = finite && allFinite (buffer);
    }

    EXPECT_TRUE (finite);
    EXPECT_GT (processor.outL, 0.3f);
    EXPECT_EQ ((float) processor.outL, (float) processor.outR);
    EXPECT_GT (processor.getCorrelation(), 0.95) << "one channel is fully correlated with itself";
    EXPECT_GT (processor.getModule (Type::Space).fftFifo.getNumReady(), 0);
    EXPECT_FALSE (log.sawAssertion()) << log.messages.joinIntoString ("\n");
}

// A non-finite host sample is silence to the rack: the output is exactly what the same input
// with a zero there gives, in that block and every later one.
TEST_F (ProcessorTest, NonFiniteHostInputIsTakenAsSilence)
{
    const float cases[] = { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN() };

    for (const float bad : cases)
    {
        SCOPED_TRACE (bad);
        QuarvoAudioProcessor clean, dirty;
        clean.prepareToPlay (48000.0, 512);
        dirty.prepareToPlay (48000.0, 512);

        HostSignal signal;
        juce::AudioBuffer<float> a (2, 512), b (2, 512);
        for (int block = 0; block < 10; ++block)
        {
            signal.fillTone (a);
            b.makeCopyOf (a);
            if (block == 2)
            {
                a.setSample (0, 100, 0.0f);
                b.setSample (0, 100, bad);
                a.setSample (1, 300, 0.0f);
                b.setSample (1, 300, bad);
            }

            process (clean, a);
            process (dirty, b);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "block " << block << " ch " << c << " @ " << i;
        }
        EXPECT_GT (dirty.outL, 0.3f);
    }
}

// A host block longer than the prepared size is processed in chunks of that size, the same as
// if the host had sent the chunks itself, and nothing is resized for it on the audio thread.
TEST_F (ProcessorTest, LongHostBlocksAreProcessedInPreparedChunks)
{
    QuarvoAudioProcessor whole, pieces;
    for (auto* processor : { &whole, &pieces })
    {
        set (*processor, "dirt_main_intensity", 70.0f);
        set (*processor, "dirt_multi", 1.0f);
        set (*processor, "master_smooth", 1.0f);
        processor->prepareToPlay (48000.0, 256);
    }

    HostSignal signal;
    juce::AudioBuffer<float> input (2, 8192);
    signal.fillTone (input);

    juce::AudioBuffer<float> longBlock;
    longBlock.makeCopyOf (input);
    process (whole, longBlock);

    juce::AudioBuffer<float> chunk (2, 256);
    for (int start = 0; start < 8192; start += 256)
    {
        for (int c = 0; c < 2; ++c)
            chunk.copyFrom (c, 0, input, c, start, 256);
        process (pieces, chunk);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (longBlock.getSample (c, start + i), chunk.getSample (c, i)) << c << " @ " << start + i;
    }
}

// Every mode of every module, full band and in three bands, with the smoothing stage on and
// through a bypass: the audio thread never allocates, including the parameter callbacks that
// each block runs first, and host blocks twice the prepared size.
TEST_F (ProcessorTest, NoAllocationOnTheAudioThreadInAnyModeOfAnyModule)
{
    QuarvoAudioProcessor processor;
    for (const auto* prefix : modulePrefixes)
    {
        set (processor, juce::String (prefix) + "_mix", 100.0f);
        set (processor, juce::String (prefix) + "_main_intensity", 70.0f);
    }
    set (processor, "master_smooth", 1.0f);
    processor.prepareToPlay (48000.0, 512);

    testsupport::Block noise (1024);
    noise.fillNoise (0.5);
    juce::AudioBuffer<float> buffer (2, 1024);

    auto run = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 1024; ++i)
                    buffer.setSample (c, i, (float) noise.channel (c)[i]);
            process (processor, buffer);
            ASSERT_TRUE (allFinite (buffer));
        }
    };

    for (const auto* prefix : modulePrefixes)
        for (int multi = 0; multi < 2; ++multi)
            for (int mode = 0; mode < 4; ++mode)
            {
                SCOPED_TRACE (juce::String (prefix) + " mode " + juce::String (mode) + " multi " + juce::String (multi));
                set (processor, juce::String (prefix) + "_multi", (float) multi);
                set (processor, juce::String (prefix) + "_mode", (float) mode);
                run (10); // past the mode's fade-out and fade-in
            }

    set (processor, "master_bypass", 1.0f);
    run (5);
    set (processor, "master_bypass", 0.0f);
    run (5);
}

// A change marks the state as changed; the state tree is the message thread's, so a change made
// on another thread is written into it there.
TEST_F (ProcessorTest, ChangesMarkTheStateFromTheMessageThreadOnly)
{
    QuarvoAudioProcessor processor;
    auto state = processor.getStateTree();
    ASSERT_FALSE (state.hasProperty (QuarvoAudioProcessor::hasChangedId));

    std::thread other ([&] { processor.parameterChanged ("dirt_mix"); });
    other.join();
    EXPECT_FALSE (state.hasProperty (QuarvoAudioProcessor::hasChangedId));

    // A save writes it at once; otherwise the message loop brings it shortly.
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    EXPECT_TRUE ((bool) juce::ValueTree::readFromData (bytes.getData(), bytes.getSize())[QuarvoAudioProcessor::hasChangedId]);

    state.removeProperty (QuarvoAudioProcessor::hasChangedId, nullptr);
    std::thread again ([&] { processor.parameterChanged ("dirt_mix"); });
    again.join();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return state.hasProperty (QuarvoAudioProcessor::hasChangedId); }));

    state.removeProperty (QuarvoAudioProcessor::hasChangedId, nullptr);
    set (processor, "dirt_mix", 50.0f);
    EXPECT_TRUE ((bool) state[QuarvoAudioProcessor::hasChangedId]);
}

// A thread the system does not run for a while (on a loaded machine, and the watcher runs below
// normal priority) takes longer to end than any time-out allows, and a thread killed by force
// aborts the process: the processor waits for its watcher thread, held here well past the second
// it was once given.
TEST_F (ProcessorTest, DroppedWhileItsWatcherThreadIsHeldItWaitsForTheThreadAndKillsNothing)
{
    const auto library = QuarvoAudioProcessor::getPresetRootDirectory().getChildFile ("Held");
    library.createDirectory();
    library.getChildFile ("Held.kqp").replaceWithText ("x");
    auto processor = std::make_unique<QuarvoAudioProcessor>();

    // Past the first read of the library, so that the thread is held between its slices and no
    // slice under way keeps the processor waiting before it stops the thread.
    struct : PresetManager::PresetManagerListener
    {
        void presetChanged (const PresetManager::Preset&) override {}
        void presetListChanged() override { listed = true; }
        bool listed = false;
    } listener;
    processor->getPresetManager().addListener (&listener);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return listener.listed; }));
    processor->getPresetManager().removeListener (&listener);

    EXPECT_TRUE (testsupport::dropWhileThreadIsHeld (QuarvoAudioProcessorTestAccess::watcherThread (*processor), 2500,
                                                     [&] { processor.reset(); }));
    testsupport::removeFolderTree (library);
}
