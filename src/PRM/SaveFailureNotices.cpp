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

    if (present != nullptr)
        handleAsyncUpdate();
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
