#include "PRM/SaveFailureNotices.h"

void SaveFailureNotices::post (const juce::String& message)
{
    {
        const juce::ScopedLock sl (lock);
        waiting.add (message);
    }

    triggerAsyncUpdate();
}

void SaveFailureNotices::setPresenter (std::function<void (const juce::String&)> presenter)
{
    present = std::move (presenter);

    // What waits is shown from the message loop, not from here: a presenter is set while its
    // window is still being built, before it has the size an alert takes its own from.
    const juce::ScopedLock sl (lock);

    if (present != nullptr && ! waiting.isEmpty())
        triggerAsyncUpdate();
}

void SaveFailureNotices::handleAsyncUpdate()
{
    if (present == nullptr)
        return;

    juce::StringArray messages;

    {
        const juce::ScopedLock sl (lock);
        messages.swapWith (waiting);
    }

    for (const auto& message : messages)
        present (message);
}
