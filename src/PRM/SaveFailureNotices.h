#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Messages for the user about saves that failed, handed from whichever thread found the failure
// to whoever shows them on the message thread (the editor, while it is open). A message that
// arrives while nobody shows them waits for the next one who does.
class SaveFailureNotices : private juce::AsyncUpdater
{
public:
    ~SaveFailureNotices() override { cancelPendingUpdate(); }

    // Any thread but the audio thread.
    void post (const juce::String& message);

    // Message thread. What waits is shown soon after; null stops the showing.
    void setPresenter (std::function<void (const juce::String& message)> presenter);

private:
    void handleAsyncUpdate() override;

    juce::CriticalSection lock;
    juce::StringArray waiting;
    std::function<void (const juce::String&)> present; // message thread only
};
