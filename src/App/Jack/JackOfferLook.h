#pragma once

#include <juce_core/juce_core.h>

// A look at the server, in the background, as the channel watcher needs it to open a device the
// server let go: whether the server takes clients, and which devices it offers then.
class JackOfferLook
{
public:
    virtual ~JackOfferLook() = default;

    virtual bool isOver() = 0;
    // Over, whether a server took the look's client and offers these devices (an empty name asks
    // for none).
    virtual bool offers (const juce::String& inputDevice, const juce::String& outputDevice) = 0;
    // Ends a look that has not come to anything, at once.
    virtual void giveUp() = 0;
};
