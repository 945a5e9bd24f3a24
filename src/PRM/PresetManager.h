#pragma once

#include "PRM/FolderWatch.h"
#include "PRM/Preferences.h"
#include "PRM/PresetFolderIndex.h"
#include "PRM/StateHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>

// The preset library and the current preset. The library indexes the preset files below the
// preset root: one category per top-level folder, "User" always present, "All" virtual. It is
// read on the watcher thread, first whole, then folder by folder as the system reports changes
// (looked for once a second), and tells its listeners on the message thread.
// The current preset lives in the processor state (the child "Curr_Preset"), so it travels with
// every saved state; loading, saving and stepping go through the processor's state bytes.
class PresetManager : public juce::ValueTree::Listener,
                      public juce::TimeSliceClient
{
public:
    // A preset as the rest of the program sees it: its file, its name (the file name without
    // its last extension) and its category.
    class Preset
    {
    public:
        Preset (const juce::File& file, const juce::Identifier& category);

        const juce::Identifier& getPresetName() const noexcept { return name; }
        const juce::Identifier& getPresetCategory() const noexcept { return category; }
        const juce::File& getFile() const noexcept { return file; }

        bool operator== (const Preset& other) const noexcept;
        bool operator!= (const Preset& other) const noexcept { return ! operator== (other); }

        juce::File file;
        juce::Identifier name;
        juce::Identifier category;
    };

    // Code point by code point, case-sensitive: upper case sorts before lower case.
    struct IdentifierOrder
    {
        bool operator() (const juce::Identifier& a, const juce::Identifier& b) const
        {
            return a.toString().compare (b.toString()) < 0;
        }
    };

    struct Category
    {
        juce::Identifier name;
        std::map<juce::Identifier, Preset, IdentifierOrder> presets;
    };

    class PresetManagerListener
    {
    public:
        virtual void presetChanged (const Preset& current) = 0;
        virtual void presetListChanged() = 0;

    protected:
        ~PresetManagerListener() = default;
    };

    static const juce::Identifier UserCat;
    static const juce::Identifier AllCat;
    static const juce::Identifier Invalid;
    static const juce::Identifier CurrPresetTreeId;
    static const juce::Identifier CurrPresetFileId;
    static const juce::Identifier CurrPresetCatId;

    // The no-preset value: empty file, name and category "No Preset".
    static Preset noPreset();

    PresetManager (StateHost& processor,
                   juce::AudioProcessorValueTreeState& state,
                   Preferences& preferences,
                   juce::File presetRoot,
                   const juce::String& extension,
                   juce::TimeSliceThread* thread);
    ~PresetManager() override;

    //==============================================================================
    // Library

    // Adds it unless registered, then tells it the current preset at once in either case.
    void addListener (PresetManagerListener* listener);
    void removeListener (PresetManagerListener* listener);

    juce::StringArray getCategories() const;
    int getNumCategories() const;
    juce::Array<Preset> getPresetsInCategory (juce::Identifier category) const;
    juce::Identifier getCatFromLocation (const juce::File& file) const;
    Preset createPresetFromFile (const juce::File& file) const;

    // Whether the file name has the preset extension, in any letter case, after a non-empty name.
    bool isPresetFileName (const juce::String& fileName) const;

    // Reads the whole tree again and adds what is new; true when it added anything. Never removes.
    bool search();
    // Reads the whole tree again, adds what is new and drops what vanished; listeners hear of it
    // through posted calls.
    void rescanAndUpdate();
    // The first slice reads the whole tree; later ones reread only the folders reported changed.
    int useTimeSlice() override;

    //==============================================================================
    // Current preset, loading and saving (message thread)

    void setCurrentPreset (const juce::File& file, const juce::String& category);

    // False, with state and current preset untouched, when the file is missing, too large or
    // does not hold a state of this processor, or when the processor refuses it.
    bool loadPreset (const Preset& preset);

    // False when the bytes did not reach the disk, with the system's reason when asked; the
    // previous file of that name, the current preset and the state's changed mark are then as
    // they were. A missing folder below the preset root (deleted while running) is made again.
    bool savePreset (const juce::File& file, juce::String* reasonIfFailed = nullptr);

    // Steps to the next or previous preset that loads, passing over (and telling of) ones that do
    // not; in an empty library nothing happens.
    void incrementPreset (bool forward);

    // Why a preset did not load.
    enum class LoadFailure
    {
        none,
        missing,
        empty,
        tooLarge,
        unreadable,
        notAPreset
    };

    // What the user is told of a preset that did not load.
    static juce::String describeLoadFailure (const Preset& preset, LoadFailure failure);

    // Called on the message thread with the text of describeLoadFailure when a preset the user
    // asked for does not load: at each failed loadPreset, and once per preset while stepping
    // passes over it (again only after it has loaded since). Empty: nobody is told.
    void setLoadFailureHandler (std::function<void (const juce::String& message)> handler);

    const Preset& getCurrentPreset() const noexcept { return currentPreset; }
    bool isCurrentlySavingPreset() const noexcept { return isSaving.load(); }
    Preset findMatchingPreset (const Preset& preset) const;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

private:
    struct LibraryChange
    {
        bool added = false;
        bool removed = false;
    };

    // Makes the library what the index holds: entries keep their place while their file is
    // indexed or (dropVanished false, or the file still exists) not gone.
    LibraryChange takeIndex (bool dropVanished);
    void announce (LibraryChange change);
    // Adds one preset file below the root that the library lacks, without reading any folder.
    void noteFile (const juce::File& file);
    LoadFailure tryLoad (const Preset& preset);
    void tellLoadFailure (const Preset& preset, LoadFailure failure, bool onlyOnce);
    void postToMessageThread (std::function<void (PresetManager&)> call);

    juce::TimeSliceThread* thread = nullptr;
    Preferences& preferences; // held for the owner; the library reads nothing from it
    StateHost& processor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::ListenerList<PresetManagerListener> listeners;
    mutable juce::ReadWriteLock lock;
    // One rescan at a time: two rescans removing at once would each wait for the other to let
    // go of the read side.
    juce::CriticalSection rescanLock;
    // Used under rescanLock only.
    FolderWatch folderWatch;
    PresetFolderIndex index;
    bool wholeTreeRead = false;
    size_t nextUnwatched = 0;
    std::map<juce::Identifier, Category, IdentifierOrder> categories;
    Preset currentPreset;
    std::atomic<bool> isSaving { false };
    bool isLoading = false;
    bool isSettingCurrent = false;
    juce::File presetRoot;
    juce::String extension;
    std::function<void (const juce::String&)> loadFailureHandler;
    std::set<juce::String> toldFailures;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetManager)
    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
