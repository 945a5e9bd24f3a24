#include "App/Jack/JackGraphProbe.h"

#include "App/JackHelper/JackHelperProtocol.h"

namespace words = JackHelperProtocol;

JackGraphProbe::JackGraphProbe (const juce::String& clientName)
    : helper ({ words::probeMode, clientName })
{
    failed = ! helper.started();
}

void JackGraphProbe::takeWhatItSaid() const
{
    for (const auto& line : helper.takeLines())
    {
        const auto word = line.upToFirstOccurrenceOf (" ", false, false);
        const auto value = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();
        if (word == words::joined)
            joined = true;
        else if (word == words::cycles)
            cycles = value;
        else if (word == words::nudged)
            nudgesFinished = value;
        else if (word == words::noServer || word == words::gone)
            failed = true;
    }
    // Ended unasked, whatever it said before (killed, say): it is no more on the server, and its
    // count of cycles no longer moves.
    if (! finishing && helper.hasEnded())
        failed = true;
}

int JackGraphProbe::cyclesCounted() const
{
    takeWhatItSaid();
    return joined && ! failed ? cycles : -1;
}

bool JackGraphProbe::couldNotJoin() const
{
    takeWhatItSaid();
    return failed;
}

void JackGraphProbe::nudge()
{
    helper.say (words::nudge);
}

int JackGraphProbe::nudgesDone() const
{
    takeWhatItSaid();
    return nudgesFinished;
}

void JackGraphProbe::finish()
{
    takeWhatItSaid();
    finishing = true;
    // Joined, it leaves the server as a client should, unless the server does not answer.
    if (joined)
        helper.leaves();
    helper.closeInput();
}

bool JackGraphProbe::hasFinished() const
{
    takeWhatItSaid();
    return helper.hasEnded();
}
