#include "App/Jack/JackHelperRun.h"

#include "support/FileTestHelpers.h"
#include "support/PrivateSharedMemory.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

// The whole test binary runs with HOME in a fresh temporary folder, so no test can read or
// write the user's real data folder, and in a /dev/shm of its own, so that nothing it does with
// JACK meets the user's JACK server or store; where it cannot have one, it says so in one line
// and the cases that would touch JACK are skipped, or fail where JACK is required. Editors draw
// without OpenGL here, so that their pictures come from the software renderer; the one OpenGL
// test asks for it explicitly.
int main (int argc, char** argv)
{
    // A system that refuses namespaces, tried on one that gives them (PrivateSharedMemory.h).
    const char* refuse = std::getenv ("QUARVO_TEST_REFUSE_NAMESPACES");
    if (refuse != nullptr && std::strcmp (refuse, "1") == 0)
        if (const auto why = testsupport::refuseNamespaces(); ! why.empty())
        {
            std::cerr << "QuarvoTests: namespaces could not be refused as asked (" << why << ")" << std::endl;
            return 1;
        }

    testsupport::enterPrivateSharedMemory(); // before any thread
    if (const auto& why = testsupport::whyNoPrivateSharedMemory(); ! why.empty())
        std::cerr << "QuarvoTests: no /dev/shm of its own (" << why << "): the cases that run JACK or start the app "
                  << (testsupport::jackRequired() ? "fail, as JACK is required here (QUARVO_REQUIRE_JACK=1)"
                                                  : "are skipped")
                  << ", to leave this user's JACK alone" << std::endl;

    // A death test's child started afresh (the "threadsafe" style) works in its parent's HOME,
    // which the parent removes: it ends by _exit or a signal, and would leave a HOME of its own.
    const bool deathTestChild = std::any_of (argv, argv + argc, [] (const char* argument)
                                             { return std::strncmp (argument, "--gtest_internal_run_death_test", 31) == 0; });
    juce::File home;
    if (! deathTestChild)
    {
        home = juce::File::createTempFile ("quarvo-home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    setenv ("QUARVO_OPENGL", "0", 1);
    // The app finds its JACK helper beside itself; the tests, in the build's app folder.
    JackHelperRun::setProgram (juce::File (QUARVO_JACK_HELPER_PATH));
    // The framework asks gsettings for the desktop's scale and theme, in a child it waits on for
    // 0.2 s only: on a loaded machine the child outlives the test (or the app a test started),
    // and dconf, its usual back end, then writes its cache into a HOME already removed, making it
    // again. The back end in memory writes nothing, and answers with the settings' defaults.
    setenv ("GSETTINGS_BACKEND", "memory", 1);

    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();

    if (home != juce::File())
        testsupport::removeFolderTree (home);
    return result;
}
