#include "PRM/PresetFolderIndex.h"

#include "PRM/Utf8.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace
{
// Calls visit (path, info) for each entry of a folder whose name is valid UTF-8, with the status
// of what the entry leads to (links followed); entries that lead nowhere are passed over. Stops
// when visit returns false. The names are read raw: the framework's own directory iterator makes
// a juce::String of every name before anyone can look at it, and one that is not UTF-8 (a
// Latin-1 "Voilà" unzipped from a pack made elsewhere) overflows that string's buffer. Such a
// name is no preset we could list, load or show, so it is skipped, and so is a folder of such a
// name.
template <typename Visit>
void forEachNamedEntry (const juce::String& folder, Visit&& visit)
{
    DIR* const dir = ::opendir (folder.toRawUTF8());

    if (dir == nullptr)
        return;

    const auto prefix = juce::File::addTrailingSeparator (folder);

    while (const auto* entry = ::readdir (dir))
    {
        const char* const name = entry->d_name;
        const auto length = std::strlen (name);

        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0 || ! Utf8::isValid (name, length))
            continue;

        const auto path = prefix + juce::String::fromUTF8 (name, (int) length);
        struct stat info {};

        if (::stat (path.toRawUTF8(), &info) == 0 && ! visit (path, info))
            break;
    }

    ::closedir (dir);
}

bool isBelow (const juce::String& path, const juce::String& folder)
{
    return path.length() > folder.length() && path.startsWith (folder) && path[folder.length()] == '/';
}
} // namespace

PresetFolderIndex::PresetFolderIndex (const juce::File& rootToUse, IsPresetName isPresetNameToUse, FolderWatch* watchToUse, Limits limitsToUse)
    : rootPath (rootToUse.getFullPathName()),
      isPresetName (std::move (isPresetNameToUse)),
      watch (watchToUse),
      limits (limitsToUse)
{
}

PresetFolderIndex::~PresetFolderIndex()
{
    if (watch != nullptr)
        for (const auto& entry : folders)
            watch->unwatch (entry.first);
}

void PresetFolderIndex::readAll()
{
    if (folders.count (rootPath) != 0)
        forget (rootPath);

    struct stat info {};

    if (::stat (rootPath.toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode))
        readFrom ({ { rootPath, { info.st_dev, info.st_ino } } }, 0);
}

bool PresetFolderIndex::reread (const juce::String& path)
{
    const auto found = folders.find (path);

    if (found == folders.end())
        return false;

    struct stat info {};
    const bool sameFolder = ::stat (path.toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
                            && Identity { info.st_dev, info.st_ino } == found->second.identity;

    if (! sameFolder)
    {
        // Gone or replaced (a link pointed elsewhere): what was below it is no longer ours. Its
        // parent's notification brings back whatever now stands there; the root has no parent
        // here, so it is read again at once.
        forget (path);

        if (path == rootPath)
            readAll();

        return true;
    }

    const auto before = found->second.subfolders;
    const auto filesBefore = found->second.presetFiles;
    auto& folder = found->second;
    entryCount -= folder.entries;
    // One folder, read whole within the limit, whatever the rest of the index took: a change in
    // a category near the root is never lost to the depths of a linked tree.
    const auto listed = list (path, folder, limits.maxEntries);

    // Sub-folders that went, or are now other folders, are forgotten; new ones are read.
    std::vector<std::pair<juce::String, Identity>> fresh;

    for (const auto& old : before)
    {
        const auto still = std::find_if (listed.begin(), listed.end(), [&] (const auto& l) { return l.first == old; });
        const auto record = folders.find (old);

        if (record != folders.end() && (still == listed.end() || still->second != record->second.identity))
            forget (old);
    }

    for (const auto& candidate : listed)
        if (folders.count (candidate.first) == 0)
            fresh.push_back (candidate);

    const auto depth = folders[path].depth;
    const bool changed = before != folders[path].subfolders || filesBefore != folders[path].presetFiles;
    readFrom (std::move (fresh), depth + 1);
    return changed;
}

std::vector<juce::String> PresetFolderIndex::unwatchedFolders() const
{
    std::vector<juce::String> result;

    for (const auto& [path, folder] : folders)
        if (! folder.watched)
            result.push_back (path);

    return result;
}

bool PresetFolderIndex::holdsRoot() const
{
    return folders.count (rootPath) != 0;
}

void PresetFolderIndex::forEachPresetFile (const std::function<void (const juce::File&)>& visit) const
{
    for (const auto& entry : folders)
        for (const auto& file : entry.second.presetFiles)
            visit (file);
}

std::vector<std::pair<juce::String, PresetFolderIndex::Identity>> PresetFolderIndex::list (const juce::String& path, Folder& folder,
                                                                                          size_t budget)
{
    std::vector<std::pair<juce::String, Identity>> subfolders;
    folder.presetFiles.clear();
    folder.subfolders.clear();
    folder.entries = 0;

    // Only regular files are presets: a pipe could not be read.
    forEachNamedEntry (path, [&] (const juce::String& entryPath, const struct stat& info)
    {
        if (folder.entries >= budget || juce::Thread::currentThreadShouldExit())
            return false;

        ++folder.entries;

        if (S_ISDIR (info.st_mode))
            subfolders.push_back ({ entryPath, { info.st_dev, info.st_ino } });
        else if (S_ISREG (info.st_mode) && isPresetName (entryPath.fromLastOccurrenceOf ("/", false, false)))
            folder.presetFiles.emplace_back (entryPath);

        return true;
    });

    entryCount += folder.entries;

    for (const auto& sub : subfolders)
        folder.subfolders.push_back (sub.first);

    return subfolders;
}

void PresetFolderIndex::readFrom (std::vector<std::pair<juce::String, Identity>> pending, size_t depth)
{
    // One level at a time, each level in the order its folders were met.
    while (! pending.empty() && depth <= limits.maxDepth)
    {
        std::vector<std::pair<juce::String, Identity>> next;

        for (const auto& [path, identity] : pending)
        {
            if (folders.size() >= limits.maxFolders || entryCount >= limits.maxEntries || juce::Thread::currentThreadShouldExit())
                return;

            if (folders.count (path) != 0)
                continue;

            if (const auto other = pathOfIdentity.find (identity); other != pathOfIdentity.end())
            {
                struct stat info {};
                if (::stat (other->second.toRawUTF8(), &info) == 0 && Identity { info.st_dev, info.st_ino } == identity)
                    continue; // entered already by another path: a cycle, or two links to one folder

                // Moved here from a folder whose own change is read later: known by its new path
                // from now on. A copy, as forgetting the old path ends the entry that holds it.
                forget (juce::String (other->second));
            }

            add (path, identity, depth);
            auto found = list (path, folders[path], limits.maxEntries - entryCount);
            next.insert (next.end(), found.begin(), found.end());
        }

        pending = std::move (next);
        ++depth;
    }
}

void PresetFolderIndex::add (const juce::String& path, Identity identity, size_t depth)
{
    auto& folder = folders[path];
    folder.identity = identity;
    folder.depth = depth;
    folder.watched = watch != nullptr && watch->watch (path);
    unwatchedCount += folder.watched ? 0u : 1u;
    pathOfIdentity[identity] = path;
}

void PresetFolderIndex::forget (const juce::String& path)
{
    const auto drop = [this] (std::map<juce::String, Folder>::iterator it)
    {
        if (watch != nullptr)
            watch->unwatch (it->first);

        entryCount -= it->second.entries;
        unwatchedCount -= it->second.watched ? 0u : 1u;
        pathOfIdentity.erase (it->second.identity);
        return folders.erase (it);
    };

    if (const auto it = folders.find (path); it != folders.end())
        drop (it);

    // Everything below sorts together right after path + "/" (other names beside it, such as
    // "Cat-2" beside "Cat", may sort between the folder and its contents).
    for (auto it = folders.lower_bound (path + "/"); it != folders.end() && isBelow (it->first, path);)
        it = drop (it);
}
