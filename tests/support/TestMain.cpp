#include "App/Jack/JackCheckRun.h"

#include "support/FileTestHelpers.h"
#include "support/PrivateSharedMemory.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <iostream>

// The whole test binary runs with HOME in a fresh temporary folder, so no test can read or
// write the user's real data folder, and in a /dev/shm of its own, so that nothing it does with
// JACK meets the user's JACK server or store; where it cannot have one, it says so in one line
// and the cases that would touch JACK are skipped. Editors draw without OpenGL here, so that their
// pictures come from the software renderer; the one OpenGL test asks for it explicitly.
int main (int argc, char** argv)
{
    testsupport::enterPrivateSharedMemory(); // before any thread
    if (const auto& why = testsupport::whyNoPrivateSharedMemory(); ! why.empty())
        std::cerr << "QuarvoTests: no /dev/shm of its own (" << why
                  << "): the cases that run JACK or start the app are skipped, to leave this user's JACK alone"
                  << std::endl;

    auto home = juce::File::createTempFile ("quarvo-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("QUARVO_OPENGL", "0", 1);
    // The app finds its JACK helper beside itself; the tests, in the build's app folder.
    JackCheckRun::setProgram (juce::File (QUARVO_JACK_HELPER_PATH));

    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();

    testsupport::removeFolderTree (home);
    return result;
}
