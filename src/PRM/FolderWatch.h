#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// Which folders had entries added, removed or renamed, from the system's file notifications
// (inotify), so a watcher rereads those folders only and costs nothing while nothing changes.
// Each folder is watched for its own entries, not for its sub-folders'. A link is followed: the
// folder it leads to is watched, under the path given. One thread uses an instance at a time.
class FolderWatch
{
public:
    FolderWatch();
    ~FolderWatch();

    // False when the system gave no notifications: the owner then has to look for itself.
    bool isAvailable() const noexcept { return descriptor >= 0; }

    // False when the folder cannot be watched (gone, or the system's watches are used up).
    bool watch (const juce::String& folder);
    void unwatch (const juce::String& folder);

    struct Changes
    {
        // Folders whose entries changed, or which went away themselves; each once.
        std::vector<juce::String> folders;
        // The system dropped notifications: anything may have changed.
        bool lostTrack = false;

        bool isEmpty() const noexcept { return folders.empty() && ! lostTrack; }
    };

    // What the system reported since the last call; never waits.
    Changes takeChanges();

private:
    int descriptor = -1;
    std::map<int, juce::String> folderOfWatch;
    std::map<juce::String, int> watchOfFolder;

    JUCE_DECLARE_NON_COPYABLE (FolderWatch)
};
