#include "PRM/PresetManager.h"

#include "PRM/ListenerCalls.h"
#include "PRM/SafeFileWriter.h"
#include "PRM/StateStreamValidator.h"

#include <algorithm>
#include <set>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

const juce::Identifier PresetManager::UserCat { "User" };
const juce::Identifier PresetManager::AllCat { "All" };
const juce::Identifier PresetManager::Invalid { "No Preset" };
const juce::Identifier PresetManager::CurrPresetTreeId { "Curr_Preset" };
const juce::Identifier PresetManager::CurrPresetFileId { "Curr_File" };
const juce::Identifier PresetManager::CurrPresetCatId { "Curr_Cat" };

namespace
{
constexpr int rescanIntervalMs = 1000;

// Folders reread per second that the system could not watch (its watches used up): a tree
// linked in beyond them costs a bounded time, the rest is looked at in later seconds.
constexpr size_t maxUnwatchedRereadsPerSlice = 64;

// The watcher thread's nice value: it yields to every other thread of ours.
constexpr int backgroundNiceValue = 19;

// Presets tried per step past ones that do not load.
constexpr int maxPresetsTriedPerStep = 32;

const juce::Identifier hasChangedId { "has_changed" };

juce::File fileFromStoredPath (const juce::String& path)
{
    // A state from another machine or a damaged one may carry anything here.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::Identifier identifierOrNull (const juce::String& text)
{
    return text.isEmpty() ? juce::Identifier() : juce::Identifier (text);
}

// The preset a "Curr_Preset" child names, as it names it.
PresetManager::Preset presetNamedBy (const juce::ValueTree& child)
{
    return { fileFromStoredPath (child[PresetManager::CurrPresetFileId].toString()),
             identifierOrNull (child[PresetManager::CurrPresetCatId].toString()) };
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
      index (presetRootToUse, [this] (const juce::String& name) { return isPresetFileName (name); }, &folderWatch),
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

    categories.try_emplace (UserCat, Category { UserCat, {} });

    // With a watcher thread the tree is read there, so a large library (or a link into a huge
    // tree) never holds up the message thread; until then a preset being loaded is noted alone.
    if (thread != nullptr)
        thread->addTimeSliceClient (this, 0);
    else
        search();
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
        // Sorted once, stably, rather than inserted one by one: of presets with one name the
        // earlier category's comes first, and 20,000 presets take milliseconds, not a second.
        std::vector<const Preset*> all;

        for (const auto& entry : categories)
            for (const auto& preset : entry.second.presets)
                all.push_back (&preset.second);

        std::stable_sort (all.begin(), all.end(), [] (const Preset* a, const Preset* b)
                          { return PresetNameOrder::compareElements (*a, *b) < 0; });
        presets.ensureStorageAllocated ((int) all.size());

        for (const auto* preset : all)
            presets.add (*preset);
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
PresetManager::LibraryChange PresetManager::takeIndex (bool dropVanished)
{
    std::map<juce::Identifier, Category, IdentifierOrder> next;
    next.try_emplace (UserCat, Category { UserCat, {} });

    const auto rootPrefix = juce::File::addTrailingSeparator (presetRoot.getFullPathName());
    std::set<juce::String> indexed;
    std::vector<Preset> found;

    index.forEachPresetFile ([&] (const juce::File& file)
    {
        // The top-level element below the root, as getCatFromLocation finds it, from the path.
        const auto path = file.getFullPathName();
        indexed.insert (path);
        found.emplace_back (file, juce::Identifier (path.substring (rootPrefix.length()).upToFirstOccurrenceOf ("/", false, false)));
    });

    LibraryChange change;

    // Merged under the write side: a preset noted on the message thread meanwhile (one just
    // saved) is among what the library holds, and so is kept.
    const juce::ScopedWriteLock writeLock (lock);

    // What the library holds keeps its place: of two files of one name in one category, the one
    // met first stays while its file exists.
    for (const auto& [categoryName, category] : categories)
    {
        for (const auto& [presetName, preset] : category.presets)
        {
            const auto& file = preset.getFile();

            if (! dropVanished || indexed.count (file.getFullPathName()) != 0 || StateStreamValidator::isRegularFile (file))
                next.try_emplace (categoryName, Category { categoryName, {} }).first->second.presets.try_emplace (presetName, preset);
            else
                change.removed = true;
        }
    }

    for (const auto& preset : found)
    {
        auto category = next.try_emplace (preset.getPresetCategory(), Category { preset.getPresetCategory(), {} });
        change.added = category.first->second.presets.try_emplace (preset.getPresetName(), preset).second || change.added;
    }

    // A category goes with its last preset; "User" stays.
    change.removed = change.removed || std::any_of (categories.begin(), categories.end(), [&] (const auto& entry)
                                                    { return next.count (entry.first) == 0; });
    categories.swap (next);
    return change;
}

void PresetManager::announce (LibraryChange change)
{
    if (change.added || change.removed)
        postToMessageThread ([] (PresetManager& manager)
                             {
                                 callEachListener (manager.listeners, [] (PresetManagerListener& l) { l.presetListChanged(); });
                             });

    if (change.removed)
        postToMessageThread ([] (PresetManager& manager)
                             {
                                 const auto match = manager.findMatchingPreset (manager.currentPreset);

                                 if (match.getPresetCategory() != manager.currentPreset.getPresetCategory())
                                     manager.setCurrentPreset (match.getFile(), match.getPresetCategory().toString());
                             });
}

bool PresetManager::search()
{
    const juce::ScopedLock serialise (rescanLock);
    index.readAll();
    const auto change = takeIndex (false);
    wholeTreeRead = true;
    return change.added;
}

void PresetManager::rescanAndUpdate()
{
    const juce::ScopedLock serialise (rescanLock);
    index.readAll();

    if (juce::Thread::currentThreadShouldExit())
        return; // cut short: what was read is not the tree

    announce (takeIndex (true));
    wholeTreeRead = true;
}

int PresetManager::useTimeSlice()
{
    const juce::ScopedLock serialise (rescanLock);

    if (! wholeTreeRead)
    {
        // Reading a large tree takes the watcher a while at start; the window opening meanwhile
        // comes first. (The scheduler takes a thread's own nice value; our threads share a
        // process and its time.)
        if (thread != nullptr && juce::Thread::getCurrentThread() == thread)
            ::setpriority (PRIO_PROCESS, (id_t) ::syscall (SYS_gettid), backgroundNiceValue);

        rescanAndUpdate();

        if (! wholeTreeRead)
            return rescanIntervalMs; // cut short by the thread's end: nothing more to do

        // A save into a preset folder that a kill cut short left its temporary file there; the
        // folders are known only now.
        std::set<juce::String> presetFolders;
        index.forEachPresetFile ([&] (const juce::File& file) { presetFolders.insert (file.getParentDirectory().getFullPathName()); });

        for (const auto& folder : presetFolders)
            SafeFileWriter::removeStaleTemporaries (juce::File (folder));

        // A preset restored before the library was read may live elsewhere now: find it again.
        postToMessageThread ([] (PresetManager& manager)
                             {
                                 auto child = manager.valueTreeState.state.getChildWithName (CurrPresetTreeId);

                                 if (child.isValid() && manager.findMatchingPreset (presetNamedBy (child)) != manager.currentPreset)
                                     manager.valueTreePropertyChanged (child, CurrPresetFileId);
                             });
        return rescanIntervalMs;
    }

    const auto changes = folderWatch.takeChanges();

    // Without notifications for the root (none from the system, some dropped, or a root that
    // went and came back) only a whole read is sure to see everything.
    if (! folderWatch.isAvailable() || changes.lostTrack || (! index.holdsRoot() && presetRoot.isDirectory()))
    {
        rescanAndUpdate();
        return rescanIntervalMs;
    }

    bool changed = false;

    for (const auto& folder : changes.folders)
        changed = index.reread (folder) || changed;

    if (index.numUnwatchedFolders() > 0)
    {
        const auto unwatched = index.unwatchedFolders();

        for (size_t i = 0; i < std::min (unwatched.size(), maxUnwatchedRereadsPerSlice); ++i)
            changed = index.reread (unwatched[(nextUnwatched++) % unwatched.size()]) || changed;
    }

    if (changed)
        announce (takeIndex (true));

    return rescanIntervalMs;
}

void PresetManager::noteFile (const juce::File& file)
{
    if (! file.isAChildOf (presetRoot) || ! isPresetFileName (file.getFileName()) || ! StateStreamValidator::isRegularFile (file))
        return;

    const auto preset = createPresetFromFile (file);
    bool added = false;

    {
        const juce::ScopedWriteLock writeLock (lock);
        auto category = categories.try_emplace (preset.getPresetCategory(), Category { preset.getPresetCategory(), {} });
        added = category.first->second.presets.try_emplace (preset.getPresetName(), preset).second;
    }

    if (added)
        announce ({ true, false });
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

    const auto stated = presetNamedBy (tree);

    // The file named is noted at once: the library may not have read its folder yet (at start,
    // or a preset saved a moment ago).
    noteFile (stated.getFile());
    currentPreset = isSettingCurrent ? stated : findMatchingPreset (stated);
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

PresetManager::LoadFailure PresetManager::tryLoad (const Preset& preset)
{
    using Problem = StateStreamValidator::FileProblem;
    const auto& file = preset.getFile();

    // The bytes are read into memory, not mapped: what was checked is exactly what the
    // processor parses, whatever happens to the file meanwhile.
    juce::MemoryBlock bytes;
    auto problem = Problem::none;

    if (! StateStreamValidator::readFileBounded (file, bytes, &problem))
        return problem == Problem::notRegular ? LoadFailure::missing
             : problem == Problem::tooLarge   ? LoadFailure::tooLarge
                                              : LoadFailure::unreadable;

    if (bytes.isEmpty())
        return LoadFailure::empty;

    juce::String rootType;

    if (! StateStreamValidator::isValid (bytes.getData(), bytes.getSize(), &rootType)
        || rootType != valueTreeState.state.getType().toString())
        return LoadFailure::notAPreset; // nothing changes

    const bool wasLoading = isLoading;
    isLoading = true;
    const bool applied = processor.applyState (bytes.getData(), (int) bytes.getSize());
    isLoading = wasLoading;

    if (! applied)
        return LoadFailure::notAPreset; // the processor kept its state, so the current preset stays too

    toldFailures.erase (file.getFullPathName());
    setCurrentPreset (file, preset.getPresetCategory().toString());
    return LoadFailure::none;
}

bool PresetManager::loadPreset (const Preset& preset)
{
    const auto failure = tryLoad (preset);

    if (failure != LoadFailure::none && preset.getFile() != juce::File())
        tellLoadFailure (preset, failure, false);

    return failure == LoadFailure::none;
}

juce::String PresetManager::describeLoadFailure (const Preset& preset, LoadFailure failure)
{
    static const std::map<LoadFailure, const char*> reasons {
        { LoadFailure::missing, "its file is gone" },
        { LoadFailure::empty, "its file is empty" },
        { LoadFailure::tooLarge, "its file is far larger than any preset" },
        { LoadFailure::unreadable, "its file cannot be read" },
        { LoadFailure::notAPreset, "its file does not hold a preset of this effect" },
    };

    const auto reason = reasons.find (failure);

    return "The preset \"" + preset.getPresetName().toString() + "\" (" + preset.getPresetCategory().toString()
           + ") could not be loaded: " + (reason != reasons.end() ? reason->second : "") + ".";
}

void PresetManager::setLoadFailureHandler (std::function<void (const juce::String&)> handler)
{
    loadFailureHandler = std::move (handler);
}

void PresetManager::tellLoadFailure (const Preset& preset, LoadFailure failure, bool onlyOnce)
{
    if (loadFailureHandler == nullptr)
        return;

    if (! toldFailures.insert (preset.getFile().getFullPathName()).second && onlyOnce)
        return;

    loadFailureHandler (describeLoadFailure (preset, failure));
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
        noteFile (file); // the library holds the new preset at once
        return true;
    }

    if (hadChangedMark)
        state.setProperty (hasChangedId, previousChangedMark, nullptr);

    setCurrentPreset (previousFile, previousCategory);
    return fail (written.getErrorMessage());
}

void PresetManager::incrementPreset (bool forward)
{
    // Every preset of every category in library order forms one ring; empty categories simply
    // have no place in it. Copied, so the library may change while presets load.
    std::vector<Preset> ring;
    int currentIndex = -1;
    int firstIndex = 0;

    {
        const juce::ScopedReadLock readLock (lock);
        int firstOfCurrentCategory = -1;

        for (const auto& entry : categories)
        {
            for (const auto& preset : entry.second.presets)
            {
                if (entry.first == currentPreset.getPresetCategory())
                {
                    if (firstOfCurrentCategory < 0)
                        firstOfCurrentCategory = (int) ring.size();

                    if (preset.first == currentPreset.getPresetName())
                        currentIndex = (int) ring.size();
                }

                ring.push_back (preset.second);
            }
        }

        if (currentIndex >= 0)
            firstIndex = currentIndex + (forward ? 1 : -1);
        else if (firstOfCurrentCategory >= 0)
            firstIndex = firstOfCurrentCategory;
    }

    if (ring.empty())
        return; // no preset anywhere: the arrows have nothing to step to

    const int size = (int) ring.size();
    const int step = forward ? 1 : -1;

    // A preset that does not load is passed over (and told of once), so one broken file does
    // not stop the arrows; past every other preset they stay where they are.
    for (int tried = 0; tried < std::min (size, maxPresetsTriedPerStep); ++tried)
    {
        const int at = ((firstIndex + step * tried) % size + size) % size;

        if (tried > 0 && at == currentIndex)
            return;

        const auto failure = tryLoad (ring[(size_t) at]);

        if (failure == LoadFailure::none)
            return;

        tellLoadFailure (ring[(size_t) at], failure, true);
    }
}
