#include "PRM/SafeFileWriter.h"

#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
juce::MemoryBlock bytes (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Whatever the length of the name, up to the file system's 255 bytes, the file can be written:
// its temporary file has a short name of its own.
TEST (SafeFileWriter, AnyNameThatFitsCanBeWrittenAndNoTemporaryFileStays)
{
    testsupport::ScopedTempFolder folder;
    const juce::String accented = juce::String::fromUTF8 ("\xc3\xa9");

    for (const auto& name : { juce::String::repeatedString ("a", 230) + ".kqp", juce::String::repeatedString ("b", 247) + ".kqp",
                              juce::String::repeatedString ("c", 251) + ".kqp", juce::String::repeatedString ("d", 255),
                              juce::String::repeatedString (accented, 125) + ".kqp", juce::String ("settings.pref") })
    {
        const auto target = folder / name;
        ASSERT_TRUE (SafeFileWriter::replaceContent (target, bytes ("first")).wasOk()) << name.length();
        ASSERT_TRUE (SafeFileWriter::replaceContent (target, bytes ("second")).wasOk()) << name.length();
        EXPECT_EQ (contentOf (target), bytes ("second"));
    }

    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 6);
}

// A link is written through: its target takes the content, and the link stays a link, also
// at the end of a chain of links and when the target lies in another folder.
TEST (SafeFileWriter, ALinkIsWrittenThroughToTheFileItLeadsTo)
{
    testsupport::ScopedTempFolder folder;
    const auto real = folder / "elsewhere/settings.pref";
    ASSERT_TRUE (real.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (real.replaceWithText ("old"));

    const auto link = folder / "data/settings.pref";
    const auto middle = folder / "data/middle.pref";
    ASSERT_TRUE (link.getParentDirectory().createDirectory().wasOk());
    ASSERT_EQ (symlink ("../elsewhere/settings.pref", middle.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("middle.pref", link.getFullPathName().toRawUTF8()), 0);

    ASSERT_TRUE (SafeFileWriter::replaceContent (link, bytes ("new")).wasOk());

    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (middle.isSymbolicLink());
    EXPECT_EQ (real.loadFileAsString(), "new");
    EXPECT_EQ (link.loadFileAsString(), "new");
    EXPECT_EQ (real.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

// A write that fails says why, in the system's words, and leaves the old file and nothing else.
TEST (SafeFileWriter, AFailedWriteGivesItsReasonAndKeepsTheOldFile)
{
    testsupport::ScopedTempFolder folder;
    const auto target = folder / "settings.pref";
    ASSERT_TRUE (target.replaceWithText ("old"));

    {
        testsupport::ScopedFileSizeLimit fullDisk (8);
        const auto result = SafeFileWriter::replaceContent (target, bytes ("a content longer than the limit"));
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), "File too large");
    }

    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // A folder where the file's folder should be is a regular file: no one can write there, root
    // included.
    const auto blocked = folder / "settings.pref/inside.pref";
    const auto result = SafeFileWriter::replaceContent (blocked, bytes ("x"));
    EXPECT_EQ (result.getErrorMessage(), "Not a directory");
    EXPECT_EQ (target.loadFileAsString(), "old");
}

// At start, temporary files a killed writer left are removed; nothing else is: not a file of
// another name, not one a writer still holds or has just written, not a folder or a link.
TEST (SafeFileWriter, OnlyStaleTemporaryFilesOfItsOwnNamingAreRemoved)
{
    testsupport::ScopedTempFolder folder;
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

    const auto plant = [&] (const juce::String& name, bool stale)
    {
        const auto file = folder / name;
        file.replaceWithText ("left");

        if (stale)
            file.setLastModificationTime (longAgo);

        return file;
    };

    struct Case
    {
        const char* name;
        bool stale;
        bool removed;
    };
    const Case cases[] {
        { ".quarvo-0123456789abcdef.tmp", true, true },
        { ".settings.pref.1f2e3d.tmp", true, true },          // as earlier versions named them
        { ".Mine.kqp.ffffffffffffffff.tmp", true, true },
        { ".quarvo-fedcba9876543210.tmp", false, false },      // written just now
        { ".quarvo-0123.tmp", true, false },
        { ".quarvo-0123456789abcdeg.tmp", true, false },
        { ".notes.txt.1f2e3d.tmp", true, false },
        { ".settings.pref.tmp", true, false },
        { "quarvo-0123456789abcdef.tmp", true, false },
        { ".Mine.kqp.1f2e3d.tmp.bak", true, false },
        { "settings.pref", true, false },
    };

    for (const auto& c : cases)
        plant (c.name, c.stale);

    // Held by a writer at work.
    const auto held = plant (".quarvo-00000000000000aa.tmp", true);
    const int holder = ::open (held.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_EQ (::flock (holder, LOCK_EX), 0);

    // Named like ours, but no regular file.
    ASSERT_TRUE ((folder / ".quarvo-00000000000000bb.tmp").createDirectory().wasOk());
    ASSERT_EQ (symlink ("settings.pref", (folder / ".quarvo-00000000000000cc.tmp").getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ (SafeFileWriter::removeStaleTemporaries (folder.get()), 3);
    ::close (holder);

    for (const auto& c : cases)
        EXPECT_EQ ((folder / c.name).existsAsFile(), ! c.removed) << c.name;

    EXPECT_TRUE (held.existsAsFile());
    EXPECT_TRUE ((folder / ".quarvo-00000000000000bb.tmp").isDirectory());
    EXPECT_TRUE ((folder / ".quarvo-00000000000000cc.tmp").isSymbolicLink());
}
} // namespace
