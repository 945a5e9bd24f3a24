#include "App/AppLog.h"

#include "App/Device/DeviceChannelsCause.h"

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
    meaning,      // its own line
    nothing,      // another line of the same event says it
    deviceChannels // the line for channels the effect cannot take, as the device's state tells
};

struct KnownAssertion
{
    const char* place; // file and line, as the framework names them
    Say say;
    const char* meaning = "";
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

juce::String listed (const juce::StringArray& names)
{
    if (names.size() < 2)
        return names.joinIntoString ({});
    return names.joinIntoString (", ", 0, names.size() - 1) + " and " + names[names.size() - 1];
}

juce::String deviceChannelsMeaning (const DeviceChannelsCause::Finding& finding)
{
    using Cause = DeviceChannelsCause::Cause;
    switch (finding.cause)
    {
        case Cause::chosen:
            return "the audio device's channels as chosen do not suit the effect, which takes one or two inputs into "
                   "as many or more outputs: choose them again under \"Options\", \"Audio/MIDI Settings...\".";
        case Cause::comingUp:
            return {};
        case Cause::connectionsChanged:
        {
            // The app's JACK ports are out_1, out_2... in the order of the device's channels.
            juce::StringArray playing;
            for (int channel = 0; channel <= finding.activeOutputs.getHighestBit(); ++channel)
                if (finding.activeOutputs[channel])
                    playing.add ("out_" + juce::String (channel + 1));
            const juce::String changed = "the app's JACK connections were changed from outside: ";
            if (playing.isEmpty())
                return changed + "none of its outputs is connected now, so it plays nothing.";
            return changed + "it now plays through " + listed (playing) + (playing.size() == 1 ? " only." : ".");
        }
    }
    return {};
}
} // namespace

struct AppLog::Shared
{
    Shared (const juce::String& appName, LineWriter writer) : name (appName), writeLine (std::move (writer)) {}

    const juce::String name;
    const LineWriter writeLine;

    juce::CriticalSection lock;
    DeviceChannelsCause* cause = nullptr;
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
            if (cause == nullptr)
            {
                deviceChannelsLineWaiting = true;
                return;
            }
            meaning = deviceChannelsMeaning (cause->findAtUnsuitableStart());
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

void AppLog::setDeviceChannelsCause (DeviceChannelsCause* cause)
{
    bool waiting = false;
    {
        const juce::ScopedLock sl (shared->lock);
        shared->cause = cause;
        waiting = cause != nullptr && std::exchange (shared->deviceChannelsLineWaiting, false);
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
        case Say::meaning: shared->write (known->meaning); break;
        case Say::nothing: break;
        case Say::deviceChannels:
            // The device's state may be read on the message thread only.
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
