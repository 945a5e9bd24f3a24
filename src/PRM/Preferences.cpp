#include "PRM/Preferences.h"

#include "PRM/SafeFileWriter.h"
#include "PRM/SetAside.h"
#include "PRM/StateStreamValidator.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int firstPollDelayMs = 1000;
constexpr int pollIntervalMs = 500;
// How long a save waits for another process's save to end before it goes on regardless: far
// longer than a save takes even on a busy disk, short enough that a stopped process holding the
// lock cannot freeze this one.
constexpr int folderLockWaitMs = 2000;

// Keeps another process's save (another copy of the app, another instance in a host) out between
// reading the file and replacing it. An advisory lock on the folder, so no extra file appears;
// the wait is bounded, as a process that stopped while holding it must not freeze this one.
class FolderLock
{
public:
    explicit FolderLock (const juce::File& folder)
        : fd (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_DIRECTORY))
    {
        for (int waitedMs = 0; fd >= 0 && ! locked && waitedMs < folderLockWaitMs; waitedMs += 2)
        {
            locked = ::flock (fd, LOCK_EX | LOCK_NB) == 0;

            if (! locked)
                juce::Thread::sleep (2);
        }
    }

    ~FolderLock()
    {
        if (fd >= 0)
            ::close (fd); // releases the lock
    }

    FolderLock (const FolderLock&) = delete;
    FolderLock& operator= (const FolderLock&) = delete;

private:
    const int fd;
    bool locked = false;
};

bool haveSameProperty (const juce::ValueTree& a, const juce::ValueTree& b, const juce::Identifier& name)
{
    return a.hasProperty (name) == b.hasProperty (name) && a[name].equalsWithSameType (b[name]);
}

// Three-way merge by property name and child type: what this store changed since base wins, and
// what the other writer changed in the file meanwhile comes in, additions and removals alike.
juce::ValueTree merge (const juce::ValueTree& base, const juce::ValueTree& ours, const juce::ValueTree& theirs)
{
    juce::ValueTree result (ours.getType());

    const auto takeProperty = [&] (const juce::Identifier& name)
    {
        if (result.hasProperty (name))
            return;

        const auto& source = haveSameProperty (ours, base, name) ? theirs : ours;

        if (source.hasProperty (name))
            result.setProperty (name, source[name], nullptr);
    };

    for (int i = 0; i < theirs.getNumProperties(); ++i)
        takeProperty (theirs.getPropertyName (i));

    for (int i = 0; i < ours.getNumProperties(); ++i)
        takeProperty (ours.getPropertyName (i));

    // A child of a type that only one side still has was added by that side when base lacks it,
    // and removed by the other when base has it.
    const auto takeChild = [&] (const juce::ValueTree& child)
    {
        const auto type = child.getType();

        if (result.getChildWithName (type).isValid())
            return;

        const auto inBase = base.getChildWithName (type);
        const auto inOurs = ours.getChildWithName (type);
        const auto inTheirs = theirs.getChildWithName (type);

        if (inOurs.isValid() && inTheirs.isValid())
            result.appendChild (merge (inBase.isValid() ? inBase : juce::ValueTree (type), inOurs, inTheirs), nullptr);
        else if (! inBase.isValid())
            result.appendChild (child.createCopy(), nullptr);
    };

    for (const auto& child : theirs)
        takeChild (child);

    for (const auto& child : ours)
        takeChild (child);

    return result;
}
} // namespace

Preferences::Preferences (const juce::String& path, juce::TimeSliceThread* threadToUse)
    : filePath (path),
      thread (threadToUse)
{
    // Registered on the member before it holds an object, so the registration stays with the
    // member through every later replacement of the tree.
    tree.addListener (this);
    tree = juce::ValueTree (typeId);

    // Whatever went wrong has been said: a file set aside or unreadable in the log, a failed
    // write to the failure reporter.
    load (true);

    if (thread != nullptr)
        thread->addTimeSliceClient (this, firstPollDelayMs);
}

Preferences::~Preferences()
{
    // Leave the thread first: it waits for a poll under way, which may be calling our tree's
    // listeners.
    if (thread != nullptr)
        thread->removeTimeSliceClient (this);

    tree.removeListener (this);
}

juce::int64 Preferences::modificationTimeMs (const juce::File& f)
{
    struct stat info {};

    if (f.getFullPathName().isEmpty() || ::stat (f.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;

    return SetAside::modificationTimeMs (info);
}

bool Preferences::loadFromDisk()
{
    const auto outcome = load (true);
    return outcome == LoadOutcome::loaded || outcome == LoadOutcome::created;
}

Preferences::LoadOutcome Preferences::load (bool setAsideWhenRefused)
{
    const juce::File f (filePath);

    if (f.existsAsFile())
    {
        // Held from reading to replacing, so a save made meanwhile cannot be overwritten by the
        // older content read before it.
        const juce::ScopedWriteLock writeLock (lock);

        juce::MemoryBlock bytes;
        juce::String rootType;
        auto problem = StateStreamValidator::FileProblem::none;

        if (StateStreamValidator::readFileBounded (f, bytes, &problem)
            && StateStreamValidator::isValid (bytes.getData(), bytes.getSize(), &rootType)
            && rootType == typeId.toString())
        {
            juce::MemoryInputStream input (bytes, false);
            tree = juce::ValueTree::readFromStream (input);

            const juce::ScopedLock sync (syncLock);
            treeAsLastSynced = tree.createCopy();
            fileAsLastSeen = bytes;
            memoryBehindFile = false;
            fileUnreadable = false;
            return LoadOutcome::loaded;
        }

        // Not ours to read (its mode, say): it may hold the user's favourites all the same.
        if (problem == StateStreamValidator::FileProblem::unreadable)
        {
            if (! fileUnreadable.exchange (true))
                juce::Logger::writeToLog ("The preferences file \"" + filePath + "\" cannot be read: going on with "
                                          "default preferences, which are not saved until it can be read.");

            return LoadOutcome::unreadable;
        }

        if (! setAsideWhenRefused)
            return LoadOutcome::refusedKept;

        setAsideAndRewrite (problem);
        return LoadOutcome::refusedSetAside;
    }

    if (f.exists())
        return LoadOutcome::created; // a folder where the file should be: nothing to read or write

    // Gone: there is nothing left to keep unwritten.
    fileUnreadable = false;

    return writeTreeCreatingFolder() ? LoadOutcome::created : LoadOutcome::failed;
}

void Preferences::setAsideAndRewrite (StateStreamValidator::FileProblem problem)
{
    // The damaged file is kept for the user, and the file is written again from the tree in
    // memory: the running session keeps its settings and the next poll finds a good file.
    juce::File copy;
    const bool movedAside = SetAside::moveAside (juce::File (filePath), copy);

    const juce::String what = problem == StateStreamValidator::FileProblem::notRegular ? "is not a regular file"
                              : problem == StateStreamValidator::FileProblem::tooLarge ? "is too large"
                                                                                        : "is damaged";
    const auto outcome = movedAside ? "was kept as \"" + copy.getFileName() + "\": the preferences in use are saved in its place."
                                    : juce::String ("could not be moved aside: going on with the preferences in use.");
    juce::Logger::writeToLog ("The preferences file \"" + filePath + "\" " + what + " and " + outcome);

    if (movedAside)
        writeTree();
}

bool Preferences::saveToDisk()
{
    // A file or data folder deleted while running is written anew: the user's change is kept.
    return writeTreeCreatingFolder();
}

bool Preferences::writeTreeCreatingFolder()
{
    if (filePath.isEmpty())
        return noteSaveResult (juce::Result::fail ("No file name"));

    const auto folder = SafeFileWriter::makeFolder (juce::File (filePath).getParentDirectory());

    return folder.wasOk() ? writeTree() : noteSaveResult (folder);
}

bool Preferences::writeTree()
{
    // A save held back over a file that cannot be read is no failure to tell: the log said once,
    // as the file was found so, that nothing is saved until it can be read.
    const auto written = writeTreeToFile();
    return noteSaveResult (written.result, written.heldBack);
}

bool Preferences::noteSaveResult (const juce::Result& result, bool heldBack)
{
    std::function<void (const juce::String&)> report;

    {
        const juce::ScopedLock sl (reporterLock);
        lastSaveResult = result;
        lastSaveHeldBack = heldBack;

        if (result.wasOk())
            failureTold = false;
        else if (! heldBack && ! failureTold && failureReporter != nullptr)
            report = failureReporter;

        failureTold = failureTold || report != nullptr;
    }

    if (report != nullptr)
        report (result.getErrorMessage());

    return result.wasOk();
}

juce::Result Preferences::getLastSaveResult() const
{
    const juce::ScopedLock sl (reporterLock);
    return lastSaveResult;
}

void Preferences::setFailureReporter (std::function<void (const juce::String&)> reporter)
{
    juce::String untold;

    {
        const juce::ScopedLock sl (reporterLock);
        failureReporter = std::move (reporter);
        failureTold = lastSaveResult.failed() && ! lastSaveHeldBack && failureReporter != nullptr;
        untold = failureTold ? lastSaveResult.getErrorMessage() : juce::String();
        reporter = failureReporter;
    }

    // Outside the lock: the reporter may ask for the result.
    if (untold.isNotEmpty())
        reporter (untold);
}

Preferences::WriteOutcome Preferences::writeTreeToFile()
{
    // The read side for the whole save: a reload cannot swap the tree while it is written.
    const juce::ScopedReadLock readLock (lock);

    // Nothing goes over a file that could not be read: what it holds is not known.
    if (fileUnreadable)
        return { juce::Result::fail ("The file cannot be read, so nothing is saved over it"), true };

    const juce::ScopedLock sync (syncLock);
    const juce::File f (filePath);
    const FolderLock otherWriters (f.getParentDirectory());

    // Another writer may have saved since this store last read the file, or this store may not
    // have read back a merge yet: the file then holds what the tree does not, and the two are
    // merged rather than the file overwritten.
    juce::ValueTree toWrite = tree;
    bool merged = false;
    juce::MemoryBlock onDisk;

    if (StateStreamValidator::readFileBounded (f, onDisk) && (memoryBehindFile || onDisk != fileAsLastSeen))
    {
        juce::String rootType;

        if (StateStreamValidator::isValid (onDisk.getData(), onDisk.getSize(), &rootType) && rootType == typeId.toString())
        {
            toWrite = merge (treeAsLastSynced, tree, StateStreamValidator::read (onDisk.getData(), onDisk.getSize()));
            merged = true;
        }
    }

    juce::MemoryOutputStream bytes;
    toWrite.writeToStream (bytes);

    // What this store writes, its reader must take back at the next start; otherwise the old
    // file stays.
    juce::String rootType;

    if (! StateStreamValidator::isValid (bytes.getData(), bytes.getDataSize(), &rootType) || rootType != typeId.toString())
    {
        jassertfalse; // a key that cannot be stored, e.g. a name that is not UTF-8
        return { juce::Result::fail ("They hold a name that cannot be stored") };
    }

    if (const auto written = SafeFileWriter::replaceContent (f, bytes.getData(), bytes.getDataSize()); written.failed())
        return { written };

    fileAsLastSeen = bytes.getMemoryBlock();
    // The base moves to what this store has now written of its own: a later change of this store
    // is measured from here, so an earlier one (now in the file) is not taken for the other
    // writer's and undone or brought back.
    treeAsLastSynced = tree.createCopy();

    if (merged)
    {
        // The tree catches up at the next poll, which sees a time it has not seen and reloads,
        // telling the tree's listeners as for any change from outside.
        memoryBehindFile = true;
        lastModifiedMs = 0;
    }
    else
    {
        lastModifiedMs = modificationTimeMs (f);
    }

    return { juce::Result::ok() };
}

juce::var Preferences::getProperty (const juce::String& name, juce::var defaultValue)
{
    const juce::ScopedWriteLock writeLock (lock);
    const juce::Identifier id (name);

    if (! tree.hasProperty (id))
        tree.setProperty (id, defaultValue, nullptr);

    return tree.getProperty (id);
}

void Preferences::setProperty (const juce::String& name, const juce::var& value)
{
    const juce::ScopedWriteLock writeLock (lock);
    tree.setProperty (name, value, nullptr);
}

void Preferences::saveChange()
{
    if (! savingSuspended)
        saveToDisk();
}

void Preferences::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) { saveChange(); }
void Preferences::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { saveChange(); }
void Preferences::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { saveChange(); }
void Preferences::valueTreeChildOrderChanged (juce::ValueTree&, int, int) { saveChange(); }

int Preferences::useTimeSlice()
{
    const juce::File f (filePath);

    // The write side keeps saves out between reading the time and reloading, so the poll never
    // reloads what a save is writing or has just written.
    const juce::ScopedWriteLock writeLock (lock);
    const auto seenMs = modificationTimeMs (f);

    // A file that could not be read is tried again at every poll: a change of its mode leaves
    // its time alone.
    if (seenMs != lastModifiedMs || fileUnreadable)
    {
        // A file written from outside may be caught half-way: it is set aside only when a second
        // poll finds it refused with the same time. Until then the time is not taken as seen.
        if (load (seenMs == refusedModifiedMs) == LoadOutcome::refusedKept)
        {
            refusedModifiedMs = seenMs;
            return pollIntervalMs;
        }
    }

    refusedModifiedMs = 0;
    lastModifiedMs = modificationTimeMs (f);
    return pollIntervalMs;
}
