// The long fuzz run of the processor's state restore and of the wrapper's settings file (checked,
// then read as the wrapper reads it): the inputs of the suite's short runs, a million or more, in
// a build of its own under the address sanitizer (the suite's allocation guard replaces malloc
// and cannot link there). Built only on request; see run-asan.sh.
//
//   QuarvoStateFuzz [inputs per kind, default 500000] [start of the random sequences, default 1]
//                   [only the kinds whose name holds this text: hostile, mutated, settings]

#include "support/RestoreFuzz.h"
#include "support/SettingsFuzz.h"

#include <cstdlib>
#include <functional>
#include <iostream>

namespace
{
int run (juce::int64 count, juce::int64 randomStart, const juce::String& onlyKind)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    const auto restore = [&] (testsupport::InputSource (*make) (QuarvoAudioProcessor&, juce::int64))
    {
        return testsupport::fuzzRestore (processor, make (processor, randomStart), count,
                                         [] (QuarvoAudioProcessor& p, juce::AudioBuffer<float>& block)
                                         {
                                             juce::MidiBuffer midi;
                                             p.processBlock (block, midi);
                                         });
    };

    struct Kind
    {
        const char* name;
        std::function<testsupport::RestoreFuzzResult()> run;
    };

    const Kind kinds[] {
        { "hostile trees", [&] { return restore (testsupport::hostileTrees); } },
        { "mutated bytes", [&] { return restore (testsupport::mutatedBytes); } },
        { "wrapper settings", [&] { return testsupport::fuzzWrapperSettings (processor, randomStart, count); } },
    };

    for (const auto& kind : kinds)
    {
        if (! juce::String (kind.name).contains (onlyKind))
            continue;

        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto result = kind.run();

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

    const int result = run (argc > 1 ? std::atoll (argv[1]) : 500000, argc > 2 ? std::atoll (argv[2]) : 1,
                           argc > 3 ? juce::String (argv[3]) : juce::String());

    home.deleteRecursively();
    return result;
}
