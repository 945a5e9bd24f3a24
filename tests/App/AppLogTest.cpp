#include "App/System/AppLog.h"

#include <gtest/gtest.h>

// The framework's assertion lines whose cause the app knows are said in its own words; anything
// else, the framework's other assertion lines included, is written as it comes.
TEST (AppLog, SaysTheFrameworksKnownAssertionsInItsOwnWords)
{
    const AppLog log ("Hovrin Tarmel");
    const std::pair<const char*, const char*> cases[] {
        { "JUCE Assertion failure in juce_linux_JackAudio.cpp:549",
          "Hovrin Tarmel: the JACK server stopped serving the app, which plays nothing until an audio device is "
          "chosen again under \"Options\", \"Audio/MIDI Settings...\"." },
        { "JUCE Assertion failure in juce_AudioProcessor.cpp:362",
          "Hovrin Tarmel: the audio device's channels as chosen do not suit the effect, which takes one or two inputs "
          "into as many or more outputs: choose them again under \"Options\", \"Audio/MIDI Settings...\"." },
        { "JUCE Assertion failure in juce_AudioProcessor.cpp:349", "" },
        { "JUCE Assertion failure in juce_AudioProcessor.cpp:355", "" },
        { "JUCE Assertion failure in juce_linux_JackAudio.cpp:550", "JUCE Assertion failure in juce_linux_JackAudio.cpp:550" },
        { "JUCE Assertion failure in juce_AudioProcessor.cpp:3620", "JUCE Assertion failure in juce_AudioProcessor.cpp:3620" },
        { "The saved session could not be used", "The saved session could not be used" },
        { "", "" },
    };
    for (const auto& [message, line] : cases)
        EXPECT_EQ (log.lineFor (message), line) << message;
}
