// The long fuzz run of the processor's state restore: the inputs of the suite's short runs, a
// million or more, in a build of its own under the address sanitizer (the suite's allocation
// guard replaces malloc and cannot link there). Built only on request; see run-asan.sh.
//
//   QuarvoStateFuzz [inputs per kind, default 500000] [start of the random sequences, default 1]

#include "support/RestoreFuzz.h"

#include <cstdlib>
#include <iostream>

namespace
{
int run (juce::int64 count, juce::int64 randomStart)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    const auto processBlock = [] (QuarvoAudioProcessor& p, juce::AudioBuffer<float>& block)
    {
        juce::MidiBuffer midi;
        p.processBlock (block, midi);
    };

    struct Kind
    {
        const char* name;
        testsupport::InputSource (*make) (QuarvoAudioProcessor&, juce::int64);
    };

    for (const auto& kind : { Kind { "hostile trees", testsupport::hostileTrees }, Kind { "mutated bytes", testsupport::mutatedBytes } })
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto result = testsupport::fuzzRestore (processor, kind.make (processor, randomStart), count, processBlock);

        std::cout << kind.name << ": " << count << " inputs, " << result.accepted << " accepted, "
                  << juce::String ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, 1) << " s" << std::endl;

        if (result.failure.isNotEmpty())
        {
            std::cout << "FAILED: " << result.failure << std::endl;
            return 1;
        }
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // As in the suite: the processor's data folder lives in a fresh HOME, never the user's.
    auto home = juce::File::createTempFile ("quarvo-fuzz-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    const int result = run (argc > 1 ? std::atoll (argv[1]) : 500000, argc > 2 ? std::atoll (argv[2]) : 1);

    home.deleteRecursively();
    return result;
}
