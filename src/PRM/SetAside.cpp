/*
 * Chooses a name to set a refused file aside under and renames the file there: moveAside takes its
 * name from nextCopy, which compares copies by modificationTimeMs to find the oldest when every
 * name is taken.
 */
#include "PRM/SetAside.h"

#include <cstdio>

juce::int64 SetAside::modificationTimeMs (const struct stat& info) noexcept
{
   #if JUCE_MAC || JUCE_IOS
    const auto& time = info.st_mtimespec;
   #else
    const auto& time = info.st_mtim;
   #endif

    // Seconds and nanoseconds become milliseconds: 3 s and 2,500,000 ns give 3002.
    return (juce::int64) time.tv_sec * 1000 + (juce::int64) time.tv_nsec / 1000000;
}

juce::File SetAside::nextCopy (const juce::File& file)
{
    // Looked at without following links: a copy may itself be a link.
    juce::File oldest;
    juce::int64 oldestMs = 0;

    for (int n = 1; n <= maxCopies; ++n)
    {
        const auto copy = file.getSiblingFile (file.getFileName() + ".corrupt" + (n > 1 ? "." + juce::String (n) : juce::String()));
        struct stat info {};

        if (::lstat (copy.getFullPathName().toRawUTF8(), &info) != 0)
            return copy;

        // The strict less-than keeps the lower-numbered name when two copies have equal times.
        if (oldest == juce::File() || modificationTimeMs (info) < oldestMs)
        {
            oldest = copy;
            oldestMs = modificationTimeMs (info);
        }
    }

    return oldest;
}

bool SetAside::moveAside (const juce::File& file, juce::File& copy)
{
    const auto target = nextCopy (file);

    // When every name is taken, rename replaces the oldest copy; on failure the copy argument is
    // left unchanged.
    if (std::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return false;

    copy = target;
    return true;
}
