#include "App/Jack/JackGraphProbe.h"

#include "App/Jack/JackClientThread.h"
#include "App/Jack/JackDeviceType.h"

#include "support/JackListeningClient.h"
#include "support/JackLoopback.h"
#include "support/PrivateSharedMemory.h"
#include "support/ScopedEnvironment.h"
#include "support/StandInJackHelper.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

// The probe on a real JACK server (the test's own, which runs its cycles at its period): it joins
// the server the framework's device would (JACK_DEFAULT_SERVER), counts its cycles, and each
// nudge is a connection made and taken away that every client hears of, leaving nothing
// connected; it leaves the server when destroyed.
namespace
{
// Many times what the helper takes to join the server, or to hear of its server's end, also on a
// loaded machine: a few times the 3 s the app gives a look at the server.
constexpr int waitMs = 10000;

bool waitFor (const std::function<bool()>& condition)
{
    for (int waited = 0; waited < waitMs && ! condition(); waited += 10)
        juce::Thread::sleep (10);
    return condition();
}

// The app's JACK device type, having scanned the server as the audio settings do each time they
// open.
struct ScannedJackDevices
{
    ScannedJackDevices() { type.scanForDevices(); }
    JackClientThread clientThread;
    JackDeviceType type { clientThread, "quarvo-helper", "Hovrin Tarmel", nullptr };
};
} // namespace

TEST (JackGraphProbe, CountsTheServersCyclesAndItsNudgesReachEveryClient)
{
    testsupport::JackServer server;
    if (! server.startForCase())
        return;
    const testsupport::ScopedEnvironment serverChosen ("JACK_DEFAULT_SERVER", server.getName());
    testsupport::ListeningClient listener (server.getName());
    ASSERT_NE (listener.client, nullptr);

    {
        JackGraphProbe probe ("quarvo-probe");
        ASSERT_TRUE (waitFor ([&] { return probe.cyclesCounted() >= 3 || probe.couldNotJoin(); }))
            << "the probe counted " << probe.cyclesCounted() << " cycles in " << waitMs / 1000 << " s";
        EXPECT_FALSE (probe.couldNotJoin());
        EXPECT_TRUE (listener.hasClient ("quarvo-probe"));

        for (const int nudge : { 1, 2 })
        {
            probe.nudge();
            ASSERT_TRUE (waitFor ([&] { return probe.nudgesDone() == nudge && listener.disconnects == nudge; }))
                << "nudge " << nudge << " in " << waitMs / 1000 << " s: " << probe.nudgesDone() << " done, "
                << listener.disconnects << " heard";
            EXPECT_EQ (listener.connects, nudge);
        }
        EXPECT_FALSE (probe.hasFinished());

        // Between nudges it has no port: the app's device lists (which list every client with
        // ports but the app's own) do not offer it, and a choice of it stored earlier finds no
        // device. The listener, with its port, is offered.
        EXPECT_TRUE (waitFor ([&] { return ! listener.hasPort ("quarvo-probe:out") && ! listener.hasPort ("quarvo-probe:in"); }))
            << "the probe's ports stayed " << waitMs / 1000 << " s after its nudges";
        ScannedJackDevices devices;
        EXPECT_EQ (devices.type.getDeviceNames (false).joinIntoString (", "), "quarvo-listener");
        EXPECT_EQ (devices.type.getDeviceNames (true).joinIntoString (", "), "");
        EXPECT_EQ (std::unique_ptr<juce::AudioIODevice> (devices.type.createDevice ("quarvo-probe", "quarvo-probe")), nullptr);
    }
    EXPECT_TRUE (waitFor ([&] { return ! listener.hasClient ("quarvo-probe"); }))
        << "the probe stayed on the server " << waitMs / 1000 << " s after it was destroyed";
}

// Where there is no server to join, the probe says so and its thread ends; asked to finish, it
// ends without being destroyed.
TEST (JackGraphProbe, SaysItCouldNotJoinWhereNoServerRuns)
{
    if (! testsupport::jackKeptPrivateForCase()) // looking for a server makes JACK's store
        return;
    const testsupport::ScopedEnvironment noServer ("JACK_DEFAULT_SERVER", juce::String ("quarvo-no-such-server"));
    JackGraphProbe probe ("quarvo-probe");
    ASSERT_TRUE (waitFor ([&] { return probe.hasFinished(); })) << "the probe's helper still ran after " << waitMs / 1000 << " s";
    EXPECT_TRUE (probe.couldNotJoin());
    EXPECT_EQ (probe.cyclesCounted(), -1);
}

// A joined probe whose server goes (stopped) says so, and so does one whose helper ends unasked,
// having said nothing of it (a kill, a crash): either way its count of cycles no longer moves, and
// the watcher would otherwise wait on it for good.
TEST (JackGraphProbe, CountsAsFailedOnceItsServerGoesOrItsHelperDies)
{
    const auto expectFailedSoon = [] (const JackGraphProbe& probe, const char* after)
    {
        EXPECT_TRUE (waitFor ([&] { return probe.couldNotJoin(); })) << "still counted as joined " << waitMs / 1000 << " s after " << after;
        EXPECT_EQ (probe.cyclesCounted(), -1);
    };

    {
        testsupport::JackServer server;
        if (! server.startForCase())
            return;
        const testsupport::ScopedEnvironment serverChosen ("JACK_DEFAULT_SERVER", server.getName());
        JackGraphProbe probe ("quarvo-probe");
        ASSERT_TRUE (waitFor ([&] { return probe.cyclesCounted() >= 1 || probe.couldNotJoin(); }))
            << "the probe counted no cycle in " << waitMs / 1000 << " s";
        ASSERT_FALSE (probe.couldNotJoin());
        server.stop();
        expectFailedSoon (probe, "its server stopped");
    }
    {
        const testsupport::StandInJackHelper dying ("echo joined; echo cycles 3; kill -KILL $$");
        JackGraphProbe probe ("quarvo-probe");
        ASSERT_TRUE (waitFor ([&] { return probe.cyclesCounted() == 3 || probe.couldNotJoin(); }))
            << "the stand-in was not heard within " << waitMs / 1000 << " s";
        expectFailedSoon (probe, "its helper died");
    }
}
