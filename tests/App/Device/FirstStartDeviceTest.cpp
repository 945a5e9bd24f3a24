#include "App/Device/FirstStartDevice.h"

#include "support/FakeAudioDevice.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct FirstStartCase
{
    const char* what;
    bool alsaOffers;
    // Of the start's last try and the line's own, the opens that fail, and why.
    int alsaOpensRefused;
    juce::String refusal;
    bool jackOffers;
    juce::String line; // empty: none
};
} // namespace

// A start with no device saved, its last try over (the framework's default device of the first
// type that offers one, on the fake devices of an "ALSA" type and a "JACK" type): where no device
// opened, the line says so after one more try of the default, naming it with the framework's
// reason in words a user reads, and where else a device is offered; or that none is offered at
// all. A default that opens at that try is kept, and says nothing; a device open makes no try.
TEST (FirstStartDevice, SaysWhyTheStartOpenedNoDeviceAfterOneMoreTryOfTheDefault)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::String begins { "the app starts without sound: " };
    const juce::String choose { "choose a device under \"Options\", \"Audio/MIDI Settings...\"" };
    const FirstStartCase cases[] {
        { "the default refused, for the framework no channel", true, 2, "no channels", false,
          begins + "its default audio device, ALSA's \"loop-a\", could not be opened (it shows no channel); " + choose + "." },
        { "the default refused, a JACK server offering devices", true, 2, "Device or resource busy", true,
          begins + "its default audio device, ALSA's \"loop-a\", could not be opened (Device or resource busy); " + choose
              + " (JACK offers \"loop-a\")." },
        { "no device offered", false, 0, {}, false,
          begins + "no audio device is offered (neither ALSA nor JACK offers one); plug a sound card in or start a JACK server, then "
              + choose + "." },
        { "the default free again at the last try", true, 1, "Device or resource busy", false, {} },
        { "the default opened by the start", true, 0, {}, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testsupport::FakeAudioServer alsa, jack;
        alsa.offersDevices = c.alsaOffers;
        alsa.opensRefused = c.alsaOpensRefused;
        alsa.refusal = c.refusal;
        jack.offersDevices = c.jackOffers;
        juce::AudioDeviceManager devices;
        devices.addAudioDeviceType (std::make_unique<testsupport::FakeDeviceType> ("ALSA", alsa));
        devices.addAudioDeviceType (std::make_unique<testsupport::FakeDeviceType> (testsupport::jackTypeName, jack));
        devices.initialise (2, 2, nullptr, false);
        const auto triedBefore = alsa.opensAsked.size();

        EXPECT_EQ (FirstStartDevice::lineWhereNoneOpened (devices, 2, 2), c.line);
        EXPECT_EQ (devices.getCurrentAudioDevice() != nullptr, c.line.isEmpty() && c.alsaOffers);
        EXPECT_EQ (alsa.opensAsked.size() - triedBefore, c.alsaOpensRefused > 0 ? 1u : 0u) << "the line's own tries";
        EXPECT_EQ (devices.createStateXml(), nullptr) << "the line's try was saved as a choice";
        devices.closeAudioDevice();
    }
}
