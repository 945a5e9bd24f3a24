#pragma once

#include "PRM/FolderWatch.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <sys/types.h>
#include <vector>

struct PresetScanLimits
{
    size_t maxDepth = 32;       // folders below the root, the root being depth 0
    size_t maxFolders = 10000;  // folders indexed (and watched) in all
    size_t maxEntries = 100000; // folder entries read by a whole read, and of one folder
};

// The folders below the preset root as last read, each with the preset files it holds: read whole
// once, then folder by folder as the system reports changes. Links are followed, each folder is
// entered once whatever number of paths lead to it, and every read keeps within the limits, so
// that a link into a huge tree (or to the root of the file system) costs a bounded time and a
// bounded number of watches, and a read stops when its thread is told to exit. Folders are read
// breadth first: the presets near the root are found before the depths of a linked tree use up
// the budget. Not thread-safe: one owner thread.
class PresetFolderIndex
{
public:
    using Limits = PresetScanLimits;

    using IsPresetName = std::function<bool (const juce::String& fileName)>;

    // watch may be null: then nothing is watched and every folder counts as unwatched.
    PresetFolderIndex (const juce::File& root, IsPresetName isPresetName, FolderWatch* watch, Limits limits = {});
    ~PresetFolderIndex();

    // Forgets everything and reads the tree from the root.
    void readAll();

    // Reads one indexed folder again: its preset files, sub-folders that came (read whole) and
    // went (forgotten with everything below). A folder that went away, or is now another
    // folder, is forgotten; the root is then read again whole. Unknown paths are ignored. True
    // when anything changed.
    bool reread (const juce::String& folder);

    // Indexed folders the system could not watch: the owner rereads them itself.
    std::vector<juce::String> unwatchedFolders() const;

    // Whether the root was a folder when last read.
    bool holdsRoot() const;

    size_t numUnwatchedFolders() const noexcept { return unwatchedCount; }
    size_t numFolders() const noexcept { return folders.size(); }
    size_t numEntries() const noexcept { return entryCount; }

    // Every indexed preset file, folders in path order, files in the order the folder listed them.
    void forEachPresetFile (const std::function<void (const juce::File&)>& visit) const;

private:
    using Identity = std::pair<dev_t, ino_t>;

    struct Folder
    {
        Identity identity;
        size_t depth = 0;
        size_t entries = 0;
        bool watched = false;
        std::vector<juce::File> presetFiles;
        std::vector<juce::String> subfolders;
    };

    // Lists at most budget entries of a folder into its record; returns the sub-folders found
    // (with their identities), which the caller may enter.
    std::vector<std::pair<juce::String, Identity>> list (const juce::String& path, Folder& folder, size_t budget);
    void readFrom (std::vector<std::pair<juce::String, Identity>> pending, size_t depth);
    void add (const juce::String& path, Identity identity, size_t depth);
    void forget (const juce::String& path);

    juce::String rootPath;
    IsPresetName isPresetName;
    FolderWatch* watch;
    Limits limits;
    std::map<juce::String, Folder> folders;
    std::map<Identity, juce::String> pathOfIdentity;
    size_t entryCount = 0;
    size_t unwatchedCount = 0;

    JUCE_DECLARE_NON_COPYABLE (PresetFolderIndex)
};
