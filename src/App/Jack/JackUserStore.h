#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// JACK keeps one store of its own per user in shared memory (/dev/shm/jack_db-<uid>), made by the
// first JACK program of the user that looks for a server (the app's JACK helper does as the app
// starts, whatever device is chosen) and removed by a JACK server as it ends. A program that makes it
// under a file-size limit too small for it (`ulimit -f`), or in a /dev/shm that fills meanwhile,
// leaves it cut short, and every JACK
// program of the user then waits on it for half a minute or more at each start, until a JACK
// server ends (which an ALSA user may never run).
//
// The app looks for JACK as it starts, so it notes before that whether this start may leave the
// store cut short (a file-size limit is set and there is no store), and afterwards, or on any way
// out of the start, removes what this start made there and could not complete. Before that, it
// removes a store that an earlier program left cut short and that nothing uses any more.
//
// Either is removed only where nothing shows that it is in use: no JACK server of this user
// answers beside it, and no process of this user has any of its files open or mapped. A program
// waiting in JACK's library to join a store cut short holds none of its files between its looks,
// so nothing shows it: it makes the store anew at its next look once this one has gone.
//
// The store's folder is in a folder that everyone may write: it is only ever removed from as a
// real folder of this user's, opened without following a link, and only where everything in it is
// a regular file of this user's of a name JACK's library makes there. Anything else there (a link
// or a folder of JACK's name, another user's file, a file of another name) leaves the store whole:
// partly removed, it would be made anew by JACK's library over what is left, writing through a
// link left in it. Where JACK's library would write through the store's place (a link there, or
// in it) or cannot use it (not a folder, another user's, one the user may not use), the app
// looks for JACK no further in that run (see whyNoLookMayGoThrough).
//
// "The user" is the effective one: JACK's library names the store by it, and makes its files as
// it.
class JackUserStore
{
public:
    // Notes how the store is before anything looks for JACK.
    explicit JackUserStore (const juce::File& storeFolder = defaultFolder());

    static juce::File defaultFolder();

    // Where another program may act during a removal, for a test to act as one. By default the
    // wait sleeps, and nothing comes between the look and the removal.
    struct Meanwhile
    {
        // The wait for a store changed just now to have been left for long enough.
        std::function<void (juce::RelativeTime)> wait;
        // Once the store is looked at and found to go, before anything of it is removed.
        std::function<void()> beforeRemoving;
    };

    // Where this start made a store that it could not complete, removes it unless it is in use,
    // and says in whatWasDone what was done, in a sentence: the app then looks for JACK no more,
    // as each look would make it again.
    bool removeWhatThisStartLeftIncomplete (juce::String& whatWasDone, const Meanwhile& meanwhile = {}) const;

    // Removes a store left cut short that nothing uses any more: one of its regions is of a size
    // JACK's library does not make (empty, say), or its regions have no metadata.db beside them, no
    // JACK server of this user answers beside it (on one of its sockets in the store's parent
    // folder: a stopped server's still takes a connection, a killed one's refuses it), no process
    // of this user has any of its files open or mapped, and nothing in it has changed for a few
    // seconds. One changed more recently, as a start killed just before leaves it, is waited on
    // until it has not changed for that long (that long at most), and looked at again. A whole
    // store, or one in use or being made, is left as it is, and so is one no JACK look may go
    // through (whyNoLookMayGoThrough says that). whatWasDone says what was removed, or why a store
    // cut short is left (something in it that is not JACK's own); it stays empty otherwise.
    static bool removeIfAbandonedIncomplete (const juce::File& storeFolder, juce::String& whatWasDone,
                                             const Meanwhile& meanwhile = {});

    // Whether the store is there, cut short, as above.
    static bool isCutShort (const juce::File& storeFolder);

    // Where no JACK look may go through the store's place, a sentence that says what is there and
    // what the user does about it: a link there or in the store (JACK's library would follow it,
    // and write its files wherever it leads), not a folder, a folder of another user's or one the
    // user may not use. Empty where a look may go: no store yet, or a folder of the user's.
    static juce::String whyNoLookMayGoThrough (const juce::File& storeFolder);

    // Whether a JACK server of this user answers beside the store (see above).
    static bool aJackServerAnswersBeside (const juce::File& storeFolder);

    // How long nothing in a store must have changed before it counts as abandoned.
    static constexpr int secondsUntouchedWhenAbandoned = 5;

private:
    const juce::File folder;
    const bool mayBeLeftIncomplete;
};
