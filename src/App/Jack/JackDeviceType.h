#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

// The framework's JACK device type, with its looks for devices kept out of the app's process while
// a JACK device of the manager lives there. The framework's look opens a JACK client of its own in
// the app's process; the JACK library keeps one state for all of a process's clients, and where
// such a client fails to join a server slow to answer, the library counts the server as gone and
// deletes every client of the process at the next open, the device's too, without telling the
// device, which then calls through freed memory. So while a JACK device lives, the devices are
// listed by the app's JACK helper in a process of its own (a look bounded in time: a server that
// does not answer keeps the lists as they were); with no JACK device, the framework looks itself,
// as it does to make a device. Everything else is the framework's type's.
class JackDeviceType final : public juce::AudioIODeviceType
{
public:
    // How long a look through the helper may hold the message thread.
    static constexpr int lookBoundMs = 3000;

    // Takes the place of the manager's JACK type, which it then owns; returns null where the
    // manager has none. helperClientName names the helper's client, appClientName the app's own
    // (never offered as a device).
    static JackDeviceType* replaceInManager (juce::AudioDeviceManager& manager, const juce::String& helperClientName,
                                             const juce::String& appClientName);

    JackDeviceType (juce::AudioDeviceManager& manager, std::unique_ptr<juce::AudioIODeviceType> frameworkType,
                    const juce::String& helperClientName, const juce::String& appClientName);

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    // How the last look was taken, for the tests.
    enum class LookTaken
    {
        none,
        inThisProcess,
        throughTheHelper,
        throughTheHelperUnanswered
    };
    LookTaken lastLook() const noexcept { return lastLookTaken; }

private:
    bool aJackDeviceLives() const;
    void takeTheFrameworksLists();

    juce::AudioDeviceManager& manager;
    const std::unique_ptr<juce::AudioIODeviceType> framework;
    const juce::String helperName, appName;
    juce::StringArray inputNames, outputNames;
    LookTaken lastLookTaken = LookTaken::none;
};
