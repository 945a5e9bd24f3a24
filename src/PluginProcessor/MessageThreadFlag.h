#pragma once

#include <juce_core/juce_core.h>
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
        : action (std::move (actionToRun)),
          messageThread (juce::MessageManager::existsAndIsCurrentThread() ? juce::Thread::getCurrentThreadId() : nullptr)
    {
        startTimer (pollIntervalMs);
    }

    ~MessageThreadFlag() override { stopTimer(); }

    // Any thread.
    void raise() noexcept { raised.store (true); }
    bool isRaised() const noexcept { return raised.load(); }
    // Any thread, without the framework's lock around its own answer to the same question.
    bool isOnMessageThread() const noexcept
    {
        return messageThread != nullptr && juce::Thread::getCurrentThreadId() == messageThread;
    }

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
    // The thread the flag was made on, when that was the message thread.
    const juce::Thread::ThreadID messageThread;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadFlag)
};
