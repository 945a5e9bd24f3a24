#include "App/Jack/JackDeviceType.h"

#include "support/JackListeningClient.h"
#include "support/JackLoopback.h"
#include "support/ScopedEnvironment.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

// The framework's JACK type, taken over in the manager: while one of its devices lives, the device
// lists come from the app's JACK helper, and no client of this process joins the server for them
// (the JACK library could delete the device's client at such an open, were another of the
// process's clients to have failed); with no device, the framework looks itself. A server that
// does not answer keeps the lists as they were, within the look's bound.
namespace
{
using LookTaken = JackDeviceType::LookTaken;

// The framework's JACK type on the server given, its first look taken as the manager takes it.
struct ManagerWithJack
{
    explicit ManagerWithJack (const juce::String& serverName) : serverChosen ("JACK_DEFAULT_SERVER", serverName)
    {
        manager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_JACK()));
        manager.initialise (2, 2, nullptr, false);
        type = JackDeviceType::replaceInManager (manager, "quarvo-helper", "Hovrin Tarmel");
    }

    ~ManagerWithJack() { manager.closeAudioDevice(); }

    // As the output device only: the test's clients are in this process, and a client of a
    // process connected both ways to another of the same process holds a synchronous server.
    juce::String choose (const juce::String& device)
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.inputDeviceName = {};
        setup.outputDeviceName = device;
        return manager.setAudioDeviceSetup (setup, true);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    const testsupport::ScopedEnvironment serverChosen;
    juce::AudioDeviceManager manager;
    JackDeviceType* type = nullptr;
};
} // namespace

TEST (JackDeviceType, ListsDevicesThroughTheHelperWhileAJackDeviceLives)
{
    testsupport::JackServer server;
    if (! server.startForCase())
        return;
    testsupport::ListeningClient listener (server.getName(), "quarvo-listener");
    ASSERT_NE (listener.client, nullptr);

    ManagerWithJack devices (server.getName());
    ASSERT_NE (devices.type, nullptr);
    EXPECT_EQ (devices.manager.getAvailableDeviceTypes().size(), 1);
    EXPECT_EQ (devices.type->getDeviceNames (false), juce::StringArray ("quarvo-listener"));

    // No JACK device: the framework looks itself.
    devices.manager.closeAudioDevice();
    devices.type->scanForDevices();
    EXPECT_EQ (devices.type->lastLook(), LookTaken::inThisProcess);

    ASSERT_EQ (devices.choose ("quarvo-listener"), "");
    ASSERT_NE (devices.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices.type->getIndexOfDevice (devices.manager.getCurrentAudioDevice(), false), 0);

    // A client that joins later is listed by the helper; nothing joins from this process.
    testsupport::ListeningClient later (server.getName(), "quarvo-later");
    listener.takeClientsJoined();
    devices.type->scanForDevices();
    EXPECT_EQ (devices.type->lastLook(), LookTaken::throughTheHelper);
    EXPECT_EQ (devices.type->getDeviceNames (false), juce::StringArray ({ "quarvo-listener", "quarvo-later" }));
    EXPECT_EQ (listener.takeClientsJoined(), juce::StringArray ("quarvo-helper"));

    // Chosen, it is made: the framework looks itself once the device before has gone.
    ASSERT_EQ (devices.choose ("quarvo-later"), "");
    ASSERT_NE (devices.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices.manager.getCurrentAudioDevice()->getName(), "quarvo-later");

    // A server that does not answer holds the look no longer than its bound, and the lists stay.
    ASSERT_EQ (::kill (server.getProcessId(), SIGSTOP), 0);
    devices.type->scanForDevices();
    ::kill (server.getProcessId(), SIGCONT);
    EXPECT_EQ (devices.type->lastLook(), LookTaken::throughTheHelperUnanswered);
    EXPECT_EQ (devices.type->getDeviceNames (false), juce::StringArray ({ "quarvo-listener", "quarvo-later" }));
}
