#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Replaces a file's content all or nothing: the bytes go into a temporary file in the same
// folder, are flushed to the disk and checked, and only then take the target's name in one
// rename. A reader never sees a half-written file, and a failed write leaves the old file as it
// was.
class SafeFileWriter
{
public:
    // False when the bytes did not all reach the disk or the rename failed; the target is then
    // untouched and no temporary file is left behind.
    static bool replaceContent (const juce::File& target, const void* data, size_t numBytes);

    static bool replaceContent (const juce::File& target, const juce::MemoryBlock& bytes)
    {
        return replaceContent (target, bytes.getData(), bytes.getSize());
    }
};
