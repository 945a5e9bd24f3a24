#include "PRM/PresetTestFixture.h"
#include "PRM/StateStreamValidator.h"

#include <cstdlib>
#include <sys/resource.h>

// Seeded random inputs made from good states: truncated, bit-flipped, overwritten with telling
// values, spliced, planted with huge counts, or plain random. A short run in every test run;
// QUARVO_FUZZ_INPUTS sets the number of inputs (e.g. 1000000 for a long run), QUARVO_FUZZ_SEED
// the seed.
namespace
{
int inputCount (int shortRun)
{
    if (const auto* text = std::getenv ("QUARVO_FUZZ_INPUTS"))
        return juce::jmax (1, std::atoi (text));

    return shortRun;
}

juce::int64 seed()
{
    if (const auto* text = std::getenv ("QUARVO_FUZZ_SEED"))
        return std::atoll (text);

    return 1;
}

long peakResidentKiB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

juce::String hex (const juce::MemoryBlock& bytes)
{
    return juce::String::toHexString (bytes.getData(), (int) juce::jmin<size_t> (bytes.getSize(), 256));
}

class Mutator
{
public:
    Mutator (std::vector<juce::MemoryBlock> seedInputs, juce::int64 randomSeed)
        : seeds (std::move (seedInputs)), random (randomSeed)
    {
    }

    juce::MemoryBlock next()
    {
        auto bytes = seeds[(size_t) random.nextInt ((int) seeds.size())];

        for (int rounds = 1 + random.nextInt (3); --rounds >= 0;)
            mutate (bytes);

        return bytes;
    }

private:
    int upTo (size_t limit) { return limit == 0 ? 0 : random.nextInt ((int) juce::jmin<size_t> (limit, 0x7fffffff)); }

    void mutate (juce::MemoryBlock& bytes)
    {
        const auto size = bytes.getSize();
        auto* data = static_cast<juce::uint8*> (bytes.getData());

        switch (random.nextInt (8))
        {
            case 0: // truncate
                bytes.setSize ((size_t) upTo (size + 1));
                break;

            case 1: // flip bits
                for (int n = 1 + random.nextInt (8); size > 0 && --n >= 0;)
                    data[upTo (size)] ^= (juce::uint8) (1 << random.nextInt (8));
                break;

            case 2: // values that mean something in this format: counts, lengths, markers, signs
            {
                static const juce::uint8 telling[] { 0, 1, 2, 4, 5, 7, 8, 9, 10, 0x7f, 0x80, 0x84, 0xc3, 0xf4, 0xff };
                for (int n = 1 + random.nextInt (4); size > 0 && --n >= 0;)
                    data[upTo (size)] = telling[random.nextInt ((int) std::size (telling))];
                break;
            }

            case 3: // insert random bytes
            {
                juce::MemoryBlock extra ((size_t) (1 + random.nextInt (8)));
                random.fillBitsRandomly (extra.getData(), extra.getSize());
                bytes.insert (extra.getData(), extra.getSize(), (size_t) upTo (size + 1));
                break;
            }

            case 4: // delete a range
                if (size > 0)
                {
                    const auto start = (size_t) upTo (size);
                    bytes.removeSection (start, (size_t) 1 + (size_t) upTo (size - start));
                }
                break;

            case 5: // plant a count of two thousand million
            {
                const juce::uint8 huge[] { 0x04, 0xff, 0xff, 0xff, 0x7f };
                bytes.insert (huge, sizeof (huge), (size_t) upTo (size + 1));
                break;
            }

            case 6: // nothing but noise
                bytes.setSize ((size_t) random.nextInt (300));
                random.fillBitsRandomly (bytes.getData(), bytes.getSize());
                break;

            default: // the head of this input and the tail of another
            {
                const auto& other = seeds[(size_t) random.nextInt ((int) seeds.size())];
                const auto from = (size_t) upTo (other.getSize());
                bytes.setSize ((size_t) upTo (size + 1));
                bytes.append (static_cast<const char*> (other.getData()) + from, other.getSize() - from);
                break;
            }
        }
    }

    std::vector<juce::MemoryBlock> seeds;
    juce::Random random;
};

class StateStreamFuzz : public testsupport::PresetFixture
{
protected:
    std::vector<juce::MemoryBlock> seedInputs()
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
    addPreset ("Basic/Bright.kqp");
    createManager();
    ASSERT_TRUE (presets->loadPreset (preset ("Basic/Bright.kqp")));

    Mutator mutator (seedInputs(), seed());
    const int count = inputCount (20000);
    int accepted = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto input = mutator.next();

        if (! StateStreamValidator::isValid (input.getData(), input.getSize()))
            continue;

        ++accepted;
        juce::MemoryInputStream stream (input, false);
        const auto tree = juce::ValueTree::readFromStream (stream);

        if (! tree.isValid() || stream.getPosition() != (juce::int64) input.getSize())
        {
            ADD_FAILURE() << "input " << i << " accepted but read differently: " << hex (input);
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

    Mutator mutator (seedInputs(), seed() + 1);
    const int count = inputCount (2000);
    const auto fuzzPreset = preset ("Basic/Fuzz.kqp");
    const auto peakBefore = peakResidentKiB();

    auto state = processor.snapshot();
    auto currentBefore = current();
    int acceptedPresets = 0, acceptedPreferences = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto input = mutator.next();

        if (i % 2 == 0)
        {
            if (input.isEmpty())
                continue; // an empty file is no state at all (and is pinned on its own)

            fuzzPreset.getFile().replaceWithData (input.getData(), input.getSize());

            if (presets->loadPreset (fuzzPreset))
            {
                ++acceptedPresets;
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

        if (i % 512 == 0)
            testsupport::drainMessageLoop (1);
    }

    const auto growthKiB = peakResidentKiB() - peakBefore;
   #if ! defined (__SANITIZE_ADDRESS__) // the sanitizer holds freed memory back on purpose
    EXPECT_LT (growthKiB, 64 * 1024);
   #endif
    std::cout << count << " inputs, " << acceptedPresets << " presets and " << acceptedPreferences
              << " preferences accepted, peak memory grew by " << growthKiB << " KiB\n";
}
