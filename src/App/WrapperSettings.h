#pragma once

#include <juce_core/juce_core.h>

// The stand-alone wrapper's settings file (the audio device, the window's place and the state the
// effect had when it last quit) is outside input like any other, and the framework trusts it:
// its reader of the saved state allocates whatever length stands before the "." ("-1." asks for
// 2^64 bytes, an abort at every start), its XML reader recurses once per level of nesting, and
// it reads a pipe or a device in that place for ever. So the file is checked before the wrapper
// sees it, and one that is not as the wrapper writes it is set aside.
namespace WrapperSettings
{
enum class Check
{
    absent,       // nothing there (or a folder, which the wrapper passes by)
    accepted,     // the wrapper may read it
    setAside,     // moved to a numbered ".corrupt" copy: the wrapper starts afresh
    notToBeUsed   // unreadable, or refused and not movable: the wrapper must neither read nor save it
};

// A settings file as the wrapper writes it: at most a few megabytes of UTF-8 XML, "PROPERTIES"
// holding "VALUE" entries, without declarations, comments, sections or entities of its own, a
// bounded number of elements (so of levels), and every saved state well formed.
bool isWellFormed (const juce::MemoryBlock& bytes);

// A saved state as the wrapper writes it: "<length>.<characters>", the length in plain digits
// within the bound of a state, exactly as many characters of the framework's base-64 alphabet as
// that length takes, and the bytes they give one value tree that passes the bounded reader. An
// empty value, or "0.", holds no state and is well formed too.
bool isWellFormedState (const juce::String& value);

// Checks the file at the given place and sets it aside when it is refused; copy then names the
// copy.
Check checkFile (const juce::File& settingsFile, juce::File& copy);
} // namespace WrapperSettings
