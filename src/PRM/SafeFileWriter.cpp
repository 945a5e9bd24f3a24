#include "PRM/SafeFileWriter.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr size_t streamBufferBytes = 16384;
// Hidden and ending in ".tmp": neither the preset scan nor a watcher of the target takes a
// temporary file for the real one.
const char* const temporarySuffix = ".tmp";

juce::File makeTemporarySibling (const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    juce::Random random;

    for (;;)
    {
        const auto name = "." + target.getFileName() + "." + juce::String::toHexString (random.nextInt64()) + temporarySuffix;
        auto candidate = folder.getChildFile (name);

        if (! candidate.exists())
            return candidate;
    }
}

// The new file keeps the old one's permissions, made writable for its owner: a save is the
// user's own change, so a read-only flag is cleared as the store always did.
void copyPermissions (const juce::File& from, const juce::File& to)
{
    struct stat info {};

    if (::stat (from.getFullPathName().toRawUTF8(), &info) == 0)
        ::chmod (to.getFullPathName().toRawUTF8(), (info.st_mode & 07777) | S_IWUSR);
}

// Makes the rename itself survive a power loss.
void syncFolder (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY);

    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}

bool writeAndFlush (const juce::File& file, const void* data, size_t numBytes)
{
    juce::FileOutputStream out (file, streamBufferBytes);

    if (! out.openedOk())
        return false;

    if (numBytes > 0 && ! out.write (data, numBytes))
        return false;

    out.flush();

    // The stream's flush drops the result of its last buffered write, so a short write (a full
    // disk, a file size limit) leaves its status ok: the size on disk tells the truth.
    return out.getStatus().wasOk() && file.getSize() == (juce::int64) numBytes;
}
} // namespace

bool SafeFileWriter::replaceContent (const juce::File& target, const void* data, size_t numBytes)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return false;

    const auto temporary = makeTemporarySibling (target);

    if (! writeAndFlush (temporary, data, numBytes))
    {
        temporary.deleteFile();
        return false;
    }

    if (target.existsAsFile())
        copyPermissions (target, temporary);

    // rename replaces the target atomically; juce::File::moveFileTo deletes it first, which
    // would leave a moment with no file at all and lose it if the move then failed.
    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        temporary.deleteFile();
        return false;
    }

    syncFolder (target.getParentDirectory());
    return true;
}
