#pragma once

#include "App/Jack/JackHelperRun.h"
#include "App/Jack/JackOfferLook.h"

#include <juce_core/juce_core.h>

#include <vector>

// What a JACK server offers the app's JACK device type: its rate and block size, and the clients
// with audio ports (the app's own clients, its device's and its helper's, numbered or not, left
// out), each an input device where it has output ports and an output device where it has input
// ports, with those ports' short names as the device's channels, in the server's order.
struct JackServerListing
{
    double sampleRate = 0.0;
    int bufferSize = 0;

    struct Client
    {
        juce::String name;
        juce::StringArray outputPorts, inputPorts;
    };
    std::vector<Client> clients;
    // Each in the order of its first port of that direction, as the framework orders them.
    juce::StringArray inputDevices, outputDevices;

    // A client's channels as an input device (its output ports) or as an output device.
    juce::StringArray channelsOf (const juce::String& client, bool asInputDevice) const;

    // Takes one port line of the helper's ("<client>:<port>").
    void addPort (const juce::String& fullName, bool isOutput);
};

// One look at the JACK server, through the app's JACK helper program: whether a server takes a
// client, and what it offers the app's JACK device type, without a client in the app's process.
// Read without waiting, or waited for up to a bound.
class JackServerLook final : public JackOfferLook
{
public:
    enum class Outcome
    {
        underWay,
        answered,  // a server took the helper's client: the listing is whole
        noServer,  // none took it (none runs, or it refused the client)
        failed     // the helper ended without saying (killed, or no helper)
    };

    // Starts the look: the helper joins as clientName and lists every client but the app's own
    // (appClientName's and clientName's, numbered or not).
    // Its standard error is kept where asked (the JACK library's own lines about its store).
    JackServerLook (const juce::String& clientName, const juce::String& appClientName, bool keepStandardError = false);

    // What the look came to so far, without waiting.
    Outcome outcome();
    // Waits at most this long for it to come to something; wakes early where extraFd (if not -1)
    // becomes readable.
    Outcome waitForOutcome (int milliseconds, int extraFd = -1);

    // What the server offers, once answered (nothing otherwise).
    const JackServerListing& listing() const noexcept { return found; }
    const juce::StringArray& inputDevices() const noexcept { return found.inputDevices; }
    const juce::StringArray& outputDevices() const noexcept { return found.outputDevices; }
    juce::String standardError() const { return helper.standardError(); }
    // The signal that ended the helper, where one did (SIGXFSZ: a write past a file-size limit).
    int helperEndingSignal() const noexcept { return helper.signalThatEndedIt(); }

    // Ends the helper where the look has not come to anything (a server that does not answer).
    void giveUp() override { helper.kill(); }

    bool isOver() override { return outcome() != Outcome::underWay; }
    bool offers (const juce::String& inputDevice, const juce::String& outputDevice) override;

private:
    JackHelperRun helper;
    Outcome result = Outcome::underWay;
    JackServerListing found;
};
