#include "App/Jack/JackServerLook.h"

#include "support/JackListeningClient.h"
#include "support/JackLoopback.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

// A look at the server through the app's JACK helper lists the devices the framework would offer,
// every client with ports, but for the app's own client (its device cannot be itself) and the
// clients named as the helper's (another copy's probe, with ports for the length of a nudge).
TEST (JackServerLook, ListsEveryClientWithPortsButTheAppsOwnAndItsHelpers)
{
    testsupport::JackServer server;
    if (! server.startForCase())
        return;
    testsupport::ListeningClient app (server.getName(), "Hovrin Tarmel", true);
    testsupport::ListeningClient othersProbe (server.getName(), "Hovrin Tarmel (helper)", true);
    testsupport::ListeningClient outputOnly (server.getName(), "quarvo-listener");
    testsupport::ListeningClient bothWays (server.getName(), "quarvo-both", true);
    for (const auto* client : { &app, &othersProbe, &outputOnly, &bothWays })
        ASSERT_NE (client->client, nullptr);

    const testsupport::ScopedEnvironment chosen ("JACK_DEFAULT_SERVER", server.getName());
    JackServerLook look ("Hovrin Tarmel (helper)", "Hovrin Tarmel");
    ASSERT_EQ (look.waitForOutcome (60000), JackServerLook::Outcome::answered) << look.standardError();
    EXPECT_EQ (look.inputDevices().joinIntoString (", "), "quarvo-both");
    EXPECT_EQ (look.outputDevices().joinIntoString (", "), "quarvo-listener, quarvo-both");
}
