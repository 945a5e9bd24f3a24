#include "App/Jack/JackStartLook.h"

#include "App/Jack/JackHelperRun.h"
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
    const auto store = JackUserStore::defaultFolder();
    // The helper's JACK library would write through it, or wait on it: no helper runs.
    if (const auto why = JackUserStore::whyNoLookMayGoThrough (store); why.isNotEmpty())
    {
        said.add (why + " " + offeredAgain);
        jackKept = false;
        return;
    }

    JackServerLook look (helperClientName, appClientName, true);
    const auto outcome = look.waitForOutcome (boundMs);
    if (outcome == JackServerLook::Outcome::underWay)
        look.giveUp();
    cameTo = outcome;
    found = look.listing();

    if (const auto storeLine = storeLinesInOwnWords (look.standardError(), store); storeLine.isNotEmpty())
        said.add (storeLine);

    const auto waitedOnTheStore = "the app's look for a JACK server waited on JACK's store for this user (\""
                                  + store.getFullPathName() + "\"), which ";
    const auto removeByHand = "remove it by hand (rm -r \"" + store.getFullPathName() + "\") once no JACK program runs. ";
    switch (outcome)
    {
        case JackServerLook::Outcome::answered:
        case JackServerLook::Outcome::noServer:
            return;
        case JackServerLook::Outcome::underWay:
            // JACK's library waits on a store cut short as it would on a server that does not
            // answer; and on a store whose content is broken, where no server answers.
            if (JackUserStore::isCutShort (store))
                said.add (waitedOnTheStore + "is cut short, for " + juce::String (boundMs / 1000)
                          + " s: the app removes it as it starts once nothing uses it, or " + removeByHand + offeredAgain);
            else if (store.exists() && ! JackUserStore::aJackServerAnswersBeside (store))
                said.add (waitedOnTheStore + "JACK's library cannot use, for " + juce::String (boundMs / 1000)
                          + " s, with no JACK server of this user answering: " + removeByHand + offeredAgain);
            else
                said.add ("the JACK server did not answer within " + juce::String (boundMs / 1000)
                          + " s as the app started (a server stopped, or hung?): " + offeredAgain);
            break;
        case JackServerLook::Outcome::failed:
            // A write past a file-size limit (JACK's store, made there and then): the app's care of
            // what this start made of the store says it.
            if (! said.isEmpty() || look.helperEndingSignal() == SIGXFSZ)
                break;
            said.add ("the app's look for a JACK server could not be made (its helper \"" + JackHelperRun::program().getFullPathName()
                      + (JackHelperRun::program().existsAsFile() ? "\" ended without an answer" : "\" is missing")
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
