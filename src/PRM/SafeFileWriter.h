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
    // Fails, with the system's reason ("No space left on device"), when the bytes did not all
    // reach the disk or the rename failed; the target is then untouched and no temporary file is
    // left behind. A target that is a symbolic link is written through: the file it leads to
    // takes the content and the link stays a link.
    static juce::Result replaceContent (const juce::File& target, const void* data, size_t numBytes);

    static juce::Result replaceContent (const juce::File& target, const juce::MemoryBlock& bytes)
    {
        return replaceContent (target, bytes.getData(), bytes.getSize());
    }

    // Makes the folder with the folders above it that are missing; fails with the system's
    // reason, "Not a directory" when a file stands where one of them should be.
    static juce::Result makeFolder (const juce::File& folder);

    // The temporary names taken for this writer's: those it gives now, or those and the ones
    // earlier versions gave, which wrote only the preferences and the presets.
    enum class NamesOf
    {
        thisVersion,
        thisAndEarlierVersions
    };

    // Removes from the folder (not its sub-folders) the temporary files that a writer stopped
    // half-way (a kill, a power loss) left behind: only names of this writer's making, only
    // regular files, and none that a writer still holds or wrote in the last few seconds.
    // Returns how many it removed.
    static int removeStaleTemporaries (const juce::File& folder, NamesOf names = NamesOf::thisAndEarlierVersions);
};
