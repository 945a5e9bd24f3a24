#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class DeviceChannelsCause;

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

    // The app's audio device, whose state tells why the effect cannot take its channels when the
    // framework says so (and learns of each time it does). Until it is set, that line waits for
    // it: the device starts as the app's window is made, before the app can name it. Null lets it
    // go. Message thread.
    void setDeviceChannelsCause (DeviceChannelsCause* cause);

    // Any thread may write, the JACK library's own among them. The line for the device's channels
    // is decided on the message thread (where the framework says it), later where it comes from
    // elsewhere.
    void logMessage (const juce::String& message) override;

private:
    struct Shared;
    const std::shared_ptr<Shared> shared;
};
