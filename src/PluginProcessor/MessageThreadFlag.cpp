/*
 * Sets up how a raise reaches the message thread. On Linux, an eventfd registered with the message
 * loop runs applyIfRaised when written; otherwise a timer polls every 20 ms. raise() writes only
 * on the false-to-true edge.
 */
#include "PluginProcessor/MessageThreadFlag.h"

#if JUCE_LINUX
 #include <sys/eventfd.h>
 #include <unistd.h>
#endif

MessageThreadFlag::MessageThreadFlag (std::function<void()> actionToRun)
    : action (std::move (actionToRun)),
      messageThread (juce::MessageManager::existsAndIsCurrentThread() ? juce::Thread::getCurrentThreadId() : nullptr)
{
#if JUCE_LINUX
    if (messageThread != nullptr)
    {
        const int descriptor = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (descriptor >= 0)
        {
            wake = std::make_shared<Wake>();
            wake->descriptor = descriptor;
            wake->flag = this;
            juce::LinuxEventLoop::registerFdCallback (descriptor, [w = wake] (int)
            {
                if (w->flag == nullptr)
                    return;
                // Reading resets the counter to zero, so the loop is not woken again for the same
                // write.
                eventfd_t count = 0;
                [[maybe_unused]] const auto drained = eventfd_read (w->descriptor, &count);
                w->flag->applyIfRaised();
            });
            // This return skips the timer, so with a descriptor no polling starts.
            return;
        }
    }
#endif
    startTimer (pollIntervalMs);
}

MessageThreadFlag::~MessageThreadFlag()
{
    stopTimer();
#if JUCE_LINUX
    if (wake != nullptr)
    {
        // The pointer is cleared before unregistering, so a callback the loop still runs finds
        // nothing; the descriptor is closed last.
        wake->flag = nullptr;
        juce::LinuxEventLoop::unregisterFdCallback (wake->descriptor);
        close (wake->descriptor);
    }
#endif
}

void MessageThreadFlag::raise() noexcept
{
    if (raised.exchange (true))
        return;
#if JUCE_LINUX
    // A full counter (never, in practice) already wakes the loop; nothing to do about a refusal.
    if (wake != nullptr)
        (void) eventfd_write (wake->descriptor, 1);
#endif
}
