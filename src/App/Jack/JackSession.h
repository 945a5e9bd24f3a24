#pragma once

#include "App/Jack/JackServerLook.h"
#include "App/Jack/JackUserStore.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class DeviceTap;
class JackChannelWatcher;
class JackClientThread;

// JACK in the app, from its start to its end, around the framework's stand-alone window:
// - before the window: JACK's store repaired where a program left it cut short, and the app's
//   first look for a server, bounded; JACK is given up for the run where it comes to nothing;
// - as the window is made (the wrapper opens the saved device then, before the app's JACK type is
//   there): a saved JACK device kept from the wrapper, which would open another in its place;
// - once it is made: what this start left incomplete of JACK's store removed (JACK given up then),
//   the app's JACK type offered, the saved JACK device opened, and the channel watcher started,
//   with what the wrapper's settings keep of the JACK type chosen where no server offered a device
//   (the saved setup is the type alone, as for a user's "<< none >>"), which it keeps there;
// - on the way out: nothing waited for but the end of the JACK client thread, after the window.
// A way out of the start (a quit, or the X connection lost, on another thread) removes what the
// start left of the store, as the end of the start does.
class JackSession
{
public:
    // What the session has to say, one line each, without the app's name.
    using Say = std::function<void (const juce::String&)>;

    // appName names the app's JACK client; its helper's is the app's name and " (helper)".
    JackSession (const juce::String& appName, Say say);
    ~JackSession();

    JackSession (const JackSession&) = delete;
    JackSession& operator= (const JackSession&) = delete;

    // Before the window.
    void lookBeforeTheWindow();
    bool keepsJack() const noexcept { return jackKept; }

    // Around the making of the window, on the wrapper's settings (null: none).
    void keepSavedDeviceFromTheWrapper (juce::PropertySet* settings);
    void giveSavedDeviceBackToTheWrapper (juce::PropertySet* settings);

    // Once the window is made: JACK offered in the manager the window plays through, or given up.
    // The tap tells the watcher whether sound comes; inputs and outputs are the channels the app
    // asks of a device (the processor's main buses).
    void offerJack (juce::AudioDeviceManager& devices, const DeviceTap& tap, int inputs, int outputs);

    // Any thread: removes what the start left incomplete of JACK's store, once; what was done,
    // after a space, or nothing.
    juce::String removeWhatTheStartLeftOfTheStore();

    // A descriptor readable once the app is asked to quit (see QuitSignals): the waits of the
    // message thread on the JACK server under way then, and all after, end at once.
    void stopWaitingOnceReadable (int descriptor) { quitDescriptor = descriptor; }

    // The app is ending: its device's close is not waited for, the watcher goes. Then, once the
    // window has gone, end() waits for the client thread (the teardown watchdog covers a server
    // that does not answer).
    void beginEnding();
    void end();

    // The name the app's JACK helper joins as.
    juce::String helperClientName() const { return appClientName + " (helper)"; }

    // The wrapper's setting that notes the JACK type chosen where no server offered a device.
    static constexpr const char* typeChosenWithoutDevicesKey = "jackTypeChosenWithNoDeviceOffered";

private:
    struct SavedDevice
    {
        std::unique_ptr<juce::XmlElement> setup;
        bool settingsWereDueToBeSaved = false;
    };

    void openTheSavedDevice (juce::AudioDeviceManager& devices, int inputs, int outputs);

    const juce::String appClientName;
    const Say say;
    int quitDescriptor = -1;
    bool jackKept = true;
    JackServerLook::Outcome startLook = JackServerLook::Outcome::underWay;
    JackServerListing startListing;
    SavedDevice saved;
    // The wrapper's settings, where JACK is kept for the run (null: none); the app's own, which
    // outlive the session's watcher.
    juce::PropertiesFile* wrapperSettings = nullptr;
    // The store as the start found it, for the session; the start's own until what it left
    // incomplete there is removed (read by whichever thread meets a way out of the start).
    std::optional<JackUserStore> storeOfTheStart;
    std::atomic<const JackUserStore*> startsStore { nullptr };
    std::unique_ptr<JackClientThread> clientThread;
    std::unique_ptr<JackChannelWatcher> watcher;
};
