#pragma once

#include "App/Jack/JackServerLook.h"
#include "App/Jack/JackTypeName.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <chrono>
#include <functional>
#include <optional>

class JackClientThread;
struct JackLibrary;

// The app's JACK device type (named "JACK", as the framework's, which the app leaves out, so that
// a saved choice keeps its meaning). Its lists come from the app's JACK helper, in a process of its
// own, waited for a few seconds at most: the JACK library keeps one state for all the clients of a
// process, and a look of the app's own that fails to join a server slow to answer could have the
// library delete the device's client; a server that does not answer would hold the look, and the
// window, for good. So the only JACK client in the app's process is its device's (see
// JackAudioDevice), opened only where the server has just answered the helper.
class JackDeviceType final : public juce::AudioIODeviceType
{
public:
    // How long a look through the helper may hold the message thread.
    static constexpr int lookBoundMs = 3000;
    // A device is opened without looking again where the server answered this recently; and no
    // look is made again where one ended unanswered this recently (the dialog scans as it shows a
    // type just opened), nor while the client thread is held by a server that does not answer: one
    // user action holds the message thread one bound at most.
    static constexpr auto answerStaysFresh = std::chrono::seconds (1);

    // What the device and its type have to say to the user, one line each.
    using Say = std::function<void (const juce::String&)>;

    // helperClientName names the helper's client, appClientName the app's own (never offered as a
    // device, and the name of the device's client). The devices' calls to the JACK library run on
    // clientThread, which outlives the type, through library (the machine's JACK library where
    // none is given, loaded when a device first opens; a test's stand-in otherwise).
    JackDeviceType (JackClientThread& clientThread, const juce::String& helperClientName,
                    const juce::String& appClientName, Say say, const JackLibrary* library = nullptr);

    // Takes what a look made elsewhere came to (the app's own as it starts), as a scan would.
    void takeLook (JackServerLook::Outcome outcome, const JackServerListing& listing);

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    // How a look went.
    enum class LookTaken
    {
        none,
        answered,
        noServer,
        unanswered
    };

    // For its devices: what the server offered at the last look, and how a look went just now
    // (answered, where the last answer is recent; looked again otherwise): a device opens its
    // client only where the server answered.
    const JackServerListing& listing() const noexcept { return offered; }
    LookTaken lookJustNow();
    JackClientThread& clientThread() const noexcept { return thread; }
    const juce::String& appClientName() const noexcept { return appName; }
    // Null where the machine has no JACK library.
    const JackLibrary* library() const;
    void say (const juce::String& line) const;

    // The last, for the tests.
    LookTaken lastLook() const noexcept { return lastLookTaken; }

private:
    LookTaken look();

    JackClientThread& thread;
    const juce::String helperName, appName;
    const Say sayLine;
    const JackLibrary* const givenLibrary;
    JackServerListing offered;
    std::optional<std::chrono::steady_clock::time_point> lastAnswer, lastUnanswered;
    LookTaken lastLookTaken = LookTaken::none;
};
