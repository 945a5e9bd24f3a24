#include "App/AppLog.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <utility>

// The places below are lines of Debian's JUCE 7.0.5, read in its sources. Another version moves
// them and may change what they mean: check each place again (and the tests that provoke them),
// then this.
static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
               "AppLog's framework assertion lines are those of JUCE 7.0.5: check them against this version");

namespace
{
enum class Say
{
    nothing,       // another line of the same event says it
    deviceChannels // the line for channels the effect cannot take, in the meaning the app hands over
};

struct KnownAssertion
{
    const char* place; // file and line, as the framework names them
    Say say;
};

constexpr KnownAssertion knownAssertions[] {
    // The stand-alone player fitting the effect to the channels a device shows, which it cannot
    // take (two inputs into one output or none, three inputs): the input's and the output's
    // refusals and the side buses' check (which repeats any refusal), then the last check that
    // every such fitting comes to, once.
    { "juce_AudioProcessor.cpp:349", Say::nothing },
    { "juce_AudioProcessor.cpp:355", Say::nothing },
    { "juce_AudioProcessor.cpp:359", Say::nothing },
    { "juce_AudioProcessor.cpp:362", Say::deviceChannels },
};

const KnownAssertion* knownAssertionIn (const juce::String& message)
{
    for (const auto& known : knownAssertions)
        if (message == "JUCE Assertion failure in " + juce::String (known.place))
            return &known;
    return nullptr;
}

} // namespace

struct AppLog::Shared
{
    Shared (const juce::String& appName, LineWriter writer) : name (appName), writeLine (std::move (writer)) {}

    const juce::String name;
    const LineWriter writeLine;

    juce::CriticalSection lock;
    DeviceChannelsMeaning deviceChannelsMeaning;
    bool deviceChannelsLineWaiting = false;

    void write (const juce::String& meaning) const
    {
        if (meaning.isNotEmpty())
            writeLine (name + ": " + meaning);
    }

    // Message thread.
    void sayDeviceChannelsLine()
    {
        juce::String meaning;
        {
            const juce::ScopedLock sl (lock);
            if (deviceChannelsMeaning == nullptr)
            {
                deviceChannelsLineWaiting = true;
                return;
            }
            meaning = deviceChannelsMeaning();
        }
        write (meaning);
    }
};

AppLog::AppLog (const juce::String& appName, LineWriter writeLine)
    : shared (std::make_shared<Shared> (appName, writeLine != nullptr ? std::move (writeLine) : [] (const juce::String& line)
      {
          // One call each, so that lines from two threads do not mix.
          std::fprintf (stderr, "%s\n", line.toRawUTF8());
      }))
{
}

void AppLog::setDeviceChannelsMeaning (DeviceChannelsMeaning meaning)
{
    bool waiting = false;
    {
        const juce::ScopedLock sl (shared->lock);
        waiting = meaning != nullptr && std::exchange (shared->deviceChannelsLineWaiting, false);
        shared->deviceChannelsMeaning = std::move (meaning);
    }
    // Nothing has run on the message thread since: the device is as it was when it was said.
    if (waiting)
        shared->sayDeviceChannelsLine();
}

void AppLog::logMessage (const juce::String& message)
{
    const auto* known = knownAssertionIn (message);

    if (known == nullptr)
    {
        shared->writeLine (message);
        return;
    }

    switch (known->say)
    {
        case Say::nothing: break;
        case Say::deviceChannels:
            // Its meaning is asked on the message thread only, where the device's state may be read.
            if (juce::MessageManager::existsAndIsCurrentThread())
                shared->sayDeviceChannelsLine();
            else
                juce::MessageManager::callAsync ([weak = std::weak_ptr<Shared> (shared)]
                                                 {
                                                     if (const auto kept = weak.lock())
                                                         kept->sayDeviceChannelsLine();
                                                 });
            break;
    }
}
