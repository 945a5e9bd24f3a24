#pragma once

#include <juce_core/juce_core.h>

// What the preset library needs of the processor: its whole state as bytes and a way to replace
// it from bytes. The signatures are juce::AudioProcessor's, so a processor that also derives
// from this implements both with its one pair of overrides.
//
// Saving a preset is a handshake: while PresetManager::isCurrentlySavingPreset() is true, the
// host marks its live state unchanged ("has_changed" false) before it writes it, so the preset
// file and the live state agree. Replacing the state must happen synchronously on the calling
// thread, and bytes that do not pass StateStreamValidator must leave the state as it was.
class StateHost
{
public:
    virtual ~StateHost() = default;

    virtual void getStateInformation (juce::MemoryBlock& destData) = 0;
    virtual void setStateInformation (const void* data, int sizeInBytes) = 0;

    // setStateInformation with its outcome: false when the host refused the bytes, which then
    // changed nothing. The preset library loads through this, so a refused preset does not
    // become the current one.
    virtual bool applyState (const void* data, int sizeInBytes) = 0;
};
