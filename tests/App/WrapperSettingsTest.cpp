#include "App/WrapperSettings.h"

#include "support/FileTestHelpers.h"
#include "support/SettingsFuzz.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A settings file as the wrapper writes it, with a small saved state.
juce::String goodSettings (const juce::String& state = juce::String())
{
    juce::ValueTree tree ("Quarvo");
    tree.setProperty ("has_changed", false, nullptr);
    juce::MemoryOutputStream bytes;
    tree.writeToStream (bytes);

    testsupport::ScopedTempFolder folder;
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings (folder / "written.settings", options);
    settings.setValue ("audioSetup", "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"default\"/>");
    settings.setValue ("shouldMuteInput", true);
    settings.setValue ("filterState", state.isEmpty() ? bytes.getMemoryBlock().toBase64Encoding() : state);
    settings.setValue ("windowX", 10);
    settings.saveIfNeeded();
    return (folder / "written.settings").loadFileAsString();
}

juce::String withState (const juce::String& state)
{
    const auto good = goodSettings();
    const auto value = good.fromFirstOccurrenceOf ("name=\"filterState\" val=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    return good.replace (value, state);
}

juce::String nested (int levels)
{
    return "<PROPERTIES>" + juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels) + "</PROPERTIES>";
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

struct Case
{
    const char* what;
    juce::MemoryBlock bytes;
};
} // namespace

// Everything the wrapper must not read: a saved state whose length its reader would take for an
// allocation of any size (the abort at every start), or that is not as the wrapper writes it,
// and files its XML reader would recurse, expand or stall on. Each is set aside to a numbered
// copy, untouched, and the wrapper then starts afresh; what the wrapper writes is left alone.
TEST (WrapperSettings, MalformedSettingsAreSetAsideAndWellFormedOnesAreLeftAlone)
{
    juce::ScopedJuceInitialiser_GUI gui; // the wrapper's settings class broadcasts its changes
    const auto good = goodSettings();
    const juce::MemoryBlock binaryMagic ("PROP\x01\0\0\0", 8);
    const juce::MemoryBlock notUtf8 ("<PROPERTIES>\xe9</PROPERTIES>", 26);

    const Case refused[] {
        { "a length of -1", bytesOf (withState ("-1.AAAAAAAA")) },
        { "a length of 2^32 - 1", bytesOf (withState ("4294967295.AAAAAAAA")) },
        { "a length of 20 digits", bytesOf (withState ("18446744073709551617.AAAAAAAA")) },
        { "a length above a state's bound", bytesOf (withState ("4194305.AAAAAAAA")) },
        { "a sign before the length", bytesOf (withState ("+4.AAAAAA")) },
        { "a length with leading zeros", bytesOf (withState ("04.AAAAAA")) },
        { "more characters than the length takes", bytesOf (withState ("3.AAAAAAAA")) },
        { "fewer characters than the length takes", bytesOf (withState ("9.AAAA")) },
        { "characters outside the alphabet", bytesOf (withState ("3.AA/=")) },
        { "no length at all", bytesOf (withState ("AAAAAAAA")) },
        { "bytes that are no value tree", bytesOf (withState ("3.AAAA")) },
        { "the state as an element", bytesOf ("<PROPERTIES><VALUE name=\"filterState\"><X v=\"4.AAAAAA\"/></VALUE></PROPERTIES>") },
        { "nesting 100000 deep", bytesOf (nested (100000)) },
        { "more elements than the wrapper writes", bytesOf (nested (300)) },
        { "a declaration of entities", bytesOf ("<!DOCTYPE p [<!ENTITY a \"aaaa\">]><PROPERTIES>&a;</PROPERTIES>") },
        { "an entity of its own", bytesOf ("<PROPERTIES><VALUE name=\"x\" val=\"&a;\"/></PROPERTIES>") },
        { "a comment", bytesOf ("<PROPERTIES><!-- --></PROPERTIES>") },
        { "another root", bytesOf ("<SETTINGS/>") },
        { "an entry of another kind", bytesOf ("<PROPERTIES><ITEM name=\"x\"/></PROPERTIES>") },
        { "names in another case", bytesOf ("<properties><value name=\"x\" val=\"1\"/></properties>") },
        { "a name the reader asserts on", bytesOf ("<PROPERTIES><VALUE 1name=\"x\" val=\"1\"/></PROPERTIES>") },
        { "one right after the value before it", bytesOf ("<PROPERTIES><VALUE name=\"x\"0val=\"1\"/></PROPERTIES>") },
        { "a character number that names no character", bytesOf ("<PROPERTIES><VALUE name=\"x\" val=\"&#xd800;\"/></PROPERTIES>") },
        { "truncated", bytesOf (good.dropLastCharacters (20)) },
        { "the framework's binary form", binaryMagic },
        { "text that is not UTF-8", notUtf8 },
        { "garbage", bytesOf ("garbage") },
        { "empty", juce::MemoryBlock() },
    };

    const Case accepted[] {
        { "as the wrapper writes it", bytesOf (good) },
        { "an empty state", bytesOf (withState ("0.")) },
        { "no state", bytesOf (good.replace ("name=\"filterState\"", "name=\"lastStateFile\"")) },
        { "character numbers", bytesOf ("<PROPERTIES><VALUE name=\"x\" val=\"&#10;&#x41;&amp;\"/></PROPERTIES>") },
    };

    testsupport::ScopedTempFolder folder;
    const auto file = folder / "Hovrin Tarmel.settings";

    for (const auto& c : refused)
    {
        ASSERT_TRUE (testsupport::writeBytes (file, c.bytes)) << c.what;
        juce::File copy;
        EXPECT_EQ (WrapperSettings::checkFile (file, copy), WrapperSettings::Check::setAside) << c.what;
        EXPECT_FALSE (file.exists()) << c.what;
        juce::MemoryBlock kept;
        EXPECT_TRUE (copy.loadFileAsData (kept) && kept == c.bytes) << c.what;
        EXPECT_EQ (copy.getFileName(), "Hovrin Tarmel.settings.corrupt") << c.what;
        copy.deleteFile();
    }

    for (const auto& c : accepted)
    {
        ASSERT_TRUE (testsupport::writeBytes (file, c.bytes)) << c.what;
        juce::File copy;
        EXPECT_EQ (WrapperSettings::checkFile (file, copy), WrapperSettings::Check::accepted) << c.what;
        juce::MemoryBlock kept;
        EXPECT_TRUE (file.loadFileAsData (kept) && kept == c.bytes) << c.what;
    }
}

// Not files to read: a pipe would stall the wrapper's reader for ever and a link to a device
// feed it without end; both are set aside (the link itself, not what it points to). A folder in
// that place is passed by, as the wrapper passes it by, and a file this process may not read is
// left as it is, for the wrapper neither to read nor to save over (checked with an unprivileged
// user's file access, as root reads any file).
TEST (WrapperSettings, SpecialFilesAreSetAsideAndAFolderOrAnUnreadableFileIsLeftAlone)
{
    testsupport::ScopedTempFolder folder;
    const auto file = folder / "Hovrin Tarmel.settings";
    juce::File copy;

    EXPECT_EQ (WrapperSettings::checkFile (file, copy), WrapperSettings::Check::absent);

    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_EQ (WrapperSettings::checkFile (file, copy), WrapperSettings::Check::setAside);
    EXPECT_FALSE (file.exists());

    ASSERT_EQ (::symlink ("/dev/zero", file.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (WrapperSettings::checkFile (file, copy), WrapperSettings::Check::setAside);
    EXPECT_EQ (copy.getFileName(), "Hovrin Tarmel.settings.corrupt.2");
    EXPECT_TRUE (copy.isSymbolicLink());

    ASSERT_TRUE (file.createDirectory());
    EXPECT_EQ (WrapperSettings::checkFile (file, copy), WrapperSettings::Check::absent);
    EXPECT_TRUE (file.isDirectory());

    ASSERT_TRUE (file.deleteRecursively() && file.replaceWithText ("<PROPERTIES/>"));
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);
    {
        testsupport::ScopedUnprivilegedFileAccess asUser;
        if (::access (folder.get().getFullPathName().toRawUTF8(), X_OK) != 0 || ! testsupport::openIsRefused (file, O_RDONLY))
            GTEST_SKIP() << "a file of mode 000 is not refused here (root without the right to take an unprivileged "
                            "user's file access, a process holding a capability over files, or a test folder out of "
                            "that user's reach): an unreadable file cannot be made";

        EXPECT_EQ (WrapperSettings::checkFile (file, copy), WrapperSettings::Check::notToBeUsed);
    }
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_EQ (file.loadFileAsString(), "<PROPERTIES/>");
}

// A short run of hostile settings files in every test run (see tests/fuzz for the long one): what
// the check accepts, the wrapper reads and the processor restores without harm, and what it
// refuses is set aside whole.
TEST (WrapperSettings, HostileSettingsAreRefusedOrReadWithoutHarm)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    const int count = testsupport::fuzzInputCount (2000);

    const auto result = testsupport::fuzzWrapperSettings (processor, testsupport::fuzzRandomStart(), count);

    EXPECT_TRUE (result.failure.isEmpty()) << result.failure;
    EXPECT_GT (result.accepted, count / 20) << "the generator should make usable files too";
    std::cout << count << " settings files, " << result.accepted << " accepted\n";
}
