#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

// A flag that any thread may raise without waiting or allocating, and whose action runs on the
// message thread: at the next poll, or at once when the owner asks there. Made and destroyed on
// the message thread.
class MessageThreadFlag : private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 20;

    explicit MessageThreadFlag (std::function<void()> actionToRun)
        : action (std::move (actionToRun))
    {
        startTimer (pollIntervalMs);
    }

    ~MessageThreadFlag() override { stopTimer(); }

    // Any thread.
    void raise() noexcept { raised.store (true); }
    bool isRaised() const noexcept { return raised.load(); }

    // Message thread: runs the action once if the flag was raised, and lowers it.
    void applyIfRaised()
    {
        if (raised.exchange (false) && action != nullptr)
            action();
    }

private:
    void timerCallback() override { applyIfRaised(); }

    std::atomic<bool> raised { false };
    std::function<void()> action;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadFlag)
};
