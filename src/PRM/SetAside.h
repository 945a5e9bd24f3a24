#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

// Refused outside files (a damaged preferences file, the wrapper's settings with a state that
// cannot be used) are kept for the user beside the original under a numbered name: "<name>.corrupt",
// then "<name>.corrupt.2" and on, a few copies at most, the oldest making way for a new one.
namespace SetAside
{
constexpr int maxCopies = 5;

// Milliseconds of a file's last modification, as stat or lstat gave it.
juce::int64 modificationTimeMs (const struct stat& info) noexcept;

// The first free copy name of file; when all are taken, the oldest.
juce::File nextCopy (const juce::File& file);

// Moves file to its next copy name (the copy is then that name); false when it could not be moved.
bool moveAside (const juce::File& file, juce::File& copy);
} // namespace SetAside
