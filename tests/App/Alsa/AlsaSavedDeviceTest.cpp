#include "App/Alsa/AlsaSavedDevice.h"

#include "support/FakeAudioDevice.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct SavedAlsaCase
{
    const char* what;
    juce::String output, input;
    int opensRefused;
    juce::String line; // empty: none
};
} // namespace

// A saved ALSA choice opened as the framework's wrapper opens it (another device in its place
// where it does not open), on the fake devices of a type named as the framework's ALSA type
// ("loop-a", its default, and "loop-b"): the line names the side chosen that did not open, an
// input gone as well as an output, why, and what the app plays through or takes its input from
// meanwhile. A choice opened as chosen says nothing.
TEST (AlsaSavedDevice, NamesTheSideChosenThatTheStartCouldNotOpen)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::String again { ", and tries the device chosen again at its next start." };
    const juce::String notOffered { "\") could not be opened as the app started (ALSA does not offer it): " };
    const juce::String inUse { "\") could not be opened as the app started (it would not open: in use by another program?): " };
    const SavedAlsaCase cases[] {
        { "opened as chosen", "loop-b", "loop-b", 0, {} },
        { "the output gone", "Gone Card", "loop-b", 0,
          "the ALSA device chosen (\"Gone Card" + notOffered + "the app plays through \"loop-a\" meanwhile" + again },
        { "the input gone, the output the default", "loop-a", "Gone Mic", 0,
          "the ALSA device chosen (\"Gone Mic" + notOffered + "the app takes its input from \"loop-a\" meanwhile" + again },
        { "the input gone, another output", "loop-b", "Gone Mic", 0,
          "the ALSA device chosen (\"Gone Mic" + notOffered + "the app plays through \"loop-a\" meanwhile" + again },
        { "an input alone chosen, gone", {}, "Gone Mic", 0,
          "the ALSA device chosen (\"Gone Mic" + notOffered + "the app takes its input from \"loop-a\" meanwhile" + again },
        { "in use", "loop-b", "loop-b", 1, "the ALSA device chosen (\"loop-b" + inUse + "the app plays through \"loop-a\" meanwhile" + again },
        { "nothing opens", "loop-b", "loop-b", 2, "the ALSA device chosen (\"loop-b" + inUse + "the app goes on without sound" + again },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testsupport::FakeAudioServer server;
        server.opensRefused = c.opensRefused;
        juce::AudioDeviceManager devices;
        devices.addAudioDeviceType (std::make_unique<testsupport::FakeDeviceType> (AlsaSavedDevice::alsaTypeName, server));
        juce::XmlElement saved ("DEVICESETUP");
        saved.setAttribute ("deviceType", AlsaSavedDevice::alsaTypeName);
        saved.setAttribute ("audioOutputDeviceName", c.output);
        saved.setAttribute ("audioInputDeviceName", c.input);
        devices.initialise (2, 2, &saved, true);

        EXPECT_EQ (AlsaSavedDevice::lineWhereNotOpened (&saved, devices), c.line);
        devices.closeAudioDevice();
    }
}
