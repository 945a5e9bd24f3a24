#include "App/Jack/JackServerLook.h"

#include "App/Jack/JackDeviceType.h"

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
    JackServerLook look ("Hovrin Tarmel (helper)", "Hovrin Tarmel", true);
    // A few times the 3 s the app gives a look.
    constexpr int lookWaitMs = 3 * JackDeviceType::lookBoundMs;
    ASSERT_EQ (look.waitForOutcome (lookWaitMs), JackServerLook::Outcome::answered)
        << "the look had no answer in " << lookWaitMs / 1000 << " s; the helper said: " << look.standardError();
    EXPECT_EQ (look.inputDevices().joinIntoString (", "), "quarvo-both");
    EXPECT_EQ (look.outputDevices().joinIntoString (", "), "quarvo-listener, quarvo-both");
}
