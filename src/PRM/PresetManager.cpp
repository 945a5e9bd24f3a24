#include "PRM/PresetManager.h"

#include "PRM/ListenerCalls.h"
#include "PRM/SafeFileWriter.h"
#include "PRM/StateStreamValidator.h"
#include "PRM/Utf8.h"

#include <cstring>
#include <dirent.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <vector>

const juce::Identifier PresetManager::UserCat { "User" };
const juce::Identifier PresetManager::AllCat { "All" };
const juce::Identifier PresetManager::Invalid { "No Preset" };
const juce::Identifier PresetManager::CurrPresetTreeId { "Curr_Preset" };
const juce::Identifier PresetManager::CurrPresetFileId { "Curr_File" };
const juce::Identifier PresetManager::CurrPresetCatId { "Curr_Cat" };

namespace
{
constexpr int firstRescanDelayMs = 1000;
constexpr int rescanIntervalMs = 1000;

// Folders nested deeper than this are not entered: bounds the scan's recursion.
constexpr size_t maxFolderDepth = 32;

const juce::Identifier hasChangedId { "has_changed" };

// A folder as the file system knows it, whatever path (or link) led to it.
using FolderIdentity = std::pair<dev_t, ino_t>;

// Calls visit (file, info) for each entry of a folder whose name is valid UTF-8, with the status
// of what the entry leads to (links followed); entries that lead nowhere are passed over. The
// names are read raw: the framework's own directory iterator makes a juce::String of every name
// before anyone can look at it, and one that is not UTF-8 (a Latin-1 "Voilà" unzipped from a
// pack made elsewhere) overflows that string's buffer. Such a name is no preset we could list,
// load or show, so it is skipped, and so is a folder of such a name.
template <typename Visit>
void forEachNamedEntry (const juce::File& folder, Visit&& visit)
{
    DIR* const dir = ::opendir (folder.getFullPathName().toRawUTF8());

    if (dir == nullptr)
        return;

    const auto prefix = juce::File::addTrailingSeparator (folder.getFullPathName());

    while (const auto* entry = ::readdir (dir))
    {
        const char* const name = entry->d_name;
        const auto length = std::strlen (name);

        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0 || ! Utf8::isValid (name, length))
            continue;

        const juce::File file (prefix + juce::String::fromUTF8 (name, (int) length));
        struct stat info {};

        if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
            visit (file, info);
    }

    ::closedir (dir);
}

juce::File fileFromStoredPath (const juce::String& path)
{
    // A state from another machine or a damaged one may carry anything here.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::Identifier identifierOrNull (const juce::String& text)
{
    return text.isEmpty() ? juce::Identifier() : juce::Identifier (text);
}

struct PresetNameOrder
{
    static int compareElements (const PresetManager::Preset& a, const PresetManager::Preset& b)
    {
        return a.getPresetName().toString().compare (b.getPresetName().toString());
    }
};
} // namespace

//==============================================================================
PresetManager::Preset::Preset (const juce::File& f, const juce::Identifier& c)
    : file (f),
      name (Invalid),
      category (c)
{
    const auto text = f.getFileNameWithoutExtension();

    if (f.getFullPathName().isNotEmpty() && text.isNotEmpty())
        name = text;
}

bool PresetManager::Preset::operator== (const Preset& other) const noexcept
{
    return file == other.file && name == other.name && category == other.category;
}

PresetManager::Preset PresetManager::noPreset()
{
    return Preset (juce::File(), Invalid);
}

//==============================================================================
PresetManager::PresetManager (StateHost& processorToUse,
                              juce::AudioProcessorValueTreeState& state,
                              Preferences& preferencesToUse,
                              juce::File presetRootToUse,
                              const juce::String& extensionToUse,
                              juce::TimeSliceThread* threadToUse)
    : thread (threadToUse),
      preferences (preferencesToUse),
      processor (processorToUse),
      valueTreeState (state),
      currentPreset (noPreset()),
      presetRoot (presetRootToUse),
      extension (extensionToUse)
{
    // The shared weak-reference record is made here, once, so the watcher thread only ever
    // copies it and never races the message thread to create it.
    juce::WeakReference<PresetManager> { this };

    valueTreeState.state.addListener (this);

    const auto userFolder = presetRoot.getChildFile (UserCat.toString());

    if (! userFolder.isDirectory())
        userFolder.createDirectory();

    search();
    jassert (userFolder.isDirectory());

    if (thread != nullptr)
        thread->addTimeSliceClient (this, firstRescanDelayMs);
}

PresetManager::~PresetManager()
{
    // Leaving the thread waits for a rescan under way; after it nothing posts any more, and
    // what was posted finds its weak reference empty.
    if (thread != nullptr)
        thread->removeTimeSliceClient (this);

    masterReference.clear();
    valueTreeState.state.removeListener (this);
}

//==============================================================================
void PresetManager::addListener (PresetManagerListener* listener)
{
    if (listener == nullptr)
    {
        jassertfalse;
        return;
    }

    listeners.add (listener);
    listener->presetChanged (currentPreset);
}

void PresetManager::removeListener (PresetManagerListener* listener)
{
    listeners.remove (listener);
}

juce::StringArray PresetManager::getCategories() const
{
    juce::StringArray names { AllCat.toString() };
    const juce::ScopedReadLock readLock (lock);

    for (const auto& entry : categories)
        names.addIfNotAlreadyThere (entry.first.toString());

    return names;
}

int PresetManager::getNumCategories() const
{
    // Counted from the list itself, so a real folder "All" does not count twice.
    return getCategories().size();
}

juce::Array<PresetManager::Preset> PresetManager::getPresetsInCategory (juce::Identifier category) const
{
    juce::Array<Preset> presets;
    const juce::ScopedReadLock readLock (lock);

    if (category == AllCat)
    {
        PresetNameOrder order;

        for (const auto& entry : categories)
            for (const auto& preset : entry.second.presets)
                presets.addSorted (order, preset.second);
    }
    else if (const auto found = categories.find (category); found != categories.end())
    {
        for (const auto& preset : found->second.presets)
            presets.add (preset.second);
    }

    return presets;
}

juce::Identifier PresetManager::getCatFromLocation (const juce::File& file) const
{
    const auto parent = file.getParentDirectory();

    if (parent.getParentDirectory() == presetRoot && parent != presetRoot)
        return parent.getFileName().isNotEmpty() ? juce::Identifier (parent.getFileName()) : UserCat;

    if (! file.isAChildOf (presetRoot))
        return UserCat;

    // The element right below the root: the top-level folder, or the file itself when it lies
    // in the root.
    auto element = file;

    while (element.getParentDirectory() != presetRoot)
        element = element.getParentDirectory();

    return element.getFileName().isNotEmpty() ? juce::Identifier (element.getFileName()) : UserCat;
}

PresetManager::Preset PresetManager::createPresetFromFile (const juce::File& file) const
{
    return Preset (file, getCatFromLocation (file));
}

bool PresetManager::isPresetFileName (const juce::String& fileName) const
{
    // Letter case never matters (LOUD.KQP is a preset); a name that is only the extension is none.
    return fileName.length() > extension.length() && fileName.endsWithIgnoreCase (extension);
}

//==============================================================================
juce::Array<juce::File> PresetManager::findPresetFiles() const
{
    juce::Array<juce::File> found;
    std::set<FolderIdentity> visited;

    // Links are followed, but each folder is entered once per scan, whatever number of paths
    // lead to it: a cycle ends, and folders that each link twice to the next cost no more than
    // the folders themselves. Only regular files are presets: a pipe could not be read.
    std::function<void (const juce::File&, size_t)> scan = [&] (const juce::File& folder, size_t depth)
    {
        forEachNamedEntry (folder, [&] (const juce::File& file, const struct stat& info)
        {
            if (S_ISDIR (info.st_mode))
            {
                if (depth < maxFolderDepth && visited.insert ({ info.st_dev, info.st_ino }).second)
                    scan (file, depth + 1);
            }
            else if (S_ISREG (info.st_mode) && isPresetFileName (file.getFileName()))
            {
                found.add (file);
            }
        });
    };

    struct stat rootInfo {};

    if (::stat (presetRoot.getFullPathName().toRawUTF8(), &rootInfo) == 0 && S_ISDIR (rootInfo.st_mode))
    {
        visited.insert ({ rootInfo.st_dev, rootInfo.st_ino });
        scan (presetRoot, 1);
    }

    return found;
}

bool PresetManager::search()
{
    const juce::ScopedLock serialise (rescanLock);
    const auto files = findPresetFiles();
    bool added = false;

    {
        const juce::ScopedWriteLock writeLock (lock);
        categories.try_emplace (UserCat, Category { UserCat, {} });
    }

    for (const auto& file : files)
    {
        const juce::ScopedWriteLock writeLock (lock);
        const auto categoryName = getCatFromLocation (file);
        auto category = categories.try_emplace (categoryName, Category { categoryName, {} });
        added = added || category.second;

        // The first file met keeps a name; a later one of the same name does not replace it.
        const Preset preset (file, categoryName);
        added = category.first->second.presets.try_emplace (preset.getPresetName(), preset).second || added;
    }

    return added;
}

void PresetManager::rescanAndUpdate()
{
    const juce::ScopedLock serialise (rescanLock);
    const bool added = search();

    std::vector<std::pair<juce::Identifier, juce::Identifier>> vanishedPresets;
    std::vector<juce::Identifier> emptiedCategories;

    {
        // Collected under the read side and removed after it is released: the framework's lock
        // lets only a sole reader take the write side.
        const juce::ScopedReadLock readLock (lock);

        for (const auto& [categoryName, category] : categories)
        {
            size_t vanishedHere = 0;

            for (const auto& [presetName, preset] : category.presets)
            {
                if (! StateStreamValidator::isRegularFile (preset.getFile()))
                {
                    vanishedPresets.emplace_back (categoryName, presetName);
                    ++vanishedHere;
                }
            }

            if (vanishedHere == category.presets.size() && categoryName != UserCat)
                emptiedCategories.push_back (categoryName);
        }
    }

    for (const auto& [categoryName, presetName] : vanishedPresets)
    {
        const juce::ScopedWriteLock writeLock (lock);
        categories[categoryName].presets.erase (presetName);
    }

    for (const auto& categoryName : emptiedCategories)
    {
        const juce::ScopedWriteLock writeLock (lock);
        categories.erase (categoryName);
    }

    const bool removed = ! vanishedPresets.empty() || ! emptiedCategories.empty();

    if (added || removed)
        postToMessageThread ([] (PresetManager& manager)
                             {
                                 callEachListener (manager.listeners, [] (PresetManagerListener& l) { l.presetListChanged(); });
                             });

    if (removed)
        postToMessageThread ([] (PresetManager& manager)
                             {
                                 const auto match = manager.findMatchingPreset (manager.currentPreset);

                                 if (match.getPresetCategory() != manager.currentPreset.getPresetCategory())
                                     manager.setCurrentPreset (match.getFile(), match.getPresetCategory().toString());
                             });
}

int PresetManager::useTimeSlice()
{
    rescanAndUpdate();
    return rescanIntervalMs;
}

void PresetManager::postToMessageThread (std::function<void (PresetManager&)> call)
{
    juce::WeakReference<PresetManager> weakThis (this);

    juce::MessageManager::callAsync ([weakThis, call = std::move (call)]
                                     {
                                         if (auto* manager = weakThis.get())
                                             call (*manager);
                                     });
}

//==============================================================================
void PresetManager::setCurrentPreset (const juce::File& file, const juce::String& category)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    auto child = valueTreeState.state.getOrCreateChildWithName (CurrPresetTreeId, nullptr);

    juce::ValueTree properties (CurrPresetTreeId);
    properties.setProperty (CurrPresetFileId, file.getFullPathName(), nullptr);
    properties.setProperty (CurrPresetCatId, category, nullptr);
    child.copyPropertiesFrom (properties, nullptr);

    // Announced again whether or not they changed, so the current preset is derived from the
    // final values in any case.
    child.sendPropertyChangeMessage (CurrPresetFileId);
    child.sendPropertyChangeMessage (CurrPresetCatId);
}

void PresetManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // Checked first: the processor may mark its state changed on another thread, and that
    // notification must pass here without a word.
    if (! tree.hasType (CurrPresetTreeId))
        return;

    jassert (juce::MessageManager::existsAndIsCurrentThread());

    const Preset stated (fileFromStoredPath (tree[CurrPresetFileId].toString()),
                         identifierOrNull (tree[CurrPresetCatId].toString()));

    currentPreset = isSettingCurrent ? stated : findMatchingPreset (stated);
    rescanAndUpdate();
    callEachListener (listeners, [this] (PresetManagerListener& l) { l.presetChanged (currentPreset); });
}

void PresetManager::valueTreeRedirected (juce::ValueTree& tree)
{
    if (isLoading)
        return; // loadPreset sets the current preset itself

    auto child = tree.getChildWithName (CurrPresetTreeId);

    if (child.isValid())
        valueTreePropertyChanged (child, CurrPresetFileId);
}

PresetManager::Preset PresetManager::findMatchingPreset (const Preset& preset) const
{
    const juce::ScopedReadLock readLock (lock);

    if (const auto category = categories.find (preset.getPresetCategory()); category != categories.end())
        if (const auto found = category->second.presets.find (preset.getPresetName()); found != category->second.presets.end())
            return found->second;

    for (const auto& entry : categories)
        if (const auto found = entry.second.presets.find (preset.getPresetName()); found != entry.second.presets.end())
            return found->second;

    return noPreset();
}

bool PresetManager::loadPreset (const Preset& preset)
{
    const auto& file = preset.getFile();

    if (! file.existsAsFile() || file.getSize() == 0)
    {
        jassertfalse; // nothing to load
        return false;
    }

    // The bytes are read into memory, not mapped: what was checked is exactly what the
    // processor parses, whatever happens to the file meanwhile.
    juce::MemoryBlock bytes;
    juce::String rootType;

    if (! StateStreamValidator::readFileBounded (file, bytes)
        || ! StateStreamValidator::isValid (bytes.getData(), bytes.getSize(), &rootType)
        || rootType != valueTreeState.state.getType().toString())
        return false; // not a state of this processor: nothing changes

    const bool wasLoading = isLoading;
    isLoading = true;
    const bool applied = processor.applyState (bytes.getData(), (int) bytes.getSize());
    isLoading = wasLoading;

    if (! applied)
        return false; // the processor kept its state, so the current preset stays too

    setCurrentPreset (file, preset.getPresetCategory().toString());
    return true;
}

bool PresetManager::savePreset (const juce::File& file, juce::String* reasonIfFailed)
{
    jassert (! file.isDirectory());

    const auto fail = [reasonIfFailed] (const juce::String& reason)
    {
        if (reasonIfFailed != nullptr)
            *reasonIfFailed = reason;

        return false;
    };

    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return fail ("A folder has that name");

    // The preset folders may have been deleted while running; a save puts back what it needs.
    if (file.isAChildOf (presetRoot))
        if (const auto folder = SafeFileWriter::makeFolder (file.getParentDirectory()); folder.failed())
            return fail (folder.getErrorMessage());

    const auto category = getCatFromLocation (file);
    auto& state = valueTreeState.state;

    // What a failed save puts back: nothing was saved, so the state still stands for the preset
    // it named and still carries its changes.
    const auto previous = state.getChildWithName (CurrPresetTreeId);
    const auto previousFile = fileFromStoredPath (previous[CurrPresetFileId].toString());
    const auto previousCategory = previous.isValid() ? previous[CurrPresetCatId].toString() : Invalid.toString();
    const bool hadChangedMark = state.hasProperty (hasChangedId);
    const auto previousChangedMark = state[hasChangedId];

    isSaving = true;

    {
        const bool wasSettingCurrent = isSettingCurrent;
        isSettingCurrent = true;
        setCurrentPreset (file, category.toString());
        isSettingCurrent = wasSettingCurrent;
    }

    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    isSaving = false;

    const auto written = SafeFileWriter::replaceContent (file, bytes);

    if (written.wasOk())
    {
        rescanAndUpdate(); // the library holds the new preset at once
        return true;
    }

    if (hadChangedMark)
        state.setProperty (hasChangedId, previousChangedMark, nullptr);

    setCurrentPreset (previousFile, previousCategory);
    return fail (written.getErrorMessage());
}

void PresetManager::incrementPreset (bool forward)
{
    std::optional<Preset> target;

    {
        const juce::ScopedReadLock readLock (lock);

        // Every preset of every category in library order forms one ring; empty categories
        // simply have no place in it.
        std::vector<const Preset*> ring;
        int currentIndex = -1;

        for (const auto& entry : categories)
        {
            for (const auto& preset : entry.second.presets)
            {
                if (entry.first == currentPreset.getPresetCategory() && preset.first == currentPreset.getPresetName())
                    currentIndex = (int) ring.size();

                ring.push_back (&preset.second);
            }
        }

        if (ring.empty())
        {
            jassertfalse; // no preset anywhere
            return;
        }

        const int size = (int) ring.size();

        if (currentIndex >= 0)
        {
            target = *ring[(size_t) ((currentIndex + (forward ? 1 : size - 1)) % size)];
        }
        else if (const auto category = categories.find (currentPreset.getPresetCategory());
                 category != categories.end() && ! category->second.presets.empty())
        {
            target = category->second.presets.begin()->second;
        }
        else
        {
            target = *ring.front();
        }
    }

    loadPreset (*target);
}
