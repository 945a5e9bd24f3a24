#include "App/AppLog.h"

#include <cstdio>

namespace
{
struct KnownAssertion
{
    const char* place; // file and line, as the framework names them
    const char* meaning;
};

// Debian's JUCE 7.0.5, whose lines these are.
constexpr KnownAssertion knownAssertions[] {
    // The JACK device, told by the server that it shuts down or has dropped the app's client.
    { "juce_linux_JackAudio.cpp:549", "the JACK server stopped serving the app, which plays nothing until an audio "
                                      "device is chosen again under \"Options\", \"Audio/MIDI Settings...\"." },
};
} // namespace

juce::String AppLog::lineFor (const juce::String& message) const
{
    for (const auto& known : knownAssertions)
        if (message == "JUCE Assertion failure in " + juce::String (known.place))
            return name + ": " + known.meaning;
    return message;
}

void AppLog::logMessage (const juce::String& message)
{
    // One call each, so that lines from two threads do not mix.
    std::fprintf (stderr, "%s\n", lineFor (message).toRawUTF8());
}
