#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstdlib>

// The whole test binary runs with HOME in a fresh temporary folder, so no test can read or
// write the user's real data folder. Editors draw without OpenGL here, so that their pictures
// come from the software renderer; the one OpenGL test asks for it explicitly.
int main (int argc, char** argv)
{
    auto home = juce::File::createTempFile ("quarvo-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("QUARVO_OPENGL", "0", 1);

    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();

    testsupport::removeFolderTree (home);
    return result;
}
