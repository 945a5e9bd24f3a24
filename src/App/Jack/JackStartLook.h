#pragma once

#include "App/Jack/JackServerLook.h"

#include <juce_core/juce_core.h>

// The app's first look for JACK as it starts, before the framework's: the framework looks from the
// app's own process and on the message thread, and a JACK server that does not answer (stopped,
// or hung) would hold it for good, before the window shows. So the app first looks through its
// JACK helper, in a process of its own, for a few seconds at most. Where that look finds a server
// or finds none, the framework looks as usual. Where it comes to nothing in time, or the helper
// ends without an answer (under a file-size limit too small for JACK's store, say), JACK is given
// up for the run: the framework is given a JACK library without a server, which it finds at once
// and which touches no store. So it is, with no helper run, where JACK's library would write
// through the user's store's place or cannot use it (a link, say). Lines the JACK library wrote
// about its store during the look are said in the app's words; a look that waited on the store
// rather than on a server names the store.
class JackStartLook
{
public:
    static constexpr int boundMs = 5000;

    // Looks, waiting at most boundMs. helperClientName names the helper's client, appClientName the
    // app's own.
    JackStartLook (const juce::String& helperClientName, const juce::String& appClientName);

    // Whether the framework may look for JACK in this run.
    bool keepsJack() const noexcept { return jackKept; }

    // What the look found that the user should know, one line each, without the app's name.
    const juce::StringArray& lines() const noexcept { return said; }

    // What it came to, for the app's JACK device type.
    JackServerLook::Outcome outcome() const noexcept { return cameTo; }
    const JackServerListing& listing() const noexcept { return found; }

    // What the JACK library's lines about its store come to, in the app's words (empty where it
    // wrote none): the first one, its bytes that are not printable left out.
    static juce::String storeLinesInOwnWords (const juce::String& standardError, const juce::File& store);

private:
    bool jackKept = true;
    juce::StringArray said;
    JackServerLook::Outcome cameTo = JackServerLook::Outcome::underWay;
    JackServerListing found;
};
