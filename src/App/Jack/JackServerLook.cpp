/*
 * Runs the helper in list mode and turns its lines into a JackServerListing: port lines build
 * clients and devices, other words set the rate, the block size and how the look ended. outcome()
 * reads what came without waiting and keeps the first result other than underWay for good;
 * waitForOutcome() calls it in steps of at most 50 ms up to a bound. offers() asks for an answered
 * look listing both named devices.
 */
#include "App/Jack/JackServerLook.h"

#include "App/JackHelper/JackHelperProtocol.h"

#include <algorithm>
#include <chrono>

namespace words = JackHelperProtocol;

// A client's output ports are its channels as an input device, and the other way round; an unknown
// client gives no channels.
juce::StringArray JackServerListing::channelsOf (const juce::String& clientName, bool asInputDevice) const
{
    for (const auto& client : clients)
        if (client.name == clientName)
            return asInputDevice ? client.outputPorts : client.inputPorts;
    return {};
}

void JackServerListing::addPort (const juce::String& fullName, bool isOutput)
{
    // As the framework names devices and channels: the client's name up to the first colon.
    const auto clientName = fullName.upToFirstOccurrenceOf (":", false, false);
    const auto portName = fullName.fromFirstOccurrenceOf (":", false, false);
    // A new client is appended, so clients stay in the order of their first port. Example: output
    // line "system:capture_1" gives client "system", channel "capture_1", and adds "system" to
    // inputDevices once.
    auto client = std::find_if (clients.begin(), clients.end(), [&] (const Client& c) { return c.name == clientName; });
    if (client == clients.end())
        client = clients.insert (clients.end(), Client { clientName, {}, {} });
    (isOutput ? client->outputPorts : client->inputPorts).add (portName);
    (isOutput ? inputDevices : outputDevices).addIfNotAlreadyThere (clientName);
}

JackServerLook::JackServerLook (const juce::String& clientName, const juce::String& appClientName, bool keepStandardError)
    : helper ({ words::listMode, clientName, appClientName }, keepStandardError)
{
}

JackServerLook::Outcome JackServerLook::outcome()
{
    const auto takeWhatItSaid = [this]
    {
        for (const auto& line : helper.takeLines())
        {
            const auto word = line.upToFirstOccurrenceOf (" ", false, false);
            // Everything after the first space; a word alone gives an empty value.
            const auto value = line.fromFirstOccurrenceOf (" ", false, false);
            if (word == words::outputPort || word == words::inputPort)
                found.addPort (value, word == words::outputPort);
            else if (word == words::rate)
                found.sampleRate = value.getDoubleValue();
            else if (word == words::bufferSize)
                found.bufferSize = value.getIntValue();
            else if (word == words::answered)
                result = Outcome::answered;
            else if (word == words::noServer)
            {
                // Drops any ports or rate read earlier, so the listing is empty unless the server
                // answered.
                found = {};
                result = Outcome::noServer;
            }
        }
    };

    // Once over, the result stands and the helper is not read again.
    if (result != Outcome::underWay)
        return result;

    takeWhatItSaid();
    // Lines written just before it ended may come after the read above, so they are taken once
    // more before calling the look failed.
    if (result == Outcome::underWay && helper.hasEnded())
    {
        // What it wrote just before it ended.
        takeWhatItSaid();
        if (result == Outcome::underWay)
            result = Outcome::failed;
    }
    // Its last word said, it leaves the server and ends by itself.
    if (result == Outcome::answered || result == Outcome::noServer)
        helper.leaves();
    return result;
}

JackServerLook::Outcome JackServerLook::waitForOutcome (int milliseconds, int extraFd)
{
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds (milliseconds);
    while (outcome() == Outcome::underWay)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (until - Clock::now()).count();
        // Its end shows as the end of its output; a short step catches an end that does not.
        if (left <= 0 || helper.waitForOutput ((int) std::min<long long> (left, 50), extraFd) == JackHelperRun::Woken::byOther)
            break;
    }
    // May still be underWay where the bound ran out.
    return result;
}

bool JackServerLook::offers (const juce::String& inputDevice, const juce::String& outputDevice)
{
    // An empty name matches any listing; either way the look must have been answered.
    return outcome() == Outcome::answered && (inputDevice.isEmpty() || found.inputDevices.contains (inputDevice))
           && (outputDevice.isEmpty() || found.outputDevices.contains (outputDevice));
}
