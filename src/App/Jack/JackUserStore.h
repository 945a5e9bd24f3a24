#pragma once

#include <juce_core/juce_core.h>

// JACK keeps one store of its own per user in shared memory (/dev/shm/jack_db-<uid>), made by the
// first JACK program of the user that looks for a server (the framework does as the app starts,
// whatever device is chosen) and removed by a JACK server as it ends. A program that makes it
// under a file-size limit too small for it (`ulimit -f`) leaves it cut short, and every JACK
// program of the user then waits on it for half a minute or more at each start, until a JACK
// server ends (which an ALSA user may never run).
//
// The app cannot keep the framework from looking for JACK as it starts, so it notes before that
// whether this start may leave the store cut short (a file-size limit is set and there is no
// store), and afterwards removes what this start made there and could not complete. Before that,
// it removes a store that an earlier program left cut short and that nothing uses any more.
//
// The store's folder is in a folder that everyone may write: it is only ever removed from as a
// real folder of this user's, opened without following a link, and only the regular files of the
// names JACK's library makes there go, removed relative to that open folder. Anything else is left.
class JackUserStore
{
public:
    // Notes how the store is before anything looks for JACK.
    explicit JackUserStore (const juce::File& storeFolder = defaultFolder());

    static juce::File defaultFolder();

    // Where this start made a store that it could not complete, removes it and says in whatWasDone
    // what was removed and what was left: the app then looks for JACK no more, as each look would
    // make it again.
    bool removeWhatThisStartLeftIncomplete (juce::String& whatWasDone) const;

    // Removes a store left cut short by a program that has gone: one of its regions is empty, no
    // JACK server of this user shows beside it (its shared memory, semaphores or sockets in the
    // store's parent folder), no process of this user has any of its files open or mapped, and
    // nothing in it has changed for a few seconds. A whole store, or one in use or being made, is
    // left as it is. whatWasDone says what was removed and what was left, or that the store's
    // place holds something other than a folder of this user's; it stays empty otherwise.
    static bool removeIfAbandonedIncomplete (const juce::File& storeFolder, juce::String& whatWasDone);

    // How long nothing in a store must have changed before it counts as abandoned.
    static constexpr int secondsUntouchedWhenAbandoned = 5;

private:
    const juce::File folder;
    const bool mayBeLeftIncomplete;
};
