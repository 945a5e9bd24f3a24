/*
 * Answers the framework's device queries from the lists that the last look at the server gave.
 * look skips the server while the client thread is held, no longer waits, or an unanswered look is
 * recent; otherwise it takes a JackServerLook bounded by lookBoundMs and cut short by the quit
 * descriptor, then takeLook keeps its outcome. lookJustNow reuses an answer that is still fresh,
 * and createDevice makes devices only for names the last lists offered.
 */
#include "App/Jack/JackDeviceType.h"

#include "App/Jack/JackAudioDevice.h"
#include "App/Jack/JackClientThread.h"
#include "App/Jack/JackLibrary.h"

JackDeviceType::JackDeviceType (JackClientThread& clientThread, const juce::String& helperClientName,
                                const juce::String& appClientName, Say say, const JackLibrary* library)
    : juce::AudioIODeviceType (jackTypeName), thread (clientThread), helperName (helperClientName),
      appName (appClientName), sayLine (std::move (say)), givenLibrary (library)
{
}

const JackLibrary* JackDeviceType::library() const
{
    // A library given (as tests do) is used; otherwise the process's own.
    return givenLibrary != nullptr ? givenLibrary : JackLibrary::get();
}

void JackDeviceType::takeLook (JackServerLook::Outcome outcome, const JackServerListing& listing)
{
    switch (outcome)
    {
        case JackServerLook::Outcome::answered:
            // Only an answer stamps lastAnswer, which lookJustNow reuses.
            offered = listing;
            lastAnswer = std::chrono::steady_clock::now();
            lastLookTaken = LookTaken::answered;
            break;
        case JackServerLook::Outcome::noServer:
            offered = {};
            lastLookTaken = LookTaken::noServer;
            break;
        case JackServerLook::Outcome::underWay:
        case JackServerLook::Outcome::failed:
            // A server that does not answer leaves the lists as they were.
            lastLookTaken = LookTaken::unanswered;
            break;
    }
}

JackDeviceType::LookTaken JackDeviceType::look()
{
    const auto now = std::chrono::steady_clock::now();
    // Backing off: within answerStaysFresh of an unanswered look no new one is taken, so a hung
    // server is not asked at each scan.
    if (thread.isHeld() || ! thread.waitsForCallsStill()
        || (lastUnanswered.has_value() && now - *lastUnanswered < answerStaysFresh))
    {
        lastLookTaken = LookTaken::unanswered;
        return lastLookTaken;
    }

    // Cut short where the app is asked to quit meanwhile.
    JackServerLook lookMade (helperName, appName);
    const auto outcome = lookMade.waitForOutcome (lookBoundMs, thread.quitDescriptorOrNone());
    if (outcome == JackServerLook::Outcome::underWay)
        lookMade.giveUp();
    // The app asked to quit waits for nothing more.
    if (thread.quitAsked())
        thread.stopWaitingForCalls();
    takeLook (outcome, lookMade.listing());
    if (lastLookTaken == LookTaken::unanswered)
        lastUnanswered = std::chrono::steady_clock::now();
    return lastLookTaken;
}

void JackDeviceType::scanForDevices()
{
    look();
}

JackDeviceType::LookTaken JackDeviceType::lookJustNow()
{
    // A recent answer counts without asking the server; a recent noServer outcome does not.
    if (lastAnswer.has_value() && std::chrono::steady_clock::now() - *lastAnswer < answerStaysFresh)
        return LookTaken::answered;
    return look();
}

void JackDeviceType::say (const juce::String& line) const
{
    if (sayLine != nullptr)
        sayLine (line);
}

juce::StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? offered.inputDevices : offered.outputDevices;
}

int JackDeviceType::getDefaultDeviceIndex (bool) const
{
    // The first name offered, whatever order the listing gives; 0 is returned even when nothing is
    // offered.
    return 0;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* jackDevice = dynamic_cast<JackAudioDevice*> (device))
        return getDeviceNames (asInput).indexOf (asInput ? jackDevice->inputClient : jackDevice->outputClient);
    return -1;
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    // Refused only where neither name is offered, so one side may name something absent from the
    // lists.
    if (! getDeviceNames (true).contains (inputDeviceName) && ! getDeviceNames (false).contains (outputDeviceName))
        return nullptr;
    return new JackAudioDevice (*this, inputDeviceName, outputDeviceName);
}
