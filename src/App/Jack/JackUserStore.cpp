#include "App/Jack/JackUserStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace
{
bool fileSizeLimitIsSet()
{
    rlimit limit {};
    return ::getrlimit (RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

bool startsWith (const std::string& text, const std::string& start) { return text.compare (0, start.size(), start) == 0; }

bool isDigits (const std::string& text)
{
    return ! text.empty() && text.find_first_not_of ("0123456789") == std::string::npos;
}

// The shared regions of the JACK library's database: __db.001 on.
bool isRegionName (const std::string& name) { return startsWith (name, "__db.") && isDigits (name.substr (5)); }

// What the JACK library and its database make in the store.
bool isStoreFileName (const std::string& name)
{
    return startsWith (name, "__db.") || name == "metadata.db" || name == "DB_CONFIG";
}

// What a running JACK server of this user (jackd2) keeps in the store's parent folder: its shared
// memory "jack-<uid>-<n>", its clients' semaphores "jack_sem.<uid>_<server>_<client>" and its
// sockets "jack_<server>_<uid>_<n>". The registry "jack-shm-registry" stays after the server ends.
bool isServerFileName (const std::string& name, uid_t user)
{
    const auto uid = std::to_string (user);
    if (startsWith (name, "jack-" + uid + "-"))
        return isDigits (name.substr (uid.size() + 6));
    if (startsWith (name, "jack_sem." + uid + "_"))
        return true;
    if (! startsWith (name, "jack_"))
        return false;

    const auto lastSeparator = name.rfind ('_');
    const auto beforeNumber = name.substr (0, lastSeparator);
    return isDigits (name.substr (lastSeparator + 1)) && beforeNumber.size() > uid.size() + 5
           && beforeNumber.compare (beforeNumber.size() - uid.size() - 1, std::string::npos, "_" + uid) == 0;
}

struct Entry
{
    std::string name;
    struct stat info {};
};

// The entries of an open folder, each as it is itself (a link not followed).
std::vector<Entry> entriesOf (int folder)
{
    std::vector<Entry> entries;
    // The listing takes a descriptor of its own, so that the folder's stays open.
    const int listed = ::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return entries;

    DIR* listing = ::fdopendir (listed);
    if (listing == nullptr)
    {
        ::close (listed);
        return entries;
    }

    while (const auto* item = ::readdir (listing))
    {
        Entry entry { item->d_name };
        if (entry.name != "." && entry.name != ".." && ::fstatat (folder, item->d_name, &entry.info, AT_SYMLINK_NOFOLLOW) == 0)
            entries.push_back (std::move (entry));
    }

    ::closedir (listing);
    return entries;
}

// The store's folder, opened without following a link, only where it is a real folder of this
// user's. What is in it is looked at and removed relative to the open folder, so that a link or
// another folder put in its place meanwhile leads nowhere.
class OpenStoreFolder
{
public:
    explicit OpenStoreFolder (const juce::File& folder)
        : path (folder.getFullPathName().toStdString()),
          descriptor (::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
        if (descriptor < 0)
        {
            const auto error = errno;
            struct stat there {};
            missing = error == ENOENT;
            whyNotUsable = ::lstat (path.c_str(), &there) == 0 && S_ISLNK (there.st_mode) ? "a link"
                           : error == ENOTDIR ? "not a folder"
                                              : "a folder that cannot be opened (" + juce::String (std::strerror (error)) + ")";
            return;
        }

        if (::fstat (descriptor, &info) != 0 || info.st_uid != ::geteuid())
        {
            whyNotUsable = "a folder of another user's";
            return;
        }

        entries = entriesOf (descriptor);
    }

    ~OpenStoreFolder()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    OpenStoreFolder (const OpenStoreFolder&) = delete;
    OpenStoreFolder& operator= (const OpenStoreFolder&) = delete;

    bool isUsable() const { return whyNotUsable.isEmpty(); }
    bool isMissing() const { return missing; }
    // What is in the store's place instead of a folder of this user's, such as "a link".
    const juce::String& whatIsThereInstead() const { return whyNotUsable; }

    bool hasNonEmptyFile (const std::string& name) const
    {
        for (const auto& entry : entries)
            if (entry.name == name)
                return isOwnRegularFile (entry) && entry.info.st_size > 0;
        return false;
    }

    bool hasEmptyFile (bool (*ofName) (const std::string&)) const
    {
        for (const auto& entry : entries)
            if (ofName (entry.name) && isOwnRegularFile (entry) && entry.info.st_size == 0)
                return true;
        return false;
    }

    // Whether the folder or anything in it was changed within the last seconds (or is dated later
    // than now, as after the clock was set back).
    bool changedWithin (int seconds) const
    {
        timespec now {};
        ::clock_gettime (CLOCK_REALTIME, &now);
        const auto changedRecently = [&] (const struct stat& what)
        { return what.st_mtim.tv_sec > now.tv_sec - seconds
                 || (what.st_mtim.tv_sec == now.tv_sec - seconds && what.st_mtim.tv_nsec > now.tv_nsec); };

        if (changedRecently (info))
            return true;
        for (const auto& entry : entries)
            if (changedRecently (entry.info))
                return true;
        return false;
    }

    // Removes JACK's files, then the folder if that left it empty. Says what it left in it.
    juce::String remove()
    {
        juce::StringArray left;
        for (const auto& entry : entries)
        {
            const bool removed = isStoreFileName (entry.name) && isOwnRegularFile (entry)
                                 && (::unlinkat (descriptor, entry.name.c_str(), 0) == 0 || errno == ENOENT);
            if (! removed)
                left.add (juce::CharPointer_UTF8::isValidString (entry.name.c_str(), (int) entry.name.size())
                              ? juce::String::fromUTF8 (entry.name.c_str(), (int) entry.name.size())
                              : juce::String ("a name that is not UTF-8"));
        }

        // The folder itself goes by its path, but only while that still names the one open here
        // (removing a folder follows no link, and only an empty one goes).
        struct stat there {};
        if (left.isEmpty() && ::lstat (path.c_str(), &there) == 0 && there.st_dev == info.st_dev
            && there.st_ino == info.st_ino && ::rmdir (path.c_str()) == 0)
            return {};

        if (left.isEmpty())
            return "; the folder is left, as it changed meanwhile";
        return "; left in it, as not JACK's own files: " + left.joinIntoString (", ");
    }

    // Whether a process of this user has a file of the store open or mapped: one that uses the
    // store, or is making it. Looked for in /proc, by the files' identity (device and inode): a
    // path there is as the process sees it, and a process with a /dev/shm of its own (a mount
    // namespace) names its own store by the same path.
    bool isInUse() const
    {
        const auto isStoreFile = [this] (dev_t device, ino_t inode)
        {
            for (const auto& entry : entries)
                if (S_ISREG (entry.info.st_mode) && entry.info.st_dev == device && entry.info.st_ino == inode)
                    return true;
            return false;
        };
        const auto hasStoreFileName = [this] (std::string target)
        {
            if (const auto deleted = std::string (" (deleted)"); target.size() > deleted.size()
                                                                  && target.compare (target.size() - deleted.size(), std::string::npos, deleted) == 0)
                target.resize (target.size() - deleted.size());
            const auto name = target.substr (target.rfind ('/') + 1);
            for (const auto& entry : entries)
                if (entry.name == name)
                    return true;
            return false;
        };

        const int proc = ::open ("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (proc < 0)
            return true; // nothing can be told: taken as in use
        const auto processes = entriesOf (proc);
        ::close (proc);

        for (const auto& process : processes)
        {
            if (! isDigits (process.name) || process.info.st_uid != ::geteuid())
                continue;

            const auto processFolder = "/proc/" + process.name;
            bool inUse = false;
            if (const int fds = ::open ((processFolder + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fds >= 0)
            {
                // Only a file of a store's name is looked at, so that no other file is reached.
                for (const auto& fd : entriesOf (fds))
                {
                    char target[4096];
                    struct stat file {};
                    const auto length = ::readlinkat (fds, fd.name.c_str(), target, sizeof (target));
                    inUse = inUse
                            || (length > 0 && hasStoreFileName (std::string (target, (size_t) length))
                                && ::fstatat (fds, fd.name.c_str(), &file, 0) == 0 && isStoreFile (file.st_dev, file.st_ino));
                }
                ::close (fds);
            }

            // Each mapping: address, permissions, offset, device (major:minor, hex), inode, path.
            std::ifstream maps (processFolder + "/maps");
            for (std::string line; ! inUse && std::getline (maps, line);)
            {
                unsigned int major = 0, minor = 0;
                unsigned long long inode = 0;
                inUse = std::sscanf (line.c_str(), "%*s %*s %*s %x:%x %llu", &major, &minor, &inode) == 3 && inode != 0
                        && isStoreFile (makedev (major, minor), (ino_t) inode);
            }

            if (inUse)
                return true;
        }
        return false;
    }

private:
    static bool isOwnRegularFile (const Entry& entry)
    {
        return S_ISREG (entry.info.st_mode) && entry.info.st_uid == ::geteuid();
    }

    const std::string path;
    const int descriptor;
    struct stat info {};
    std::vector<Entry> entries;
    bool missing = false;
    juce::String whyNotUsable;
};

bool jackServerOfThisUserShowsIn (const juce::File& folder)
{
    const int descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;

    const auto user = ::geteuid();
    bool shows = false;
    for (const auto& entry : entriesOf (descriptor))
        shows = shows || (entry.info.st_uid == user && isServerFileName (entry.name, user));
    ::close (descriptor);
    return shows;
}

juce::String describe (const juce::File& folder)
{
    return "JACK's store for this user (\"" + folder.getFullPathName() + "\")";
}

// A store whose shared regions are all there and none is empty, with its database.
bool isComplete (const OpenStoreFolder& store)
{
    return store.isUsable() && store.hasNonEmptyFile ("__db.001") && store.hasNonEmptyFile ("metadata.db")
           && ! store.hasEmptyFile (isStoreFileName);
}
} // namespace

JackUserStore::JackUserStore (const juce::File& storeFolder)
    : folder (storeFolder), mayBeLeftIncomplete (fileSizeLimitIsSet() && OpenStoreFolder (storeFolder).isMissing())
{
}

juce::File JackUserStore::defaultFolder()
{
    return juce::File ("/dev/shm/jack_db-" + juce::String ((int) ::getuid()));
}

bool JackUserStore::removeWhatThisStartLeftIncomplete (juce::String& whatWasDone) const
{
    if (! mayBeLeftIncomplete)
        return false;

    OpenStoreFolder store (folder);
    if (store.isMissing() || isComplete (store))
        return false;

    // The folder was not there when the app started: all of JACK's in it was made since.
    const auto why = describe (folder) + " could not be made under this start's file-size limit";
    const auto devicesOff = "JACK devices are not offered until the app starts without the limit.";
    if (! store.isUsable())
        whatWasDone = why + ", and its place holds " + store.whatIsThereInstead() + " now, left as it is: " + devicesOff;
    else
        whatWasDone = why + ", so what was begun of it is removed" + store.remove() + ", and " + devicesOff;
    return true;
}

bool JackUserStore::removeIfAbandonedIncomplete (const juce::File& storeFolder, juce::String& whatWasDone)
{
    OpenStoreFolder store (storeFolder);
    if (store.isMissing())
        return false;

    if (! store.isUsable())
    {
        whatWasDone = describe (storeFolder) + " is " + store.whatIsThereInstead()
                      + ", not a folder of this user's: it is left as it is.";
        return false;
    }

    if (! store.hasEmptyFile (isRegionName) || jackServerOfThisUserShowsIn (storeFolder.getParentDirectory())
        || store.changedWithin (secondsUntouchedWhenAbandoned) || store.isInUse())
        return false;

    whatWasDone = describe (storeFolder) + " was left cut short by a program that has ended (a region empty, "
                  "no JACK server running, unused and unchanged for "
                  + juce::String (secondsUntouchedWhenAbandoned) + " s), and every JACK program would wait on it at each start: it is removed"
                  + store.remove() + ".";
    return true;
}
