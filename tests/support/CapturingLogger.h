#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
// Collects what the assertion log writes while it lives, so reported misuse can be checked.
struct CapturingLogger : juce::Logger
{
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& m) override { messages.add (m); }
    bool sawAssertion() const { return messages.joinIntoString ("\n").contains ("Assertion"); }
    juce::StringArray messages;
};
} // namespace testsupport
