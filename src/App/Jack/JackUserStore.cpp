#include "App/Jack/JackUserStore.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// JACK's library names the store, its servers name their sockets, and the files there are made,
// by the effective user: every look here is by that one.
uid_t storeUser() { return ::geteuid(); }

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

// JACK's library (its Berkeley DB) makes each region a whole number of 8 KiB long, less one byte,
// and never one of 4 GiB or more (it then waits on it as on a region being made): a region of
// another size was cut short (a write that a full /dev/shm or a file-size limit stopped) or not
// made by JACK.
bool isRegionSizeJackMakes (off_t size)
{
    return (size + 1) % 8192 == 0 && size < ((off_t) 1 << 32);
}

// What the JACK library and its database make in the store.
bool isStoreFileName (const std::string& name)
{
    return startsWith (name, "__db.") || name == "metadata.db" || name == "DB_CONFIG";
}

// The sockets a JACK server of this user (jackd2) and its clients listen on in the store's parent
// folder: "jack_<name>_<uid>_<n>". Its shared memory and its clients' semaphores stay there when
// it is killed, so they tell nothing.
bool isSocketName (const std::string& name, uid_t user)
{
    const auto uid = std::to_string (user);
    if (! startsWith (name, "jack_"))
        return false;

    const auto lastSeparator = name.rfind ('_');
    const auto beforeNumber = name.substr (0, lastSeparator);
    return isDigits (name.substr (lastSeparator + 1)) && beforeNumber.size() > uid.size() + 5
           && beforeNumber.compare (beforeNumber.size() - uid.size() - 1, std::string::npos, "_" + uid) == 0;
}

juce::String displayName (const std::string& name)
{
    return juce::CharPointer_UTF8::isValidString (name.c_str(), (int) name.size())
               ? juce::String::fromUTF8 (name.c_str(), (int) name.size())
               : juce::String ("a name that is not UTF-8");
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
    // What is in the store's place.
    enum class Place
    {
        missing,
        usableFolder,
        link,
        notFolder,
        othersFolder,
        folderNotForUse, // the user's, but the user may not list it, make files in it or reach them
        unknown // could not be looked at, or changed as it was
    };

    explicit OpenStoreFolder (const juce::File& folder) : path (folder.getFullPathName().toStdString())
    {
        struct stat there {};
        if (::lstat (path.c_str(), &there) != 0)
        {
            place = errno == ENOENT ? Place::missing : Place::unknown;
            return;
        }

        if (S_ISLNK (there.st_mode) || ! S_ISDIR (there.st_mode) || there.st_uid != storeUser())
        {
            place = S_ISLNK (there.st_mode) ? Place::link : ! S_ISDIR (there.st_mode) ? Place::notFolder : Place::othersFolder;
            return;
        }

        // The user needs to list it, make files in it and reach them, as JACK's library does.
        descriptor = ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0 ? errno == EACCES : ::faccessat (descriptor, ".", R_OK | W_OK | X_OK, AT_EACCESS) != 0)
        {
            place = Place::folderNotForUse;
            permissions = there.st_mode & 07777;
            return;
        }

        // Put in its place meanwhile: not looked into.
        if (descriptor < 0 || ::fstat (descriptor, &info) != 0 || info.st_dev != there.st_dev || info.st_ino != there.st_ino)
        {
            place = Place::unknown;
            return;
        }

        place = Place::usableFolder;
        entries = entriesOf (descriptor);
    }

    ~OpenStoreFolder()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    OpenStoreFolder (const OpenStoreFolder&) = delete;
    OpenStoreFolder& operator= (const OpenStoreFolder&) = delete;

    Place whatIsThere() const noexcept { return place; }
    bool isUsable() const noexcept { return place == Place::usableFolder; }
    bool isMissing() const noexcept { return place == Place::missing; }

    // What is in the store's place instead of a folder of this user's that the user may use, such
    // as "a link".
    juce::String whatIsThereInstead() const
    {
        switch (place)
        {
            case Place::missing: return "nothing";
            case Place::usableFolder: return "a folder of this user's";
            case Place::link: return "a link";
            case Place::notFolder: return "not a folder";
            case Place::othersFolder: return "a folder of another user's";
            case Place::folderNotForUse:
            {
                char octal[8];
                std::snprintf (octal, sizeof (octal), "%03o", (unsigned int) permissions);
                return "a folder of this user's that this user may not use (mode " + juce::String (octal) + ")";
            }
            case Place::unknown: break;
        }
        return "a folder that could not be looked at";
    }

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

    // The links in it, by name: JACK's library would write through one of its files' names.
    juce::StringArray links() const
    {
        juce::StringArray found;
        for (const auto& entry : entries)
            if (S_ISLNK (entry.info.st_mode))
                found.add (displayName (entry.name));
        return found;
    }

    // Why the store is cut short, in a few words: a region of a size JACK's library does not make
    // (empty, as a start under a file-size limit leaves it; cut at a page; 4 GiB), or its regions
    // without their database (a program that a full /dev/shm ended as it made them, whose regions
    // are then of their whole size). Empty where it is not cut short, or holds no region yet.
    juce::String whyCutShort() const
    {
        bool anyRegion = false;
        for (const auto& entry : entries)
        {
            if (! isRegionName (entry.name) || ! isOwnRegularFile (entry))
                continue;
            anyRegion = true;
            if (entry.info.st_size == 0)
                return "a region empty";
            if (! isRegionSizeJackMakes (entry.info.st_size))
                return "a region of a size JACK does not make: " + displayName (entry.name) + ", "
                       + juce::String ((juce::int64) entry.info.st_size) + " bytes";
        }
        return anyRegion && ! hasNonEmptyFile ("metadata.db") ? "no metadata.db beside its regions" : juce::String();
    }

    // What is in the store that is not a regular file of this user's of a name JACK's library
    // makes there, each named with what it is instead.
    juce::StringArray notJacksOwn() const
    {
        juce::StringArray found;
        for (const auto& entry : entries)
        {
            const auto mode = entry.info.st_mode;
            const char* what = S_ISLNK (mode)                   ? "a link"
                               : S_ISDIR (mode)                 ? "a folder"
                               : ! S_ISREG (mode)               ? "not a regular file"
                               : ! isOwnRegularFile (entry)     ? "another user's"
                               : ! isStoreFileName (entry.name) ? "not of a name JACK gives"
                                                                : nullptr;
            if (what != nullptr)
                found.add (displayName (entry.name) + ": " + what);
        }
        return found;
    }

    // How long until nothing in the folder has changed for the given seconds: zero where that is
    // so already, more than those seconds where something is dated later than now (as after the
    // clock was set back).
    std::chrono::nanoseconds untilUnchangedFor (int seconds) const
    {
        timespec now {};
        ::clock_gettime (CLOCK_REALTIME, &now);
        const auto asDuration = [] (const timespec& time)
        { return std::chrono::seconds (time.tv_sec) + std::chrono::nanoseconds (time.tv_nsec); };

        auto latest = asDuration (info.st_mtim);
        for (const auto& entry : entries)
            latest = std::max (latest, asDuration (entry.info.st_mtim));
        return std::max (std::chrono::nanoseconds::zero(), latest + std::chrono::seconds (seconds) - asDuration (now));
    }

    // Removes the files looked at (JACK's own, all of them), each only while it is still the one
    // looked at, then the folder where that left it empty. Says what it left.
    juce::String remove (const JackUserStore::Meanwhile& meanwhile)
    {
        if (meanwhile.beforeRemoving != nullptr)
            meanwhile.beforeRemoving();

        // The first region last: while it is there, cut short, a program that looks for JACK
        // waits, rather than make the store anew beside files still to go.
        auto inOrder = entries;
        std::stable_partition (inOrder.begin(), inOrder.end(), [] (const Entry& entry) { return entry.name != "__db.001"; });

        juce::StringArray left;
        for (const auto& entry : inOrder)
        {
            struct stat now {};
            if (::fstatat (descriptor, entry.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone meanwhile
            const bool removed = now.st_dev == entry.info.st_dev && now.st_ino == entry.info.st_ino
                                 && (::unlinkat (descriptor, entry.name.c_str(), 0) == 0 || errno == ENOENT);
            if (! removed)
                left.add (displayName (entry.name));
        }

        // The folder itself goes by its path, but only while that still names the one open here
        // (removing a folder follows no link, and only an empty one goes).
        struct stat there {};
        if (left.isEmpty() && ::lstat (path.c_str(), &there) == 0 && there.st_dev == info.st_dev
            && there.st_ino == info.st_ino && ::rmdir (path.c_str()) == 0)
            return {};

        if (left.isEmpty())
            return "; the folder is left, as it changed meanwhile";
        return "; left in it, as they changed meanwhile: " + left.joinIntoString (", ");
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
            if (! isDigits (process.name) || process.info.st_uid != storeUser())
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
        return S_ISREG (entry.info.st_mode) && entry.info.st_uid == storeUser();
    }

    const std::string path;
    int descriptor = -1;
    struct stat info {};
    std::vector<Entry> entries;
    Place place = Place::unknown;
    mode_t permissions = 0;
};

// Whether the socket of that entry of the open folder, one of this user's, takes a connection: a
// listening server's does, even stopped (the connection waits for it); a killed one's refuses it.
// It is reached through a descriptor of its own, opened without following a link, so that nothing
// put in its place meanwhile is connected to. The connection is closed at once, before anything
// is sent: jackd takes that as a look at whether it runs, and says nothing.
bool socketTakesAConnection (int folder, const Entry& entry)
{
    const int socketFile = ::openat (folder, entry.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (socketFile < 0)
        return false; // gone

    struct stat file {};
    const bool isTheOneLookedAt = ::fstat (socketFile, &file) == 0 && S_ISSOCK (file.st_mode) && file.st_uid == storeUser()
                                  && file.st_dev == entry.info.st_dev && file.st_ino == entry.info.st_ino;
    // Only a refusal tells that nothing listens; anything else (a full queue of connections, a
    // failure to try) is taken as a server that may run.
    bool takes = isTheOneLookedAt;
    if (const int connection = isTheOneLookedAt ? ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
        connection >= 0)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf (address.sun_path, sizeof (address.sun_path), "/proc/self/fd/%d", socketFile);
        takes = ::connect (connection, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0 || errno != ECONNREFUSED;
        ::close (connection);
    }
    ::close (socketFile);
    return takes;
}

// Whether a JACK server of this user answers in the folder (the store's parent): one of its
// sockets there, or one of its clients', takes a connection. Another user's socket of such a name
// is not connected to.
bool jackServerOfThisUserAnswersIn (const juce::File& folder)
{
    const int descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;

    const auto user = storeUser();
    bool answers = false;
    for (const auto& entry : entriesOf (descriptor))
        answers = answers
                  || (S_ISSOCK (entry.info.st_mode) && isSocketName (entry.name, user) && socketTakesAConnection (descriptor, entry));
    ::close (descriptor);
    return answers;
}

juce::String describe (const juce::File& folder)
{
    return "JACK's store for this user (\"" + folder.getFullPathName() + "\")";
}

// A store whose shared regions are all there, each of a size JACK makes, with its database.
bool isComplete (const OpenStoreFolder& store)
{
    return store.isUsable() && store.hasNonEmptyFile ("__db.001") && store.whyCutShort().isEmpty()
           && ! store.hasEmptyFile (isStoreFileName);
}

// Where JACK's library would write through what is in the store's place, or cannot use it: what
// is there, and what the user does about it.
juce::String sayWhyNoLookMayGoThrough (const juce::File& storeFolder, const OpenStoreFolder& store)
{
    using Place = OpenStoreFolder::Place;
    const auto path = "\"" + storeFolder.getFullPathName() + "\"";
    const auto place = store.whatIsThere();
    if (place == Place::missing || (place == Place::usableFolder && store.links().isEmpty()))
        return {};

    const auto notLookedFor = ": JACK is not looked for in this run, so that nothing is written there; ";
    const auto start = describe (storeFolder);
    switch (place)
    {
        case Place::link:
            return start + " is a link, which JACK's library would follow" + notLookedFor + "remove the link by hand (rm "
                   + path + ").";
        case Place::notFolder:
            return start + " is not a folder" + notLookedFor + "remove it by hand (rm " + path + ").";
        case Place::othersFolder:
            return start + " is a folder of another user's" + notLookedFor + "that user, or root, removes it.";
        case Place::folderNotForUse:
            return start + " is " + store.whatIsThereInstead() + notLookedFor + "let the user in again by hand (chmod 700 "
                   + path + "), or remove it.";
        case Place::usableFolder:
            return start + " holds links (" + store.links().joinIntoString (", ") + "), which JACK's library would follow"
                   + notLookedFor + "remove the store by hand (rm -r " + path + "), once what is in it has been looked at.";
        case Place::missing:
        case Place::unknown: break;
    }
    return start + " could not be looked at" + notLookedFor + "look at it by hand.";
}

bool anythingUses (const juce::File& storeFolder, const OpenStoreFolder& store)
{
    return jackServerOfThisUserAnswersIn (storeFolder.getParentDirectory()) || store.isInUse();
}
} // namespace

JackUserStore::JackUserStore (const juce::File& storeFolder)
    : folder (storeFolder), mayBeLeftIncomplete (fileSizeLimitIsSet() && OpenStoreFolder (storeFolder).isMissing())
{
}

bool JackUserStore::isCutShort (const juce::File& storeFolder)
{
    const OpenStoreFolder store (storeFolder);
    return store.isUsable() && store.whyCutShort().isNotEmpty();
}

juce::String JackUserStore::whyNoLookMayGoThrough (const juce::File& storeFolder)
{
    return sayWhyNoLookMayGoThrough (storeFolder, OpenStoreFolder (storeFolder));
}

bool JackUserStore::aJackServerAnswersBeside (const juce::File& storeFolder)
{
    return jackServerOfThisUserAnswersIn (storeFolder.getParentDirectory());
}

juce::File JackUserStore::defaultFolder()
{
    return juce::File ("/dev/shm/jack_db-" + juce::String ((juce::int64) storeUser()));
}

bool JackUserStore::removeWhatThisStartLeftIncomplete (juce::String& whatWasDone, const Meanwhile& meanwhile) const
{
    if (! mayBeLeftIncomplete)
        return false;

    OpenStoreFolder store (folder);
    if (store.isMissing() || isComplete (store))
        return false;

    // The folder was not there when the app started: all of JACK's in it was made since.
    const auto why = describe (folder) + " could not be made under this start's file-size limit";
    if (! store.isUsable())
        whatWasDone = why + ", and its place holds " + store.whatIsThereInstead() + " now: it is left as it is.";
    else if (const auto others = store.notJacksOwn(); ! others.isEmpty())
        whatWasDone = why + ", and it holds what JACK does not make there (" + others.joinIntoString ("; ")
                      + "): it is left as it is.";
    else if (anythingUses (folder, store))
        whatWasDone = why + ", and a JACK server or another program uses it now: it is left as it is.";
    else
        whatWasDone = why + ": what was begun of it is removed" + store.remove (meanwhile) + ".";
    return true;
}

bool JackUserStore::removeIfAbandonedIncomplete (const juce::File& storeFolder, juce::String& whatWasDone,
                                                 const Meanwhile& meanwhile)
{
    constexpr auto untouched = std::chrono::seconds (secondsUntouchedWhenAbandoned);
    for (bool waited = false;; waited = true)
    {
        // Nothing JACK's library would write through, nor a place it cannot use, is touched: the
        // start's look says so (whyNoLookMayGoThrough), and looks for JACK no further.
        OpenStoreFolder store (storeFolder);
        if (! store.isUsable() || ! store.links().isEmpty())
            return false;

        const auto whyCutShort = store.whyCutShort();
        if (whyCutShort.isEmpty() || anythingUses (storeFolder, store))
            return false;

        if (const auto others = store.notJacksOwn(); ! others.isEmpty())
        {
            whatWasDone = describe (storeFolder) + " is cut short (" + whyCutShort + ") but holds what JACK does not make there ("
                          + others.joinIntoString ("; ") + "): it is left as it is, and every JACK program waits on it at "
                          "each start until it is removed.";
            return false;
        }

        // Changed just now (a start killed a moment ago, say): looked at again once it has been
        // left for long enough, once. Changed again by then, it is being made or used.
        if (const auto wait = store.untilUnchangedFor (secondsUntouchedWhenAbandoned); wait > decltype (wait)::zero())
        {
            if (waited || wait > untouched)
                return false;
            // To the next millisecond on, so that the look comes after it.
            const auto rounded = std::chrono::ceil<std::chrono::milliseconds> (wait);
            if (meanwhile.wait != nullptr)
                meanwhile.wait (juce::RelativeTime::milliseconds ((juce::int64) rounded.count()));
            else
                std::this_thread::sleep_for (rounded);
            continue;
        }

        whatWasDone = describe (storeFolder) + " was left cut short (" + whyCutShort + "), and nothing shows that it is used (no "
                      "JACK server answers, no program has any of its files open, nothing in it changed for "
                      + juce::String (secondsUntouchedWhenAbandoned) + " s): every JACK program would wait on it at each "
                      "start, so it is removed" + store.remove (meanwhile) + ".";
        return true;
    }
}
