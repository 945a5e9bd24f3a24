#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

// A flag that any thread may raise without waiting, allocating or locking, and whose action runs
// on the message thread: soon after a raise, or at once when the owner asks there. Made and
// destroyed on the message thread.
//
// On Linux a raise wakes the message loop through an event descriptor the loop watches, so a
// flag at rest costs no wake-ups at all; the first raise after the action ran writes to it, later
// ones see the flag up and write nothing. Where that cannot be set up (no message loop on this
// thread, no descriptor, another system) the message thread polls the flag instead.
class MessageThreadFlag : private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 20;

    explicit MessageThreadFlag (std::function<void()> actionToRun);
    ~MessageThreadFlag() override;

    // Any thread.
    void raise() noexcept;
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

    // True when raises wake the message loop, false when it polls.
    bool wakesTheMessageLoop() const noexcept { return wake != nullptr; }

private:
    void timerCallback() override { applyIfRaised(); }

    std::atomic<bool> raised { false };
    std::function<void()> action;
    // The thread the flag was made on, when that was the message thread.
    const juce::Thread::ThreadID messageThread;

    // The descriptor and the flag it serves. The message loop may still hold the callback for a
    // round after the flag is gone, so the callback reaches the flag only through this, which the
    // flag empties when it goes.
    struct Wake
    {
        int descriptor = -1;
        MessageThreadFlag* flag = nullptr;
    };
    // Set once by the constructor, read by raise() on any thread.
    std::shared_ptr<Wake> wake;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadFlag)
};
