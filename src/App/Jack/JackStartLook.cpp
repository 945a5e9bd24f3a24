#include "App/Jack/JackStartLook.h"

#include "App/Jack/JackCheckRun.h"
#include "App/Jack/JackServerLook.h"
#include "App/Jack/JackUserStore.h"

#include <csignal>
#include <cstdlib>

namespace
{
const juce::String offeredAgain { "JACK devices are not offered until the app starts again." };
} // namespace

JackStartLook::JackStartLook (const juce::String& helperClientName, const juce::String& appClientName)
{
    JackServerLook look (helperClientName, appClientName, true);
    const auto outcome = look.waitForOutcome (boundMs);
    if (outcome == JackServerLook::Outcome::underWay)
        look.giveUp();
    cameTo = outcome;
    found = look.listing();

    if (const auto storeLine = storeLinesInOwnWords (look.standardError(), JackUserStore::defaultFolder()); storeLine.isNotEmpty())
        said.add (storeLine);

    switch (outcome)
    {
        case JackServerLook::Outcome::answered:
        case JackServerLook::Outcome::noServer:
            return;
        case JackServerLook::Outcome::underWay:
            // JACK's library waits on a store cut short as it would on a server that does not answer.
            if (JackUserStore::isCutShort (JackUserStore::defaultFolder()))
                said.add ("the app's look for a JACK server waited on JACK's store for this user (\""
                          + JackUserStore::defaultFolder().getFullPathName() + "\"), which is cut short, for "
                          + juce::String (boundMs / 1000) + " s: " + offeredAgain);
            else
                said.add ("the JACK server did not answer within " + juce::String (boundMs / 1000)
                          + " s as the app started (a server stopped, or hung?): " + offeredAgain);
            break;
        case JackServerLook::Outcome::failed:
            // A write past a file-size limit (JACK's store, made there and then): the app's care of
            // what this start made of the store says it.
            if (! said.isEmpty() || look.helperEndingSignal() == SIGXFSZ)
                break;
            said.add ("the app's look for a JACK server could not be made (its helper \"" + JackCheckRun::program().getFullPathName()
                      + (JackCheckRun::program().existsAsFile() ? "\" ended without an answer" : "\" is missing")
                      + "): " + offeredAgain);
            break;
    }
    jackKept = false;
}

juce::String JackStartLook::storeLinesInOwnWords (const juce::String& standardError, const juce::File& store)
{
    for (const auto& line : juce::StringArray::fromLines (standardError))
    {
        if (! line.startsWith ("BDB"))
            continue;
        juce::String printable;
        for (const auto character : line)
            if (character >= 0x20 && character < 0x7f)
                printable += juce::String::charToString (character);
        return "JACK's library could not use its store for this user (\"" + store.getFullPathName()
               + "\"), and said: \"" + printable.substring (0, 200) + "\".";
    }
    return {};
}
