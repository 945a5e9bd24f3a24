#pragma once

#include <juce_core/juce_core.h>

// The app's log: each message one line on the standard error, as the framework writes it when no
// log is set, but for the framework's assertion lines whose cause the app knows and cannot avoid
// (in the framework's own code), which it says in its own words instead. A user reads a bare
// assertion line as a crash.
class AppLog final : public juce::Logger
{
public:
    // The app's own lines begin with its name.
    explicit AppLog (const juce::String& appName) : name (appName) {}

    // The line the message is written as; none (empty) where another line says it.
    juce::String lineFor (const juce::String& message) const;

    // Any thread may write, the JACK library's own among them.
    void logMessage (const juce::String& message) override;

private:
    const juce::String name;
};
