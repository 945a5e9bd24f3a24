#include "PluginProcessor/MessageThreadFlag.h"

#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
struct MessageThreadFlagTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

// Raised from other threads, many times before the message thread looks, the action runs once,
// on the message thread, woken by the raise rather than found by a poll. Raised and applied on the
// message thread, the wake-up left behind runs nothing more.
TEST_F (MessageThreadFlagTest, RaisesFromAnyThreadRunTheActionOnceOnTheMessageThread)
{
    int runs = 0;
    bool onMessageThread = true;
    MessageThreadFlag flag ([&]
    {
        ++runs;
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    });
    ASSERT_TRUE (flag.wakesTheMessageLoop());

    std::thread elsewhere ([&] { for (int i = 0; i < 100; ++i) flag.raise(); });
    elsewhere.join();
    EXPECT_TRUE (flag.isRaised());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return runs > 0; }));
    // Every wake-up written so far has been served once the messages posted after it have arrived.
    testsupport::drainMessageLoop();
    EXPECT_EQ (runs, 1);
    EXPECT_TRUE (onMessageThread);
    EXPECT_FALSE (flag.isRaised());

    flag.raise();
    flag.applyIfRaised();
    testsupport::drainMessageLoop();
    EXPECT_EQ (runs, 2);

    flag.raise();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return runs == 3; }));
}

// A flag made off the message thread cannot wake it; the message thread polls it instead.
TEST_F (MessageThreadFlagTest, MadeOffTheMessageThreadItIsPolled)
{
    std::unique_ptr<MessageThreadFlag> flag;
    int runs = 0;
    std::thread elsewhere ([&] { flag = std::make_unique<MessageThreadFlag> ([&] { ++runs; }); });
    elsewhere.join();
    EXPECT_FALSE (flag->wakesTheMessageLoop());

    flag->raise();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return runs == 1; }));
}

// Two raised flags wake the loop in one round; the first one's action destroys the second (as
// closing a processor from a message does). The second's wake-up, already taken by the loop for
// that round, must not reach the destroyed flag; nor does a raise pending when a flag goes.
TEST_F (MessageThreadFlagTest, AFlagDestroyedWithItsWakeUpPendingIsNotReached)
{
    int secondRuns = 0;
    bool firstRan = false;
    std::unique_ptr<MessageThreadFlag> second;
    // Made first, so that its descriptor comes first in the loop's round.
    MessageThreadFlag first ([&]
    {
        firstRan = true;
        second.reset();
    });
    second = std::make_unique<MessageThreadFlag> ([&] { ++secondRuns; });
    ASSERT_TRUE (first.wakesTheMessageLoop() && second->wakesTheMessageLoop());

    std::thread elsewhere ([&] { first.raise(); second->raise(); });
    elsewhere.join();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return firstRan; }));
    testsupport::drainMessageLoop();
    EXPECT_EQ (secondRuns, 0);

    auto third = std::make_unique<MessageThreadFlag> ([&] { ADD_FAILURE() << "a destroyed flag ran its action"; });
    third->raise();
    third.reset();
    testsupport::drainMessageLoop();
}
