#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <sys/resource.h>
#include <vector>

// Repeatable random inputs made from good states: truncated, bit-flipped, overwritten with telling
// values, spliced, planted with huge counts, or plain random. A short run in every test run;
// QUARVO_FUZZ_INPUTS sets the number of inputs (e.g. 1000000 for a long run), QUARVO_FUZZ_START
// the start of the random sequence.
namespace testsupport
{
inline int fuzzInputCount (int shortRun)
{
    if (const auto* text = std::getenv ("QUARVO_FUZZ_INPUTS"))
        return juce::jmax (1, std::atoi (text));

    return shortRun;
}

inline juce::int64 fuzzRandomStart()
{
    if (const auto* text = std::getenv ("QUARVO_FUZZ_START"))
        return std::atoll (text);

    return 1;
}

inline long peakResidentKiB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline juce::String hex (const juce::MemoryBlock& bytes)
{
    return juce::String::toHexString (bytes.getData(), (int) juce::jmin<size_t> (bytes.getSize(), 256));
}

class Mutator
{
public:
    Mutator (std::vector<juce::MemoryBlock> goodStates, juce::int64 randomStart)
        : corpus (std::move (goodStates)), random (randomStart)
    {
    }

    juce::MemoryBlock next()
    {
        auto bytes = corpus[(size_t) random.nextInt ((int) corpus.size())];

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
                const auto& other = corpus[(size_t) random.nextInt ((int) corpus.size())];
                const auto from = (size_t) upTo (other.getSize());
                bytes.setSize ((size_t) upTo (size + 1));
                bytes.append (static_cast<const char*> (other.getData()) + from, other.getSize() - from);
                break;
            }
        }
    }

    std::vector<juce::MemoryBlock> corpus;
    juce::Random random;
};
} // namespace testsupport
