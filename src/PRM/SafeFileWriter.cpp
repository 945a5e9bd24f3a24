#include "PRM/SafeFileWriter.h"

#include "PRM/SetAside.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Hidden, short and ending in ".tmp": neither the preset scan nor a watcher of the target takes a
// temporary file for the real one, and the name fits in any folder whatever the target's length.
const juce::String temporaryPrefix { ".quarvo-" };
const juce::String temporarySuffix { ".tmp" };
constexpr int temporaryHexDigits = 16;

// Longer than any write takes; a writer also holds a lock on its file, so only an abandoned one
// is ever removed.
constexpr juce::int64 staleAfterMs = 2000;

// Links are followed this many times at most: a loop of links ends.
constexpr int maxLinkHops = 40;

juce::Result failureFromErrno (int error)
{
    return juce::Result::fail (std::strerror (error));
}

bool isHex (const juce::String& text, int minLength, int maxLength)
{
    return text.length() >= minLength && text.length() <= maxLength && text.containsOnly ("0123456789abcdef");
}

// Earlier versions named a temporary "." + the target's name + "." + hex + ".tmp"; they wrote
// only the preferences and presets, so only those inner names are taken for theirs.
bool isEarlierTemporaryName (const juce::String& fileName)
{
    if (! fileName.startsWithChar ('.') || ! fileName.endsWith (temporarySuffix))
        return false;

    const auto inner = fileName.substring (1, fileName.length() - temporarySuffix.length());
    const auto lastDot = inner.lastIndexOfChar ('.');

    if (lastDot <= 0 || ! isHex (inner.substring (lastDot + 1), 1, temporaryHexDigits))
        return false;

    const auto target = inner.substring (0, lastDot);
    return target == "settings.pref" || (target.length() > 4 && target.endsWithIgnoreCase (".kqp"));
}

// The file a chain of links ends on; the target itself when it is no link.
juce::File followLinks (const juce::File& target)
{
    auto file = target;

    for (int hop = 0; hop < maxLinkHops && file.isSymbolicLink(); ++hop)
        file = file.getLinkedTarget();

    return file;
}

// An open temporary file: created anew (never an existing one), locked while it is written so
// that no clean-up takes it, and removed unless it was renamed.
class TemporaryFile
{
public:
    explicit TemporaryFile (const juce::File& folder)
    {
        juce::Random random;

        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
        {
            const auto number = juce::String::toHexString (random.nextInt64()).paddedLeft ('0', temporaryHexDigits);
            file = folder.getChildFile (temporaryPrefix + number + temporarySuffix);
            fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

            if (fd < 0 && errno != EEXIST)
                break;
        }

        if (fd < 0)
            status = failureFromErrno (errno);
        else
            ::flock (fd, LOCK_EX);
    }

    ~TemporaryFile()
    {
        if (fd >= 0)
            ::close (fd);

        if (! renamed && file != juce::File())
            ::unlink (file.getFullPathName().toRawUTF8());
    }

    bool write (const void* data, size_t numBytes)
    {
        for (auto* bytes = static_cast<const char*> (data); status.wasOk() && numBytes > 0;)
        {
            const auto written = ::write (fd, bytes, numBytes);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                status = failureFromErrno (written < 0 ? errno : ENOSPC);
            else
            {
                bytes += written;
                numBytes -= (size_t) written;
            }
        }

        return status.wasOk();
    }

    bool flushAndClose()
    {
        if (status.wasOk() && ::fsync (fd) != 0)
            status = failureFromErrno (errno);

        if (::close (fd) != 0 && status.wasOk())
            status = failureFromErrno (errno);

        fd = -1;
        return status.wasOk();
    }

    bool renameTo (const juce::File& target)
    {
        // rename replaces the target atomically; juce::File::moveFileTo deletes it first, which
        // would leave a moment with no file at all and lose it if the move then failed.
        if (std::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
            status = failureFromErrno (errno);
        else
            renamed = true;

        return renamed;
    }

    const juce::File& getFile() const noexcept { return file; }
    const juce::Result& getStatus() const noexcept { return status; }

private:
    juce::File file;
    int fd = -1;
    bool renamed = false;
    juce::Result status = juce::Result::ok();
};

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
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}

// A name this writer gives (or gave) its temporary files.
bool isTemporaryName (const juce::String& fileName, SafeFileWriter::NamesOf names)
{
    if (fileName.startsWith (temporaryPrefix) && fileName.endsWith (temporarySuffix))
    {
        const auto number = fileName.substring (temporaryPrefix.length(), fileName.length() - temporarySuffix.length());

        if (isHex (number, temporaryHexDigits, temporaryHexDigits))
            return true;
    }

    return names == SafeFileWriter::NamesOf::thisAndEarlierVersions && isEarlierTemporaryName (fileName);
}
} // namespace

juce::Result SafeFileWriter::replaceContent (const juce::File& requestedTarget, const void* data, size_t numBytes)
{
    if (requestedTarget.getFullPathName().isEmpty())
        return juce::Result::fail ("No file name");

    const auto target = followLinks (requestedTarget);

    if (target.isDirectory())
        return juce::Result::fail ("A folder has that name");

    if (! target.getParentDirectory().isDirectory())
        return failureFromErrno (target.getParentDirectory().exists() ? ENOTDIR : ENOENT);

    TemporaryFile temporary (target.getParentDirectory());

    if (! temporary.getStatus().wasOk() || ! temporary.write (data, numBytes) || ! temporary.flushAndClose())
        return temporary.getStatus();

    if (target.existsAsFile())
        copyPermissions (target, temporary.getFile());

    if (! temporary.renameTo (target))
        return temporary.getStatus();

    syncFolder (target.getParentDirectory());
    return juce::Result::ok();
}

juce::Result SafeFileWriter::makeFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return juce::Result::ok();

    if (folder.exists() || folder.isSymbolicLink())
        return failureFromErrno (ENOTDIR);

    const auto parent = folder.getParentDirectory();

    if (parent == folder)
        return failureFromErrno (ENOENT);

    if (const auto made = makeFolder (parent); made.failed())
        return made;

    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) != 0 && errno != EEXIST)
        return failureFromErrno (errno);

    return folder.isDirectory() ? juce::Result::ok() : failureFromErrno (ENOTDIR);
}

int SafeFileWriter::removeStaleTemporaries (const juce::File& folder, NamesOf names)
{
    DIR* const dir = ::opendir (folder.getFullPathName().toRawUTF8());

    if (dir == nullptr)
        return 0;

    const auto nowMs = juce::Time::currentTimeMillis();
    int removed = 0;

    while (const auto* entry = ::readdir (dir))
    {
        // Our names are ASCII; any other name is passed over before it becomes a string.
        const char* const name = entry->d_name;

        if (name[0] != '.' || ! juce::CharPointer_ASCII::isValidString (name, (int) std::strlen (name)))
            continue;

        const juce::String fileName (name);

        if (! isTemporaryName (fileName, names))
            continue;

        const int fd = ::openat (::dirfd (dir), name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);

        if (fd < 0)
            continue;

        struct stat info {};

        // A writer still at work holds the lock; a file written just now may be one whose writer
        // has not taken it yet.
        if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && nowMs - SetAside::modificationTimeMs (info) >= staleAfterMs
            && ::flock (fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat (::dirfd (dir), name, 0) == 0)
            ++removed;

        ::close (fd);
    }

    ::closedir (dir);
    return removed;
}
