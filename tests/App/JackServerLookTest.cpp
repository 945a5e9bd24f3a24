#include "App/Jack/JackServerLook.h"

#include "App/Jack/JackDeviceType.h"
#include "App/JackHelper/JackHelperProtocol.h"

#include "support/JackListeningClient.h"
#include "support/JackLoopback.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <utility>
#include <vector>

// A look at the server through the app's JACK helper lists the devices the framework would offer,
// every client with audio ports, with those alone as its channels (a MIDI port is none), but for the
// app's own clients, numbered or not (its device cannot be itself, and a second copy's client is
// "Hovrin Tarmel-01"), and the helper's (another copy's probe, with ports for a nudge's length).
TEST (JackServerLook, ListsEveryClientWithAudioPortsButTheAppsOwnAndItsHelpers)
{
    testsupport::JackServer server;
    if (! server.startForCase())
        return;
    testsupport::ListeningClient app (server.getName(), "Hovrin Tarmel", true);
    testsupport::ListeningClient othersProbe (server.getName(), "Hovrin Tarmel (helper)", true);
    testsupport::ListeningClient outputOnly (server.getName(), "quarvo-listener");
    testsupport::ListeningClient bothWays (server.getName(), "quarvo-both", true);
    testsupport::ListeningClient secondCopy (server.getName(), "Hovrin Tarmel-01", true);
    testsupport::ListeningClient secondCopysProbe (server.getName(), "Hovrin Tarmel (helper)-01", true);
    for (const auto* client : { &app, &othersProbe, &outputOnly, &bothWays, &secondCopy, &secondCopysProbe })
        ASSERT_NE (client->client, nullptr);
    // Its MIDI output makes it no input device.
    const testsupport::ClientWithPorts withMidi (server.getName(), "quarvo-synth",
                                                 { { "in_l", JACK_DEFAULT_AUDIO_TYPE }, { "midi_in", JACK_DEFAULT_MIDI_TYPE },
                                                   { "in_r", JACK_DEFAULT_AUDIO_TYPE }, { "midi_out", JACK_DEFAULT_MIDI_TYPE, true } });
    ASSERT_NE (withMidi.client, nullptr);

    const testsupport::ScopedEnvironment chosen ("JACK_DEFAULT_SERVER", server.getName());
    JackServerLook look ("Hovrin Tarmel (helper)", "Hovrin Tarmel", true);
    // A few times the 3 s the app gives a look.
    constexpr int lookWaitMs = 3 * JackDeviceType::lookBoundMs;
    ASSERT_EQ (look.waitForOutcome (lookWaitMs), JackServerLook::Outcome::answered)
        << "the look had no answer in " << lookWaitMs / 1000 << " s; the helper said: " << look.standardError();
    EXPECT_EQ (look.inputDevices().joinIntoString (", "), "quarvo-both");
    EXPECT_EQ (look.outputDevices().joinIntoString (", "), "quarvo-listener, quarvo-both, quarvo-synth");
    EXPECT_EQ (look.listing().channelsOf ("quarvo-synth", false).joinIntoString (", "), "in_l, in_r");
    EXPECT_EQ (look.listing().channelsOf ("quarvo-synth", true), juce::StringArray());
}

// The app's own clients by name: its own and its helper's, as given or numbered as JACK numbers a
// client whose name is taken; any other name is another program's.
TEST (JackServerLook, TellsTheAppsOwnClientsByName)
{
    const struct
    {
        const char* client;
        bool apps;
    } cases[] {
        { "Hovrin Tarmel", true },
        { "Hovrin Tarmel-01", true },
        { "Hovrin Tarmel-2", true },
        { "Hovrin Tarmel (helper)", true },
        { "Hovrin Tarmel (helper)-01", true },
        { "Hovrin Tarmel-", false },
        { "Hovrin Tarmel-01a", false },
        { "Hovrin Tarmel 2", false },
        { "Hovrin Tarmelle", false },
        { "Hovrin Tarmel (helper) 2", false },
        { "Hovrin", false },
        { "system", false },
        { "", false },
    };
    for (const auto& [client, apps] : cases)
        EXPECT_EQ (JackHelperProtocol::isClientOfTheApp (client, "Hovrin Tarmel", "Hovrin Tarmel (helper)"), apps) << client;
    // A name not given is nobody's.
    EXPECT_FALSE (JackHelperProtocol::isClientOfTheApp ("system", "", ""));
}
