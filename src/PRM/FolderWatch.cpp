#include "PRM/FolderWatch.h"

#include <algorithm>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{
// Entries coming and going, and the folder itself going away or being renamed. Content and
// attributes are left out: the library only notes which preset files exist.
constexpr uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF
                                   | IN_ONLYDIR;
} // namespace

FolderWatch::FolderWatch()
    : descriptor (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
{
}

FolderWatch::~FolderWatch()
{
    if (descriptor >= 0)
        ::close (descriptor); // drops every watch with it
}

bool FolderWatch::watch (const juce::String& folder)
{
    if (descriptor < 0)
        return false;

    const int watchId = ::inotify_add_watch (descriptor, folder.toRawUTF8(), watchedEvents);

    if (watchId < 0)
        return false;

    // Two paths to one folder share one watch; the later path takes it over.
    if (const auto old = folderOfWatch.find (watchId); old != folderOfWatch.end())
        watchOfFolder.erase (old->second);

    folderOfWatch[watchId] = folder;
    watchOfFolder[folder] = watchId;
    return true;
}

void FolderWatch::unwatch (const juce::String& folder)
{
    const auto found = watchOfFolder.find (folder);

    if (found == watchOfFolder.end())
        return;

    ::inotify_rm_watch (descriptor, found->second);
    folderOfWatch.erase (found->second);
    watchOfFolder.erase (found);
}

FolderWatch::Changes FolderWatch::takeChanges()
{
    Changes changes;

    if (descriptor < 0)
        return changes;

    alignas (inotify_event) char buffer[16384];

    for (;;)
    {
        const auto length = ::read (descriptor, buffer, sizeof (buffer));

        if (length <= 0)
            break; // EAGAIN: nothing more waiting

        for (ssize_t offset = 0; offset + (ssize_t) sizeof (inotify_event) <= length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);
            offset += (ssize_t) sizeof (inotify_event) + (ssize_t) event->len;

            if ((event->mask & IN_Q_OVERFLOW) != 0)
            {
                changes.lostTrack = true;
                continue;
            }

            const auto found = folderOfWatch.find (event->wd);

            if (found == folderOfWatch.end())
                continue;

            if (std::find (changes.folders.begin(), changes.folders.end(), found->second) == changes.folders.end())
                changes.folders.push_back (found->second);

            if ((event->mask & IN_IGNORED) != 0)
            {
                // The system ended this watch (the folder went away).
                watchOfFolder.erase (found->second);
                folderOfWatch.erase (found);
            }
        }
    }

    return changes;
}
