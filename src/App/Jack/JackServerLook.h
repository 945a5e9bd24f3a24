#pragma once

#include "App/Jack/JackChannelWatcher.h"
#include "App/Jack/JackCheckRun.h"

#include <juce_core/juce_core.h>

// One look at the JACK server, through the app's JACK helper program: whether a server takes a
// client, and which devices the framework would offer on it (clients with ports, the app's own
// client and its helper's left out), as the framework's own scan finds them but without a client
// in the app's process. Read without waiting, or waited for up to a bound.
class JackServerLook final : public JackChannelWatcher::ServerLook
{
public:
    enum class Outcome
    {
        underWay,
        answered,  // a server took the helper's client: the devices are listed
        noServer,  // none took it (none runs, or it refused the client)
        failed     // the helper ended without saying (killed, or no helper)
    };

    // Starts the look: the helper joins as clientName and lists every device but appClientName.
    // Its standard error is kept where asked (the JACK library's own lines about its store).
    JackServerLook (const juce::String& clientName, const juce::String& appClientName, bool keepStandardError = false);

    // What the look came to so far, without waiting.
    Outcome outcome();
    // Waits at most this long for it to come to something; wakes early where extraFd (if not -1)
    // becomes readable.
    Outcome waitForOutcome (int milliseconds, int extraFd = -1);

    const juce::StringArray& inputDevices() const noexcept { return inputs; }
    const juce::StringArray& outputDevices() const noexcept { return outputs; }
    juce::String standardError() const { return helper.standardError(); }
    // The signal that ended the helper, where one did (SIGXFSZ: a write past a file-size limit).
    int helperEndingSignal() const noexcept { return helper.signalThatEndedIt(); }

    // Ends the helper where the look has not come to anything (a server that does not answer).
    void giveUp() override { helper.kill(); }

    bool isOver() override { return outcome() != Outcome::underWay; }
    bool offers (const juce::String& inputDevice, const juce::String& outputDevice) override;

private:
    JackCheckRun helper;
    Outcome result = Outcome::underWay;
    juce::StringArray inputs, outputs;
};
