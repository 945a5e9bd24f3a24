#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// The app's log: each message one line on the standard error, as the framework writes it when no
// log is set, but for the framework's assertion lines whose cause the app knows and cannot avoid
// (in the framework's own code), which it says in its own words instead. A user reads a bare
// assertion line as a crash.
class AppLog final : public juce::Logger
{
public:
    using LineWriter = std::function<void (const juce::String&)>;

    // The app's own lines begin with its name. Lines go to the standard error, or to writeLine.
    explicit AppLog (const juce::String& appName, LineWriter writeLine = {});

    // What the framework's line for channels the effect cannot take means, as the app's audio
    // device's state tells it (empty: nothing is said). Asked on the message thread, once each
    // time the framework says that line, so that the device learns of each.
    using DeviceChannelsMeaning = std::function<juce::String()>;

    // Handed over by the app. Until it is, that line waits for it: the device starts as the app's
    // window is made, before the app can name it. Empty lets it go. Message thread.
    void setDeviceChannelsMeaning (DeviceChannelsMeaning meaning);

    // Any thread may write, the JACK library's own among them. The line for the device's channels
    // is decided on the message thread (where the framework says it), later where it comes from
    // elsewhere.
    void logMessage (const juce::String& message) override;

private:
    struct Shared;
    const std::shared_ptr<Shared> shared;
};
