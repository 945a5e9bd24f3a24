/*
 * Fuzzes the check on the framework's value-tree stream from three seed states and compares it
 * with the framework's own reader and with the preset library and the preferences that rely on it.
 * A mutator turns the seeds into a stream of inputs. The first test only reads each input. The
 * second writes inputs as preset and settings files and requires a refused file to leave the
 * processor, the current preset and the preferences exactly as they were. It also watches the
 * process's peak memory.
 */
#include "PRM/PresetTestFixture.h"
#include "PRM/StateStreamValidator.h"
#include "support/StateMutator.h"

namespace
{
using testsupport::hex;
using testsupport::Mutator;
using testsupport::peakResidentKiB;

class StateStreamFuzz : public testsupport::PresetFixture
{
protected:
    // The seeds the mutator starts from: the processor's real state, a preferences-like tree with
    // a nested favourites list, and a tree carrying an array, a 64-bit integer, binary data and
    // non-ASCII text.
    std::vector<juce::MemoryBlock> goodStates()
    {
        juce::ValueTree preferencesTree ("preferences");
        preferencesTree.setProperty ("scale_fac_id", 1.25, nullptr);
        juce::ValueTree favourites ("Favourites");
        favourites.appendChild (juce::ValueTree ("Bright"), nullptr);
        favourites.appendChild (juce::ValueTree ("Init"), nullptr);
        preferencesTree.appendChild (favourites, nullptr);

        juce::ValueTree kinds ("Quarvo");
        kinds.setProperty ("processor_order", juce::Array<juce::var> { 4, 3, 2, 1, 0 }, nullptr);
        kinds.setProperty ("big", (juce::int64) 1 << 40, nullptr);
        kinds.setProperty ("binary", juce::var (juce::MemoryBlock ("\1\2\3", 3)), nullptr);
        kinds.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e")), nullptr);

        return { processor.snapshot(), testsupport::bytesOf (preferencesTree), testsupport::bytesOf (kinds) };
    }
};
} // namespace

// Whatever the validator accepts, the framework's reader reads to a tree, and to exactly its end:
// the two walk the same bytes in step.
TEST_F (StateStreamFuzz, ValidatorAndReaderAgreeOnEveryInput)
{
    // A loaded preset gives the processor a real state and the library a current preset before any
    // input is tried.
    addPreset ("Basic/Bright.kqp");
    createManager();
    ASSERT_TRUE (presets->loadPreset (preset ("Basic/Bright.kqp")));

    Mutator mutator (goodStates(), testsupport::fuzzRandomStart());
    // 20000 is the count handed to the helper, which settles how many inputs actually run.
    const int count = testsupport::fuzzInputCount (20000);
    int accepted = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto input = mutator.next();

        if (! StateStreamValidator::isValid (input.getData(), input.getSize()))
            continue;

        ++accepted;
        juce::MemoryInputStream stream (input, false);
        const auto tree = juce::ValueTree::readFromStream (stream);

        // A valid tree is not enough: the reader must also stop on the last byte, or the two
        // disagree about where the stream ends.
        if (! tree.isValid() || stream.getPosition() != (juce::int64) input.getSize())
        {
            ADD_FAILURE() << "input " << i << " accepted but read differently: " << hex (input);
            // Stops at the first disagreement so one bad input is reported once, with its bytes,
            // rather than thousands of times.
            break;
        }
    }

    std::cout << count << " inputs, " << accepted << " accepted\n";
}

// Preset and preferences files made of such bytes: a refused file changes nothing, and no input
// makes the process grow by more than a few megabytes.
TEST_F (StateStreamFuzz, RefusedPresetAndPreferencesFilesLeaveTheStateAsItWas)
{
    addPreset ("Basic/Bright.kqp", 12.0f);
    createManager();
    ASSERT_TRUE (presets->loadPreset (preset ("Basic/Bright.kqp")));

    // The offset gives this test a different input sequence from the first one for the same start
    // value.
    Mutator mutator (goodStates(), testsupport::fuzzRandomStart() + 1);
    const int count = testsupport::fuzzInputCount (2000);
    // The preset object is built once, before its file exists; each even input then rewrites that
    // one file underneath it.
    const auto fuzzPreset = preset ("Basic/Fuzz.kqp");
    const auto peakBefore = peakResidentKiB();

    auto state = processor.snapshot();
    auto currentBefore = current();
    int acceptedPresets = 0, acceptedPreferences = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto input = mutator.next();

        // Even inputs go to the preset library and odd inputs to the preferences, so each path
        // sees about half of the count.
        if (i % 2 == 0)
        {
            if (input.isEmpty())
                continue; // an empty file is no state at all (and is pinned on its own)

            fuzzPreset.getFile().replaceWithData (input.getData(), input.getSize());

            if (presets->loadPreset (fuzzPreset))
            {
                ++acceptedPresets;
                // An accepted preset becomes the new baseline, so each later refusal is compared
                // with the state just before it.
                state = processor.snapshot();
                currentBefore = current();
            }
            else if (processor.snapshot() != state || current() != currentBefore)
            {
                ADD_FAILURE() << "input " << i << " refused as a preset but changed the state: " << hex (input);
                break;
            }
        }
        else
        {
            // Compared as bytes: a tree holding NaN is not equivalent even to itself.
            const auto treeBefore = testsupport::bytesOf (preferences->getTree());
            // Deleting first and then appending leaves the file holding exactly the input's bytes.
            settingsFile.deleteFile();
            settingsFile.appendData (input.getData(), input.getSize());

            if (preferences->loadFromDisk())
            {
                ++acceptedPreferences;
            }
            else if (testsupport::bytesOf (preferences->getTree()) != treeBefore)
            {
                ADD_FAILURE() << "input " << i << " refused as preferences but changed them: " << hex (input);
                break;
            }
        }

        // Also runs at i = 0. It lets queued messages, such as listener calls, run so they do not
        // pile up over the loop.
        if (i % 512 == 0)
            testsupport::drainMessageLoop (1);
    }

    // The figure is the rise in peak resident memory, so any single input that briefly took a lot
    // is caught. The limit is 64 MiB.
    const auto growthKiB = peakResidentKiB() - peakBefore;
   #if ! defined (__SANITIZE_ADDRESS__) // the sanitizer holds freed memory back on purpose
    EXPECT_LT (growthKiB, 64 * 1024);
   #endif
    std::cout << count << " inputs, " << acceptedPresets << " presets and " << acceptedPreferences
              << " preferences accepted, peak memory grew by " << growthKiB << " KiB\n";
}
