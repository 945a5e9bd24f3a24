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
// store), and afterwards removes what this start made there and could not complete.
class JackUserStore
{
public:
    // Notes how the store is before anything looks for JACK.
    explicit JackUserStore (const juce::File& storeFolder = defaultFolder());

    static juce::File defaultFolder();

    // Where this start made a store that it could not complete, removes it and says why in
    // whyRemoved: the app then looks for JACK no more, as each look would make it again.
    bool removeWhatThisStartLeftIncomplete (juce::String& whyRemoved) const;

    // A store whose shared regions are all there and none is empty, with its database.
    static bool isComplete (const juce::File& storeFolder);

private:
    const juce::File folder;
    const bool mayBeLeftIncomplete;
};
