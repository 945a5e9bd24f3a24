#include "App/System/JackUserStore.h"

#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sys/resource.h>

// JACK's store as a start under a file-size limit may leave it: only a store that was not there
// when the app started, and that is not whole now, is removed, and only the files JACK makes in
// it; a store that was there, or one made without a limit, is left as it is.
namespace
{
// The file-size limit the process runs under, for a scope: large enough for the test's own
// files, or none.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (bool set)
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = set ? (rlim_t) 1 << 30 : previous.rlim_max;
        ::setrlimit (RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit() { ::setrlimit (RLIMIT_FSIZE, &previous); }

private:
    rlimit previous {};
};

void makeStore (const juce::File& folder, int regionBytes)
{
    ASSERT_TRUE (folder.createDirectory());
    juce::MemoryBlock bytes ((size_t) regionBytes, true);
    for (const char* name : { "__db.001", "__db.002", "__db.003" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_TRUE (folder.getChildFile ("metadata.db").replaceWithText ("pages"));
}
} // namespace

TEST (JackUserStore, RemovesOnlyAStoreThisStartMadeAndCouldNotComplete)
{
    struct Case
    {
        const char* what;
        bool limitSet;
        bool thereAtStart;
        std::function<void (const juce::File&)> makeDuringStart;
        bool removed;
    };
    const Case cases[] {
        { "an empty region made under a limit", true, false, [] (const juce::File& f)
          { ASSERT_TRUE (f.createDirectory()); ASSERT_TRUE (f.getChildFile ("__db.001").create()); }, true },
        { "a folder only, under a limit", true, false, [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); }, true },
        { "a whole store made under a limit", true, false, [] (const juce::File& f) { makeStore (f, 4096); }, false },
        { "no store made under a limit", true, false, [] (const juce::File&) {}, false },
        { "an empty region made without a limit", false, false, [] (const juce::File& f)
          { ASSERT_TRUE (f.createDirectory()); ASSERT_TRUE (f.getChildFile ("__db.001").create()); }, false },
        { "a store cut short before the start", true, true, [] (const juce::File&) {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testsupport::ScopedTempFolder temp;
        const auto folder = temp / "jack_db-1000";
        if (c.thereAtStart)
            makeStore (folder, 0);

        std::optional<JackUserStore> store;
        {
            const ScopedFileSizeLimit limit (c.limitSet);
            store.emplace (folder);
        }
        c.makeDuringStart (folder);
        const bool wasThere = folder.exists();

        juce::String why;
        EXPECT_EQ (store->removeWhatThisStartLeftIncomplete (why), c.removed);
        EXPECT_EQ (folder.exists(), wasThere && ! c.removed);
        EXPECT_EQ (why.contains (folder.getFullPathName()), c.removed) << why;
    }
}

// A file of another's in the folder keeps it, and is kept; JACK's own files go.
TEST (JackUserStore, KeepsWhatIsNotJacksOwn)
{
    testsupport::ScopedTempFolder temp;
    const auto folder = temp / "jack_db-1000";
    std::optional<JackUserStore> store;
    {
        const ScopedFileSizeLimit limit (true);
        store.emplace (folder);
    }
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("__db.001").create());
    ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("mine"));

    juce::String why;
    EXPECT_TRUE (store->removeWhatThisStartLeftIncomplete (why));
    EXPECT_FALSE (folder.getChildFile ("__db.001").exists());
    EXPECT_EQ (folder.getChildFile ("notes.txt").loadFileAsString(), "mine");
}
