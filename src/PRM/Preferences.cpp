#include "PRM/Preferences.h"

#include "PRM/SafeFileWriter.h"
#include "PRM/StateStreamValidator.h"

#include <cstdio>
#include <sys/stat.h>

namespace
{
constexpr int firstPollDelayMs = 1000;
constexpr int pollIntervalMs = 500;
} // namespace

Preferences::Preferences (const juce::String& path, juce::TimeSliceThread* threadToUse)
    : filePath (path),
      thread (threadToUse)
{
    // Registered on the member before it holds an object, so the registration stays with the
    // member through every later replacement of the tree.
    tree.addListener (this);
    tree = juce::ValueTree (typeId);

    if (! loadFromDisk())
        jassertfalse; // unreadable preferences: going on with what is in memory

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

   #if JUCE_MAC || JUCE_IOS
    const auto& time = info.st_mtimespec;
   #else
    const auto& time = info.st_mtim;
   #endif

    return (juce::int64) time.tv_sec * 1000 + (juce::int64) time.tv_nsec / 1000000;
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

        if (StateStreamValidator::readFileBounded (f, bytes)
            && StateStreamValidator::isValid (bytes.getData(), bytes.getSize(), &rootType)
            && rootType == typeId.toString())
        {
            juce::MemoryInputStream input (bytes, false);
            tree = juce::ValueTree::readFromStream (input);
            return LoadOutcome::loaded;
        }

        if (! setAsideWhenRefused)
            return LoadOutcome::refusedKept;

        setAsideAndRewrite();
        return LoadOutcome::refusedSetAside;
    }

    if (f.exists())
        return LoadOutcome::created; // a folder where the file should be: nothing to read or write

    if (filePath.isEmpty() || ! f.getParentDirectory().createDirectory().wasOk())
        return LoadOutcome::failed;

    return writeTree() ? LoadOutcome::created : LoadOutcome::failed;
}

void Preferences::setAsideAndRewrite()
{
    // The damaged file is kept for the user (one copy, the latest), and the file is written
    // again from the tree in memory: the running session keeps its settings and the next poll
    // finds a good file.
    const juce::File f (filePath);
    const auto aside = f.getSiblingFile (f.getFileName() + ".corrupt");

    if (std::rename (f.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0)
        writeTree();
}

bool Preferences::saveToDisk()
{
    if (! juce::File (filePath).existsAsFile())
    {
        jassertfalse; // the file went away; the next poll writes the whole tree again
        return false;
    }

    return writeTree();
}

bool Preferences::writeTree()
{
    // The read side for the whole save: a reload cannot swap the tree while it is written.
    const juce::ScopedReadLock readLock (lock);

    juce::MemoryOutputStream bytes;
    tree.writeToStream (bytes);

    const juce::File f (filePath);

    if (! SafeFileWriter::replaceContent (f, bytes.getData(), bytes.getDataSize()))
        return false;

    lastModifiedMs = modificationTimeMs (f);
    return true;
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

void Preferences::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) { saveToDisk(); }
void Preferences::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { saveToDisk(); }
void Preferences::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { saveToDisk(); }
void Preferences::valueTreeChildOrderChanged (juce::ValueTree&, int, int) { saveToDisk(); }

int Preferences::useTimeSlice()
{
    const juce::File f (filePath);

    // The write side keeps saves out between reading the time and reloading, so the poll never
    // reloads what a save is writing or has just written.
    const juce::ScopedWriteLock writeLock (lock);
    const auto seenMs = modificationTimeMs (f);

    if (seenMs != lastModifiedMs)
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
