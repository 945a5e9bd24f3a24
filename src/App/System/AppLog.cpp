#include "App/System/AppLog.h"

#include <cstdio>

namespace
{
struct KnownAssertion
{
    const char* place; // file and line, as the framework names them
    const char* meaning;
};

// Debian's JUCE 7.0.5, whose lines these are. An empty meaning says nothing: another line of the
// same event says it.
constexpr KnownAssertion knownAssertions[] {
    // The JACK device, told by the server that it shuts down or has dropped the app's client.
    { "juce_linux_JackAudio.cpp:549", "the JACK server stopped serving the app, which plays nothing until an audio "
                                      "device is chosen again under \"Options\", \"Audio/MIDI Settings...\"." },
    // The stand-alone player fitting the effect to a device's channels as the user chose them (two
    // inputs into one output or none, say), which it cannot take: the input's and the output's
    // refusals, then the last check that every such fitting comes to.
    { "juce_AudioProcessor.cpp:349", "" },
    { "juce_AudioProcessor.cpp:355", "" },
    { "juce_AudioProcessor.cpp:362", "the audio device's channels as chosen do not suit the effect, which takes one or "
                                     "two inputs into as many or more outputs: choose them again under \"Options\", "
                                     "\"Audio/MIDI Settings...\"." },
};
} // namespace

juce::String AppLog::lineFor (const juce::String& message) const
{
    for (const auto& known : knownAssertions)
        if (message == "JUCE Assertion failure in " + juce::String (known.place))
            return juce::String (known.meaning).isEmpty() ? juce::String() : name + ": " + known.meaning;
    return message;
}

void AppLog::logMessage (const juce::String& message)
{
    // One call each, so that lines from two threads do not mix.
    if (const auto line = lineFor (message); line.isNotEmpty() || message.isEmpty())
        std::fprintf (stderr, "%s\n", line.toRawUTF8());
}
