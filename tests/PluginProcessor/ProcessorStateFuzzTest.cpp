#include "support/RealtimeGuard.h"
#include "support/RestoreFuzz.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
// A short run in every test run (see tests/fuzz for the long one). No input makes the process
// grow by more than a few megabytes, and the rack never allocates.
void fuzzTheRestore (testsupport::InputSource (*makeInputs) (QuarvoAudioProcessor&, juce::int64), juce::int64 randomStart)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    const auto peakBefore = testsupport::peakResidentKiB();
    const int count = testsupport::fuzzInputCount (2000);

    const auto result = testsupport::fuzzRestore (processor, makeInputs (processor, randomStart), count,
                                                  [] (QuarvoAudioProcessor& p, juce::AudioBuffer<float>& block)
                                                  {
                                                      juce::MidiBuffer midi;
                                                      testsupport::RealtimeGuard guard;
                                                      p.processBlock (block, midi);
                                                  });
    EXPECT_TRUE (result.failure.isEmpty()) << result.failure;

    const auto growthKiB = testsupport::peakResidentKiB() - peakBefore;
   #if ! defined (__SANITIZE_ADDRESS__) // the sanitizer holds freed memory back on purpose
    EXPECT_LT (growthKiB, 64 * 1024);
   #endif
    std::cout << count << " inputs, " << result.accepted << " states accepted, peak memory grew by " << growthKiB << " KiB\n";
}
} // namespace

// Bytes cut, flipped, spliced and planted with huge counts: a refused state changes nothing, an
// accepted one leaves a working processor.
TEST (ProcessorStateFuzz, RefusedStatesChangeNothingAndAcceptedOnesLeaveAWorkingProcessor)
{
    fuzzTheRestore (testsupport::mutatedBytes, testsupport::fuzzRandomStart() + 2);
}

// Trees that pass the stream checks but carry what a state must not: renamed children, NaN and
// infinity, values of every kind, deep nesting, names that are not UTF-8.
TEST (ProcessorStateFuzz, HostileTreesAreRefusedWholeOrLeaveAWorkingProcessor)
{
    fuzzTheRestore (testsupport::hostileTrees, testsupport::fuzzRandomStart() + 3);
}
