#pragma once

#include "PRM/StateStreamValidator.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>

// The user's preferences: a small value tree of type "preferences" kept in one file. Every
// change is written at once; a time-slice thread polls the file and reloads it when its
// modification time changes, so an edit made from outside reaches the running program.
// Other parts keep their own keys in the tree (the favourites, the window scale).
class Preferences : public juce::ValueTree::Listener,
                    public juce::TimeSliceClient
{
public:
    Preferences (const juce::String& path, juce::TimeSliceThread* thread);
    ~Preferences() override;

    // Reads the file into the tree, or creates it from the tree when it is missing. A file that
    // is not a preferences tree (or no regular file at all, which is never opened) is moved
    // aside, to the file name plus ".corrupt" (".corrupt.2" and on when that is taken, at most
    // five copies, the oldest making way), and replaced by the tree in memory, which stays as it
    // was; the log says so, and the result is false. (The poll waits one more round before it
    // sets a file aside: it may still be being written from outside.) A file this process may not
    // read is no damaged one: it stays as it is, the tree keeps what it holds, nothing is saved
    // over the file until it can be read again (each poll tries), and the log says so once; the
    // result is false.
    bool loadFromDisk();

    // Writes the tree to the file, all or nothing; a missing file is written anew, with its
    // folders. False when a folder stands where the file should be, when the file could not be
    // read (nothing goes over what is not known), when the tree holds what the reader would
    // refuse (a name that is not UTF-8, say), or when the bytes did not reach the disk; the
    // previous file is then intact. When another writer changed the file since this store last
    // read it (another copy of the app, another instance in a host), its changes and this
    // store's are merged: whatever this store changed since its last load or save wins, the rest
    // of the file is kept, and the tree takes the merged content at the next poll. So every
    // change of either writer stays, and of two changes of one key the later one.
    bool saveToDisk();

    // Whether the last save reached the disk; its reason when it did not. Read under the lock by
    // whoever made the change, to learn whether it was kept.
    juce::Result getLastSaveResult() const;

    // Told (on the saving thread) the reason when a save fails after the last one succeeded: once
    // per run of failures, so a user clicking on is not told again until saving works. A failure
    // not yet told is told at once when the reporter is set. A save held back over a file that
    // cannot be read fails (nothing reached the disk) but is not told: the log said it once.
    void setFailureReporter (std::function<void (const juce::String& reason)> reporter);

    // Makes a change of the tree that is not saved: one that puts back what the file holds (a
    // change the file could not take, undone). Under the write lock.
    template <typename Change>
    void changeWithoutSaving (Change&& change)
    {
        const bool wasSuspended = savingSuspended.exchange (true);
        change();
        savingSuspended = wasSuspended;
    }

    // A missing property is first stored with the default, which saves the file.
    juce::var getProperty (const juce::String& name, juce::var defaultValue);
    void setProperty (const juce::String& name, const juce::var& value);

    // Direct access for the favourites store, which listens to this very tree object (so it
    // hears a reload replace it) and holds the write lock while it edits. The tree may be
    // replaced by a reload as soon as the lock is released.
    juce::ValueTree& getTree() noexcept { return tree; }
    juce::ReadWriteLock& getLock() noexcept { return lock; }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

    // The poll: reloads when the file's modification time differs from the one last seen.
    int useTimeSlice() override;

    // Milliseconds of the file's last modification; 0 when it cannot be queried.
    static juce::int64 modificationTimeMs (const juce::File& f);

private:
    enum class LoadOutcome { loaded, created, refusedKept, refusedSetAside, unreadable, failed };

    // A write's result, and whether it was held back over a file that could not be read: decided
    // under the lock where the write looked, as a poll may find the file otherwise right after.
    struct WriteOutcome
    {
        juce::Result result;
        bool heldBack = false;
    };

    LoadOutcome load (bool setAsideWhenRefused);
    void saveChange();
    bool writeTree();
    WriteOutcome writeTreeToFile();
    bool writeTreeCreatingFolder();
    bool noteSaveResult (const juce::Result& result, bool heldBack = false);
    void setAsideAndRewrite (StateStreamValidator::FileProblem problem);

    const juce::Identifier typeId { "preferences" };
    juce::ReadWriteLock lock;
    const juce::String filePath;
    std::atomic<juce::int64> lastModifiedMs { 0 };
    juce::int64 refusedModifiedMs = 0; // poll thread only
    std::atomic<bool> fileUnreadable { false }; // saves are held back while it is
    juce::ValueTree tree;
    juce::TimeSliceThread* thread = nullptr;

    // What the file and the tree last agreed on, for merging with another writer's saves.
    juce::CriticalSection syncLock;
    juce::ValueTree treeAsLastSynced;   // the tree as last loaded or saved
    juce::MemoryBlock fileAsLastSeen;   // the file's bytes as last loaded or written
    bool memoryBehindFile = false;      // a merge was written that the tree has not taken yet

    std::atomic<bool> savingSuspended { false };
    juce::Result lastSaveResult = juce::Result::ok();
    mutable juce::CriticalSection reporterLock;
    std::function<void (const juce::String&)> failureReporter;
    bool failureTold = false;           // the current run of failures was reported
    bool lastSaveHeldBack = false;      // the last save failed only as held back over an unreadable file

    JUCE_DECLARE_NON_COPYABLE (Preferences)
};
