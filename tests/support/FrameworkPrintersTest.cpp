/*
 * Checks that gtest prints the framework's string as it prints an equal std::string, a string list
 * as a braced list of quoted items ("{}" when empty), an identifier as its quoted name, and a byte
 * block as its size and hex bytes.
 */
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// A failing comparison shows the framework's strings as texts, not as the objects' bytes.
TEST (FrameworkPrinters, ShowTheFrameworksStringsAsTexts)
{
    EXPECT_EQ (::testing::PrintToString (juce::String (juce::CharPointer_UTF8 ("in_1 \"\xc3\xa9\"\n"))),
               ::testing::PrintToString (std::string ("in_1 \"\xc3\xa9\"\n")));
    EXPECT_EQ (::testing::PrintToString (juce::StringArray ("Hovrin Tarmel:out_1", "system:playback_2")),
               "{ \"Hovrin Tarmel:out_1\", \"system:playback_2\" }");
    EXPECT_EQ (::testing::PrintToString (juce::StringArray()), "{}");
    EXPECT_EQ (::testing::PrintToString (juce::Identifier ("format_mode")), "\"format_mode\"");

    // Three bytes is under the 48 shown in full, so the printed text has no trailing " ...".
    const char bytes[] = { 1, 2, (char) 0xff };
    EXPECT_EQ (::testing::PrintToString (juce::MemoryBlock (bytes, sizeof (bytes))), "3 bytes: 01 02 ff");
}
