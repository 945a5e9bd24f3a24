#include "PluginProcessor/PluginProcessor.h"

#include "support/JackLoopback.h"
#include "support/PrivateSharedMemory.h"
#include "support/ServerStopped.h"
#include "support/SpawnedProcess.h"
#include "support/WrapperSettingsFile.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <chrono>
#include <map>
#include <tuple>

// The real app on a real audio server: a private JACK server on its dummy driver, the app picking
// the test's own JACK client as its audio device (through the wrapper's saved settings, input
// unmuted), a known signal played into the app's inputs and its outputs recorded. The recording
// must equal the same signal rendered offline through a processor in the same state, aligned for
// the loop's latency in whole cycles. The wrapper starts with its input muted and unmutes it, as
// its settings ask, a moment later: the processor has then run some silent blocks, whose number
// the comparison finds too (it matters: the hall's modulation runs on through silence). The server
// freewheels, so a loaded machine only slows the run down. Some cases make the server's cycles late
// from the app's arrival, so that the app's device looks at its connections before they
// show: only around its connection, or on until it is heard (as a loaded machine keeps them late).
// The app must still play, soon, and without opening its device over and over.
namespace
{
using testsupport::JackServer;
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

constexpr int sampleRate = JackServer::sampleRate;
constexpr int period = JackServer::period;
constexpr int compareBlocks = 3 * sampleRate / period; // about three seconds
constexpr int recordBlocks = 60 * sampleRate / period; // room for a slow start
constexpr int probeBlocks = 12;                        // enough to tell every wrong candidate apart
// With cycles late until it is heard, the app is heard within this much of the server's time
// after it joined.
constexpr double secondsToBeHeardInAtMost = 30.0;
// A single cycle held longer keeps the server from taking new clients.
constexpr double secondsToHoldConnectionsAtMost = 4.0;
// A server that cannot wait for its clients runs one out of step now and then on a loaded machine,
// which moves or repeats a block: the case then runs again, up to this many times in all.
constexpr int attemptsAtMost = 3;
// Outside the round trips, each wait is bounded by a few times what the app promises, with room for
// a loaded machine. Started, the app is heard within its look for JACK (5 s at most), its window
// and its device's open.
constexpr int secondsToStartAndBeHeardAtMost = 30;
// A server that stops is said at once, from its notice to the app.
constexpr int secondsToSayTheServerWentAtMost = 10;
// A server that offers the chosen device again is joined within the look made every 4 s, the
// open and a cycle or two.
constexpr int secondsToJoinAtMost = 15;
// A quit ends the app within a few seconds, 3 s after it at most where the server holds the device
// (and where the server holds an open too, 3 s more).
constexpr int secondsToQuitAtMost = 30;
// The app runs the same code on the same input as the offline render, so they agree to the bit;
// the tolerance only leaves room for float rounding (-120 dBFS).
constexpr float tolerance = 1.0e-6f;

const juce::String appClientName { "Hovrin Tarmel" };

// 8 s, looped: a logarithmic sweep from 40 Hz to 12 kHz on the left, and noise bursts (loud and
// quiet by turns, never silent) on the right, so that a swapped, mixed or silent side shows.
std::vector<float> testSignal (int channel)
{
    const int length = 8 * sampleRate;
    std::vector<float> samples ((size_t) length);
    juce::Random random (31);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double hz = 40.0 * std::pow (12000.0 / 40.0, (double) i / length);
        phase += juce::MathConstants<double>::twoPi * hz / sampleRate;
        const float burst = (i / (sampleRate / 4)) % 2 == 0 ? 0.4f : 0.05f;
        samples[(size_t) i] = channel == 0 ? 0.3f * (float) std::sin (phase) : burst * (2.0f * random.nextFloat() - 1.0f);
    }
    return samples;
}

struct Settings
{
    const char* name;
    std::function<void (ParameterManager&)> apply;
    bool audible; // must sound clearly unlike the defaults
    // The server's cycles late by this much from when the app joins (0: never late), until this
    // many have been counted since its connection, or until it is heard.
    double secondsLate = 0.0;
    int lateCyclesAfterConnection = testsupport::JackLoopback::untilHeard;
    // The late cycle in which the app connects goes on until the app's probe has joined
    // (a few seconds at most), so that the device's own looks at its connections find them
    // missing: only the app's watcher can bring the sound then, unless the app gets to those
    // looks later than that (a heavily loaded machine).
    bool connectionsShowOnlyAfterTheProbe = false;
};

// The wait for the app's sound and the blocks compared after it: the app is heard within seconds of
// its start (its look for JACK, 5 s at most, its window and its device's open), and then within
// some five of the server's cycles, each late by the case's lateness, plus the hold at its connection;
// then the compared blocks come at the period's pace. A few times that, for a loaded machine.
int soundWaitMs (const Settings& settings)
{
    return (int) ((60.0 + 10.0 * settings.secondsLate) * 1000.0);
}

juce::MemoryBlock stateWith (const Settings& settings)
{
    QuarvoAudioProcessor processor;
    settings.apply (processor.getParameterManager());
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// What the wrapper reads at start: the test's client as input and output device, the input not
// muted, and the processor state.
void writeWrapperSettings (const juce::MemoryBlock& state)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings (juce::File ("~/.config/Hovrin Tarmel.settings"), options);

    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioInputDeviceName", testsupport::loopClientName);
    setup.setAttribute ("audioOutputDeviceName", testsupport::loopClientName);
    setup.setAttribute ("audioDeviceRate", sampleRate);
    setup.setAttribute ("audioDeviceBufferSize", period);
    settings.setValue ("audioSetup", &setup);
    settings.setValue ("shouldMuteInput", false);
    settings.setValue ("filterState", state.toBase64Encoding());
    ASSERT_TRUE (settings.save());
}

// Where a block starts in a stretch of numBlocks blocks per channel, channel after channel.
size_t startOf (int channel, int block, int numBlocks)
{
    return (size_t) ((channel * numBlocks + block) * period);
}

// silentBlocks of silence, then numBlocks blocks of the played signal from firstBlock on, through a
// new processor in the given state, prepared as the wrapper prepares it: stereo, the server's rate
// and period, twice, for the app's JACK device starts once as it opens, before its connections
// show, and again once they show, whatever the server's pace (the first prepare's ramps are heard
// where the signal meets the processor's first blocks). Returns what the signal blocks gave, channel after
// channel.
std::vector<float> renderOffline (const juce::MemoryBlock& state, const testsupport::JackLoopback& loop,
                                  int silentBlocks, int firstBlock, int numBlocks)
{
    QuarvoAudioProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    processor.setPlayConfigDetails (2, 2, sampleRate, period);
    for (int prepared = 0; prepared < 2; ++prepared)
        processor.prepareToPlay (sampleRate, period);

    std::vector<float> rendered (startOf (2, 0, numBlocks));
    juce::AudioBuffer<float> block (2, period);
    juce::MidiBuffer midi;
    for (int b = -silentBlocks; b < numBlocks; ++b)
    {
        const auto first = (juce::int64) (firstBlock + b) * period;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < period; ++i)
                block.setSample (c, i, b < 0 ? 0.0f : loop.played (c, first + i));

        processor.processBlock (block, midi);

        for (int c = 0; c < 2 && b >= 0; ++c)
            std::copy_n (block.getReadPointer (c), period, rendered.data() + startOf (c, b, numBlocks));
    }
    return rendered;
}

// numBlocks recorded blocks from firstBlock on, laid out as renderOffline lays out its result.
std::vector<float> recordedFrom (const testsupport::JackLoopback& loop, int firstBlock, int numBlocks)
{
    jassert (firstBlock + numBlocks <= loop.blocksRecorded());
    std::vector<float> recorded (startOf (2, 0, numBlocks));
    for (int c = 0; c < 2; ++c)
        std::copy_n (loop.recorded (c) + (size_t) (firstBlock * period), (size_t) (numBlocks * period),
                     recorded.data() + startOf (c, 0, numBlocks));
    return recorded;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

// The largest difference between block a of one stretch and block b of another, both laid out as
// renderOffline lays out its result.
float blockDifference (const std::vector<float>& x, int a, const std::vector<float>& y, int b, int numBlocks)
{
    float largest = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < period; ++i)
            largest = std::max (largest, std::abs (x[startOf (c, a, numBlocks) + (size_t) i] - y[startOf (c, b, numBlocks) + (size_t) i]));
    return largest;
}

// Where the recording parts from the render, and what the recorded block there looks like: the
// same block again, one a block early or late, or silence, which a cycle dropped or run twice
// leaves; or sound of its own, which only the app can have made.
juce::String whereTheyDiffer (const std::vector<float>& matched, const std::vector<float>& recorded, int numBlocks,
                              int firstHeard)
{
    int first = -1, differing = 0;
    for (int b = 0; b < numBlocks; ++b)
        if (blockDifference (matched, b, recorded, b, numBlocks) > tolerance)
        {
            ++differing;
            if (first < 0)
                first = b;
        }
    if (first < 0)
        return "no block differs";

    const std::vector<float> silence (matched.size(), 0.0f);
    const auto alike = [&] (const std::vector<float>& x, int a, const std::vector<float>& y, int b)
    { return a >= 0 && b >= 0 && a < numBlocks && b < numBlocks && blockDifference (x, a, y, b, numBlocks) <= tolerance; };
    const auto looks = alike (recorded, first, recorded, first - 1) ? "the recorded block before it again"
                       : alike (recorded, first, matched, first - 1) ? "the render's block before it (a block late)"
                       : alike (recorded, first, matched, first + 1) ? "the render's block after it (a block early)"
                       : alike (recorded, first, silence, first)     ? "silence"
                                                                     : "none of the blocks around it, nor silence";
    return juce::String (differing) + " of " + juce::String (numBlocks) + " blocks differ, the first " + juce::String (first)
           + " block(s) after the first heard (cycle " + juce::String (firstHeard + first) + ", by "
           + juce::String (blockDifference (matched, first, recorded, first, numBlocks)) + "); the recorded block there is "
           + looks;
}

float rms (const std::vector<float>& samples)
{
    double sum = 0.0;
    for (const float s : samples)
        sum += (double) s * s;
    return (float) std::sqrt (sum / (double) samples.size());
}

// A private server, the test's client on it and the app started on it with the given state and
// the test's client as its device, as a user would set it up.
struct AppOnJack
{
    // False where any of it did not start: the case then returns at once (skipped, or failed).
    bool start (const juce::MemoryBlock& state, double secondsLate = 0.0, int lateCyclesAfterConnection = 0,
                bool connectionsShowOnlyAfterTheProbe = false)
    {
        if (! server.startForCase())
            return false;

        if (secondsLate > 0.0)
            loop.makeCyclesLateAround (appClientName, secondsLate, lateCyclesAfterConnection);
        if (connectionsShowOnlyAfterTheProbe)
            loop.holdConnectionsUntilJoined (appClientName + " (helper)", secondsToHoldConnectionsAtMost);
        juce::String refusal;
        if (! loop.start (server.getName(), testsupport::loopClientName, refusal))
        {
            ADD_FAILURE() << "the test's client could not join the JACK server: " << refusal
                          << "\nThe server's last lines:\n" << server.lastOutputLines();
            return false;
        }

        writeWrapperSettings (state);
        if (! app.start ({ QUARVO_APP_PATH }, { "JACK_DEFAULT_SERVER=" + server.getName() }))
        {
            ADD_FAILURE() << "cannot start " << QUARVO_APP_PATH;
            return false;
        }
        return true;
    }

    testsupport::JackServer server;
    testsupport::JackLoopback loop { testSignal (0), testSignal (1), recordBlocks };
    testsupport::SpawnedProcess app;
};

class JackEndToEnd : public ::testing::TestWithParam<Settings>
{
};

void PrintTo (const Settings& settings, std::ostream* os)
{
    *os << settings.name;
}
} // namespace

TEST_P (JackEndToEnd, AppOutputEqualsTheOfflineRender)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;

    const auto state = stateWith (GetParam());
    for (int attempt = 1;; ++attempt)
    {
        AppOnJack onJack;
        if (! onJack.start (state, GetParam().secondsLate, GetParam().lateCyclesAfterConnection,
                            GetParam().connectionsShowOnlyAfterTheProbe))
            return;
        auto& server = onJack.server;
        auto& loop = onJack.loop;
        auto& app = onJack.app;

        // The app's first processed block is the first one that comes back with sound: before it the
        // wrapper plays silence. The signal is never silent for a whole block.
        juce::String silence;
        const int firstHeard = loop.waitForSound (compareBlocks, soundWaitMs (GetParam()), [&app] { return app.isRunning(); },
                                                  "the app", silence);
        const bool stillRunning = app.isRunning();
        // The app is the client of the product's name, connected to the test's client both ways.
        std::map<juce::String, juce::StringArray> connections;
        for (const int c : { 0, 1 })
            for (const bool input : { true, false })
                connections[(input ? "in_" : "out_") + juce::String (c + 1)] = loop.connectionsOf (input, c);
        app.sendSignal (SIGTERM);
        const bool quit = app.waitForExit (secondsToQuitAtMost * 1000);
        app.stop();

        ASSERT_TRUE (stillRunning) << "the app ended early; its output:\n" << app.readOutput();
        EXPECT_TRUE (quit && app.getEndingSignal() == 0 && app.getExitCode() == 0)
            << "the app did not quit cleanly within " << secondsToQuitAtMost << " s of SIGTERM (status " << app.getExitCode() << ", signal " << app.getEndingSignal()
            << "); its output:\n" << app.readOutput();
        ASSERT_GE (firstHeard, 0) << silence << " through JACK; its output:\n"
                                  << app.readOutput() << "\nThe server's last lines:\n" << server.lastOutputLines();
        ASSERT_FALSE (loop.sawOtherPeriod());
        // No client joins from the app but its device's and its helper's (in a process of its own).
        for (const auto& seen : juce::StringArray::fromTokens (loop.otherClientsSeen(), ",", "\""))
        {
            const auto client = seen.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false);
            EXPECT_TRUE (client == appClientName || client == appClientName + " (helper)") << loop.otherClientsSeen();
        }
        for (const int c : { 1, 2 })
        {
            EXPECT_EQ (connections["in_" + juce::String (c)], juce::StringArray (appClientName + ":out_" + juce::String (c)));
            EXPECT_EQ (connections["out_" + juce::String (c)], juce::StringArray (appClientName + ":in_" + juce::String (c)));
        }

        // The loop delays what the app plays by a whole number of cycles (one, on JACK 2), tried first.
        // For each latency the number of silent blocks is searched on a short stretch until one
        // matches; the match is then checked on the whole recording. The processor's blocks ran in the
        // cycles since the app last connected (its callback waits for its connections), so the
        // search starts from the most silent blocks there can have been since, however late the app
        // started.
        int latency = -1, silentBlocks = -1;
        float closest = std::numeric_limits<float>::max();
        const auto probe = recordedFrom (loop, firstHeard, probeBlocks);
        const int connectedSince = loop.cycleConnectedSince();
        for (const int cycles : { 1, 0, 2, 3 })
        {
            const int processedFirst = firstHeard - cycles; // the cycle in which the app took in the first heard block
            const int mostSilent = processedFirst - (connectedSince <= processedFirst ? connectedSince : 0) + 1;
            for (int silent = mostSilent; silent >= 0 && processedFirst >= 0 && closest > tolerance; --silent)
            {
                const float difference = largestDifference (renderOffline (state, loop, silent, processedFirst, probeBlocks), probe);
                if (difference < closest)
                    std::tie (closest, latency, silentBlocks) = std::tuple (difference, cycles, silent);
            }
        }

        const auto recorded = recordedFrom (loop, firstHeard, compareBlocks);
        const auto matched = renderOffline (state, loop, silentBlocks, firstHeard - latency, compareBlocks);
        const float difference = largestDifference (matched, recorded);
        const float level = rms (recorded);
        // Each open of the app's device connects its four ports to this client.
        const int opens = loop.connectionsMadeToThisClient() / 4;
        // How soon the app came through the late cycles.
        const auto lateness = GetParam().secondsLate <= 0.0
                                  ? juce::String()
                                  : "heard " + juce::String (loop.cyclesFromRegistrationToSound()) + " cycle(s), "
                                        + juce::String (loop.secondsFromRegistrationToSound(), 1) + " s after the app joined ("
                                        + juce::String (loop.secondsFromLateCyclesEndToSound(), 2)
                                        + " s after the late cycles ended), ";
        std::cout << "JACK end-to-end, " << GetParam().name << ": " << lateness << "its device opened " << opens
                  << " time(s); " << compareBlocks << " blocks of " << period
                  << " frames at " << sampleRate << " Hz after " << silentBlocks << " muted block(s) (first heard in cycle "
                  << firstHeard << ", connected since cycle " << connectedSince << "), loop latency "
                  << latency << " cycle(s); output RMS " << juce::Decibels::gainToDecibels (level)
                  << " dBFS; largest difference " << difference << " ("
                  << juce::Decibels::gainToDecibels (difference, -400.0f) << " dBFS); " << loop.xrunsSoFar()
                  << " xrun(s), " << loop.cyclesMissed() << " cycle(s) run without the test's client ("
                  << loop.whereCyclesWereMissed() << "); its ports connected (cycle: ports) " << loop.connectionHistory()
                  << "; other clients: " << loop.otherClientsSeen() << std::endl;

        // The server's frame count tells where it ran the test's client out of step with itself (a
        // cycle it could not wait for a client in): what the app played then comes back a block
        // early, late or twice, and the processor took in a block more or fewer than the render.
        // That is the machine's doing, not the app's; an app that plays wrong plays wrong again.
        const int lastCompared = firstHeard + compareBlocks - 1;
        const bool machineSlipped = loop.cyclesMissed() != 0 && loop.firstCycleMissedAt() <= lastCompared;
        const auto slip = "the server ran the test's client out of step with its frame count ("
                          + loop.whereCyclesWereMissed() + ")";
        if (difference > tolerance && machineSlipped && attempt < attemptsAtMost)
        {
            std::cout << "JACK end-to-end, " << GetParam().name << ": " << slip << ", and the recording differs ("
                      << whereTheyDiffer (matched, recorded, compareBlocks, firstHeard)
                      << "): the machine's doing, so the case runs again" << std::endl;
            continue;
        }

        EXPECT_GT (level, juce::Decibels::decibelsToGain (-30.0f)) << "the app's output is nearly silent";
        if (GetParam().secondsLate > 0.0)
        {
            // A device that finds its connections late is made to look again, not re-opened: each
            // open makes its connections anew, which on a slow server shows only later still.
            EXPECT_EQ (opens, 1) << "the app opened its device " << opens << " times";
            if (GetParam().lateCyclesAfterConnection == testsupport::JackLoopback::untilHeard)
            {
                // -1 where the app's arrival was never seen: then the late cycles never began either.
                const int cyclesToBeHeard = loop.cyclesFromRegistrationToSound();
                EXPECT_GE (cyclesToBeHeard, 0) << "the test's client did not see the app join the server";
                EXPECT_LE (cyclesToBeHeard * GetParam().secondsLate, secondsToBeHeardInAtMost);
            }
        }
        EXPECT_LE (difference, tolerance)
            << "at a loop latency of " << latency << " cycle(s) after " << silentBlocks << " muted block(s), in try "
            << attempt << ": " << whereTheyDiffer (matched, recorded, compareBlocks, firstHeard) << ". "
            << (machineSlipped ? slip + " in every try: the machine's doing"
                               : juce::String ("The server kept the test's client in step: the app played it so"))
            << "; the server reported " << loop.xrunsSoFar() << " xrun(s). The test's client's ports connected (cycle: ports) "
            << loop.connectionHistory() << "; other clients: " << loop.otherClientsSeen() << ".\nThe app's output:\n"
            << app.readOutput() << "\nThe server's last lines:\n" << server.lastOutputLines();

        // The settings must be heard, or the comparison would not show that the app took them.
        if (GetParam().audible)
        {
            const auto atDefaults = renderOffline (stateWith ({ "Defaults", [] (ParameterManager&) {}, false }), loop,
                                                   silentBlocks, firstHeard - latency, compareBlocks);
            std::vector<float> change (matched.size());
            for (size_t i = 0; i < change.size(); ++i)
                change[i] = matched[i] - atDefaults[i];
            EXPECT_GT (rms (change), 0.1f * level) << "the settings barely change the sound";
        }
        return;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Settings, JackEndToEnd,
    ::testing::Values (Settings { "Defaults", [] (ParameterManager&) {}, false },
                       Settings { "DegradeAndHall",
                                  [] (ParameterManager& parameters)
                                  {
                                      parameters.setValue ("format_mode", 0.0f, true); // Degrade
                                      parameters.setValue ("format_main_intensity", 60.0f, true);
                                      parameters.setValue ("space_mode", 0.0f, true); // Hall
                                      parameters.setValue ("space_main_intensity", 60.0f, true);
                                      parameters.setValue ("space_mix", 35.0f, true);
                                  },
                                  true },
                       Settings { "LateCyclesAtConnection", [] (ParameterManager&) {}, false, 2.5, 3 },
                       Settings { "CyclesHalfASecondLateUntilHeard", [] (ParameterManager&) {}, false, 0.5,
                                  testsupport::JackLoopback::untilHeard, true },
                       Settings { "CyclesTwoAndAHalfSecondsLateUntilHeard", [] (ParameterManager&) {}, false, 2.5 },
                       // So late that the server refuses the probe that joins meanwhile, as
                       // it would refuse any new client: the app's own client must not suffer for it.
                       Settings { "CyclesEightSecondsLateAroundConnection", [] (ParameterManager&) {}, false, 8.0, 3 }),
    [] (const ::testing::TestParamInfo<Settings>& settings) { return std::string (settings.param.name); });

// The server going away while the app plays: the framework's device reported it only as an
// assertion line, which a user reads as a crash. The app says what happened in its own words,
// once, and plays nothing; once a server of that name runs again with the chosen device's client
// on it, the app joins it by itself and is heard again, with no device chosen anew. It quits
// cleanly.
TEST (JackServerGoingAway, IsSaidInTheAppsOwnWordsAndTheAppJoinsTheServerAgain)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;

    JackServer server;
    if (! server.startForCase())
        return;
    // The device's client, on the first server and then on the next.
    auto loop = std::make_unique<testsupport::JackLoopback> (testSignal (0), testSignal (1), recordBlocks);
    juce::String refusal;
    ASSERT_TRUE (loop->start (server.getName(), testsupport::loopClientName, refusal)) << refusal;
    writeWrapperSettings (stateWith ({ "Defaults", [] (ParameterManager&) {}, false }));
    testsupport::SpawnedProcess app;
    ASSERT_TRUE (app.start ({ QUARVO_APP_PATH }, { "JACK_DEFAULT_SERVER=" + server.getName() }));
    juce::String silence;
    ASSERT_GE (loop->waitForSound (1, secondsToStartAndBeHeardAtMost * 1000, [&app] { return app.isRunning(); },
                                   "the app, started", silence),
               0)
        << silence << "; its output:\n" << app.readOutput();

    server.stop();
    const juce::String said { "Hovrin Tarmel: the JACK server stopped serving the app (it ended, or dropped the app's "
                              "client): the app plays nothing until it joins the server again, which it does by itself "
                              "once a server takes clients and offers the chosen device again." };
    // Said in its words, or in the framework's.
    const auto told = [&] { return app.readOutput().contains (said) || app.readOutput().contains ("juce_linux_JackAudio"); };
    for (int waited = 0; waited < secondsToSayTheServerWentAtMost * 1000 && ! told() && app.isRunning(); waited += 100)
        juce::Thread::sleep (100);
    ASSERT_TRUE (app.isRunning()) << app.readOutput();
    ASSERT_TRUE (told()) << "the app did not say within " << secondsToSayTheServerWentAtMost
                         << " s that the server stopped; its output:\n" << app.readOutput();

    // Closed before this process looks for the next server: the JACK library deletes the clients
    // a gone server leaves at the next open.
    loop.reset();
    juce::String whyNot;
    ASSERT_TRUE (server.start (whyNot)) << whyNot;
    loop = std::make_unique<testsupport::JackLoopback> (testSignal (0), testSignal (1), recordBlocks);
    ASSERT_TRUE (loop->start (server.getName(), testsupport::loopClientName, refusal)) << refusal;
    EXPECT_GE (loop->waitForSound (1, secondsToJoinAtMost * 1000, [&app] { return app.isRunning(); },
                                   "the app, once the server was back (it joins within a look made every 4 s),", silence),
               0)
        << silence << "; its output:\n" << app.readOutput() << "\nThe server's last lines:\n" << server.lastOutputLines();

    app.sendSignal (SIGTERM);
    ASSERT_TRUE (app.waitForExit (secondsToQuitAtMost * 1000))
        << "still running " << secondsToQuitAtMost << " s after SIGTERM; its output:\n" << app.readOutput();
    const auto output = app.readOutput();
    EXPECT_EQ (app.getEndingSignal(), 0) << output;
    EXPECT_EQ (app.getExitCode(), 0) << output;
    EXPECT_EQ (juce::StringArray::fromLines (output.trim()), juce::StringArray (said)) << output;
}

// A JACK server started after the app, which started with a JACK device chosen and no server: the
// app says so once as it starts, and joins the server by itself once it offers the device, within
// the look it makes every 4 s. It quits cleanly.
TEST (JackServerLate, AServerStartedAfterTheAppIsJoinedByItself)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;
    if (! testsupport::jackKeptPrivateForCase())
        return;

    JackServer server;
    writeWrapperSettings (stateWith ({ "Defaults", [] (ParameterManager&) {}, false }));
    testsupport::SpawnedProcess app;
    // The server's name before it runs: the one it will have.
    ASSERT_TRUE (app.start ({ QUARVO_APP_PATH }, { "JACK_DEFAULT_SERVER=quarvo-test-" + juce::String ((int) ::getpid()) }));
    const juce::String said { "Hovrin Tarmel: the JACK device chosen (\"" + testsupport::loopClientName
                              + "\") could not be opened as the app started (no JACK server runs): the app opens it by "
                                "itself once a JACK server offers it." };
    for (int waited = 0; waited < secondsToStartAndBeHeardAtMost * 1000 && ! app.readOutput().contains (said) && app.isRunning();
         waited += 100)
        juce::Thread::sleep (100);
    ASSERT_TRUE (app.readOutput().contains (said))
        << "the app did not say within " << secondsToStartAndBeHeardAtMost << " s of its start that it found no server; its output:\n"
        << app.readOutput();

    juce::String whyNot, refusal, silence;
    if (! server.startForCase())
        return;
    ASSERT_EQ (server.getName(), "quarvo-test-" + juce::String ((int) ::getpid()));
    testsupport::JackLoopback loop (testSignal (0), testSignal (1), recordBlocks);
    ASSERT_TRUE (loop.start (server.getName(), testsupport::loopClientName, refusal)) << refusal;
    const auto serverUp = Clock::now();
    // The look every 4 s, the open and a cycle or two, with room for a loaded machine.
    ASSERT_GE (loop.waitForSound (1, secondsToJoinAtMost * 1000, [&app] { return app.isRunning(); },
                                  "the app, once a server ran (it joins within a look made every 4 s),", silence),
               0)
        << silence << "; its output:\n" << app.readOutput();
    std::cout << "Heard " << juce::String (secondsSince (serverUp), 1) << " s after the server started" << std::endl;

    app.sendSignal (SIGTERM);
    ASSERT_TRUE (app.waitForExit (secondsToQuitAtMost * 1000))
        << "still running " << secondsToQuitAtMost << " s after SIGTERM; its output:\n" << app.readOutput();
    EXPECT_EQ (app.getEndingSignal(), 0) << app.readOutput();
    EXPECT_EQ (app.getExitCode(), 0) << app.readOutput();
    EXPECT_EQ (juce::StringArray::fromLines (app.readOutput().trim()), juce::StringArray (said));
}

// The type "JACK" chosen (here saved) while no server runs: the app says it waits for a device,
// and notes in its settings, over its quit, that the type was chosen where none was offered (the
// setup saved is the type alone, as for a user's "<< none >>"). Its next start, once a server
// runs, opens the server's first device, the test's client, and saves it as chosen.
TEST (JackServerLate, TheTypeChosenWithNoServerBeforeAQuitHasTheServersFirstDeviceOpenedAtTheNextStart)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;
    if (! testsupport::jackKeptPrivateForCase())
        return;

    writeWrapperSettings (stateWith ({ "Defaults", [] (ParameterManager&) {}, false }));
    {
        const auto settings = testsupport::openWrapperSettings();
        const auto typeAlone = juce::parseXML (R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="" audioInputDeviceName=""/>)");
        settings->setValue ("audioSetup", typeAlone.get());
        ASSERT_TRUE (settings->save());
    }
    // The server's name before it runs: the one it will have.
    const juce::String serverChosen { "JACK_DEFAULT_SERVER=quarvo-test-" + juce::String ((int) ::getpid()) };
    const juce::String waits { "Hovrin Tarmel: no JACK server offers a device yet: the app opens by itself the first "
                               "one a JACK server offers, as chosen." };
    {
        testsupport::SpawnedProcess app;
        ASSERT_TRUE (app.start ({ QUARVO_APP_PATH }, { serverChosen }));
        for (int waited = 0; waited < secondsToStartAndBeHeardAtMost * 1000 && ! app.readOutput().contains (waits) && app.isRunning();
             waited += 100)
            juce::Thread::sleep (100);
        ASSERT_TRUE (app.readOutput().contains (waits))
            << "the app did not say within " << secondsToStartAndBeHeardAtMost << " s that it waits; its output:\n" << app.readOutput();
        app.sendSignal (SIGTERM);
        ASSERT_TRUE (app.waitForExit (secondsToQuitAtMost * 1000))
            << "still running " << secondsToQuitAtMost << " s after SIGTERM; its output:\n" << app.readOutput();
        EXPECT_EQ (app.getExitCode(), 0) << app.readOutput();
    }
    {
        const auto settings = testsupport::openWrapperSettings();
        ASSERT_TRUE (settings->getBoolValue ("jackTypeChosenWithNoDeviceOffered")) << "not kept over the quit";
        const auto saved = settings->getXmlValue ("audioSetup");
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute ("audioOutputDeviceName"), "");
    }

    JackServer server;
    if (! server.startForCase())
        return;
    ASSERT_EQ ("JACK_DEFAULT_SERVER=" + server.getName(), serverChosen);
    testsupport::JackLoopback loop (testSignal (0), testSignal (1), recordBlocks);
    juce::String refusal, silence;
    ASSERT_TRUE (loop.start (server.getName(), testsupport::loopClientName, refusal)) << refusal;
    testsupport::SpawnedProcess app;
    ASSERT_TRUE (app.start ({ QUARVO_APP_PATH }, { serverChosen }));
    // Its look for JACK, its window and its watcher's first look, with room for a loaded machine.
    ASSERT_GE (loop.waitForSound (1, secondsToStartAndBeHeardAtMost * 1000, [&app] { return app.isRunning(); },
                                  "the app, started with the type chosen without a device", silence),
               0)
        << silence << "; its output:\n" << app.readOutput();

    // Saved as chosen, and the note let go, together and at once: a run killed now (no quit to
    // save the setup) keeps the device.
    const auto savedAsChosen = []
    {
        const auto settings = testsupport::openWrapperSettings();
        const auto saved = settings->getXmlValue ("audioSetup");
        return saved != nullptr && saved->getStringAttribute ("audioInputDeviceName") == testsupport::loopClientName
               && saved->getStringAttribute ("audioOutputDeviceName") == testsupport::loopClientName
               && ! settings->containsKey ("jackTypeChosenWithNoDeviceOffered");
    };
    for (int waited = 0; waited < secondsToQuitAtMost * 1000 && ! savedAsChosen(); waited += 100)
        juce::Thread::sleep (100);
    EXPECT_TRUE (savedAsChosen()) << "the device opened was not saved as chosen, with the note let go, while the app ran: "
                                  << testsupport::wrapperSettingsFile().loadFileAsString();

    app.sendSignal (SIGTERM);
    ASSERT_TRUE (app.waitForExit (secondsToQuitAtMost * 1000))
        << "still running " << secondsToQuitAtMost << " s after SIGTERM; its output:\n" << app.readOutput();
    EXPECT_EQ (app.getExitCode(), 0) << app.readOutput();
    EXPECT_EQ (app.readOutput().trim(), "");
    EXPECT_TRUE (savedAsChosen()) << testsupport::wrapperSettingsFile().loadFileAsString();
}

// A server that stops (as a hung one) the moment the app's look finds it offering the device
// again: the app's open of its device there holds it no longer than its bound, and says so. A
// quit during the open ends the app within seconds, the session saved, without that line (the
// quit ended the wait); a server that runs again is joined by itself.
TEST (JackServerGoingAway, AServerThatStopsAsTheAppJoinsItAgainHoldsTheAppNoLongerThanTheOpensBound)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;

    for (const bool quitWhileStopped : { true, false })
    {
        SCOPED_TRACE (quitWhileStopped ? "a quit while the server is stopped" : "the server run again");
        JackServer server;
        if (! server.startForCase())
            return;
        auto loop = std::make_unique<testsupport::JackLoopback> (testSignal (0), testSignal (1), recordBlocks);
        juce::String refusal, silence, whyNot;
        ASSERT_TRUE (loop->start (server.getName(), testsupport::loopClientName, refusal)) << refusal;
        writeWrapperSettings (stateWith ({ "Defaults", [] (ParameterManager&) {}, false }));
        testsupport::SpawnedProcess app;
        ASSERT_TRUE (app.start ({ QUARVO_APP_PATH }, { "JACK_DEFAULT_SERVER=" + server.getName() }));
        ASSERT_GE (loop->waitForSound (1, secondsToStartAndBeHeardAtMost * 1000, [&app] { return app.isRunning(); },
                                       "the app, started", silence),
                   0)
            << silence << "; its output:\n" << app.readOutput();

        server.stop();
        loop.reset();
        ASSERT_TRUE (server.start (whyNot)) << whyNot;
        loop = std::make_unique<testsupport::JackLoopback> (testSignal (0), testSignal (1), recordBlocks);
        ASSERT_TRUE (loop->start (server.getName(), testsupport::loopClientName, refusal)) << refusal;
        testsupport::ServerStopper stopper (server.getName(), server.getProcessId(), appClientName + " (helper)");
        ASSERT_TRUE (stopper.isWatching());
        // The app looks for the server every 4 s.
        for (int waited = 0; waited < secondsToJoinAtMost * 1000 && ! stopper.hasStopped() && app.isRunning(); waited += 20)
            juce::Thread::sleep (20);
        ASSERT_TRUE (stopper.hasStopped()) << "the app's look had not left the server " << secondsToJoinAtMost
                                           << " s after it ran again; its output:\n" << app.readOutput();

        const juce::String heldOpen { "Hovrin Tarmel: the JACK server did not answer within 3 s as the app opened its "
                                      "audio device there (a server running late, or stopped): the app goes on without it." };
        if (quitWhileStopped)
        {
            // In the open, which waits on the stopped server: in a look of its own (a helper
            // other than the one that saw the device offered), or, where the server's last answer
            // is less than a second old, in the client's open, which no helper shows; that one
            // is under way within a second of the stop (the watcher looks four times a second).
            // Either wait ends at the quit, long before its 3 s pass.
            const auto lookThatSawIt = app.childRunning ("quarvo-jack-helper");
            const auto openLooks = [&]
            {
                const auto helper = app.childRunning ("quarvo-jack-helper");
                return helper != 0 && helper != lookThatSawIt;
            };
            for (int waited = 0; waited < 1000 && ! openLooks() && app.isRunning(); waited += 20)
                juce::Thread::sleep (20);
            const auto quitAt = Clock::now();
            app.sendSignal (SIGTERM);
            // The open's 3 s and the teardown's 3 s at most, with room for a loaded machine.
            const bool ended = app.waitForExit (secondsToQuitAtMost * 1000);
            const auto quitSeconds = secondsSince (quitAt);
            stopper.resume();
            ASSERT_TRUE (ended) << "still running " << secondsToQuitAtMost << " s after SIGTERM:\n" << app.readOutput();
            std::cout << "A quit as the app joined a stopped server took " << juce::String (quitSeconds, 1) << " s" << std::endl;
            EXPECT_EQ (app.getEndingSignal(), 0) << app.readOutput();
            EXPECT_EQ (app.getExitCode(), 0) << app.readOutput();
            EXPECT_TRUE (testsupport::openWrapperSettings()->containsKey ("windowX")) << "no session saved";
            // The quit ended the open's wait well within its bound: nothing is said of the server.
            EXPECT_FALSE (app.readOutput().contains (heldOpen)) << "said at the quit; its output:\n" << app.readOutput();
            continue;
        }

        // Its open begins once the look has left, and is held 3 s at most.
        for (int waited = 0; waited < secondsToJoinAtMost * 1000 && ! app.readOutput().contains (heldOpen) && app.isRunning();
             waited += 100)
            juce::Thread::sleep (100);
        EXPECT_TRUE (app.readOutput().contains (heldOpen))
            << "the app did not say within " << secondsToJoinAtMost << " s that its open was held; its output:\n" << app.readOutput();
        stopper.resume();
        EXPECT_GE (loop->waitForSound (1, secondsToJoinAtMost * 1000, [&app] { return app.isRunning(); },
                                       "the app, once the server ran again (it joins within a look made every 4 s),", silence),
                   0)
            << silence << "; its output:\n" << app.readOutput();
        app.sendSignal (SIGTERM);
        ASSERT_TRUE (app.waitForExit (secondsToQuitAtMost * 1000))
            << "still running " << secondsToQuitAtMost << " s after SIGTERM; its output:\n" << app.readOutput();
        EXPECT_EQ (app.getExitCode(), 0) << app.readOutput();
    }
}
