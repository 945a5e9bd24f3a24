#include "App/Jack/JackCheckRun.h"
#include "App/Jack/JackStartLook.h"

#include "support/JackLoopback.h"
#include "support/PrivateSharedMemory.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>

// The app's first look for JACK as it starts: a server found, or none, keeps JACK for the
// framework's looks; a server that does not answer within the bound, or a helper that cannot
// look, gives JACK up for the run, said in one line.
TEST (JackStartLook, KeepsJackWhereTheLookComesToAnAnswerAndGivesItUpOtherwise)
{
    testsupport::JackServer server;
    if (! server.startForCase())
        return;

    {
        SCOPED_TRACE ("a server that answers");
        const testsupport::ScopedEnvironment chosen ("JACK_DEFAULT_SERVER", server.getName());
        const JackStartLook look ("quarvo-helper", "Hovrin Tarmel");
        EXPECT_TRUE (look.keepsJack());
        EXPECT_TRUE (look.lines().isEmpty()) << look.lines().joinIntoString ("\n");
    }
    {
        SCOPED_TRACE ("no server");
        const testsupport::ScopedEnvironment none ("JACK_DEFAULT_SERVER", juce::String ("quarvo-no-such-server"));
        const JackStartLook look ("quarvo-helper", "Hovrin Tarmel");
        EXPECT_TRUE (look.keepsJack());
        EXPECT_TRUE (look.lines().isEmpty()) << look.lines().joinIntoString ("\n");
    }
    {
        SCOPED_TRACE ("a server that does not answer");
        const testsupport::ScopedEnvironment chosen ("JACK_DEFAULT_SERVER", server.getName());
        ASSERT_EQ (::kill (server.getProcessId(), SIGSTOP), 0);
        const JackStartLook look ("quarvo-helper", "Hovrin Tarmel");
        ::kill (server.getProcessId(), SIGCONT);
        EXPECT_FALSE (look.keepsJack());
        EXPECT_EQ (look.lines(), juce::StringArray ("the JACK server did not answer within 5 s as the app started (a server "
                                                    "stopped, or hung?): JACK devices are not offered until the app starts again."));
    }
    {
        SCOPED_TRACE ("no helper");
        const auto helper = JackCheckRun::program();
        const auto missing = helper.getSiblingFile ("quarvo-no-such-helper");
        JackCheckRun::setProgram (missing);
        const JackStartLook look ("quarvo-helper", "Hovrin Tarmel");
        JackCheckRun::setProgram (helper);
        EXPECT_FALSE (look.keepsJack());
        EXPECT_EQ (look.lines(), juce::StringArray ("the app's look for a JACK server could not be made (its helper \""
                                                    + missing.getFullPathName() + "\" is missing): JACK devices are not "
                                                    "offered until the app starts again."));
    }
}

// The JACK library's own lines about its store, which it writes to the standard error: the first
// is said in the app's words, with its bytes that are not printable left out (they come from the
// store's files).
TEST (JackStartLook, SaysTheLibrarysStoreLinesInItsOwnWords)
{
    const juce::File store ("/dev/shm/jack_db-1000");
    struct Case
    {
        const char* what;
        juce::String written, said;
    };
    const Case cases[] {
        { "nothing", "", "" },
        { "other lines", "Cannot connect to server socket err = No such file or directory\n", "" },
        { "two store lines", "BDB1546 unable to join the environment\nBDB0061 PANIC\n",
          "JACK's library could not use its store for this user (\"/dev/shm/jack_db-1000\"), and said: \"BDB1546 unable to "
          "join the environment\"." },
        { "raw bytes", juce::String::fromUTF8 ("BDB3017 \x01\x02unlink: /dev/shm/\xc3\xa9x\n"),
          "JACK's library could not use its store for this user (\"/dev/shm/jack_db-1000\"), and said: \"BDB3017 unlink: "
          "/dev/shm/x\"." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (JackStartLook::storeLinesInOwnWords (c.written, store), c.said) << c.what;
}
