#include "PluginProcessor/PluginProcessor.h"
#include "support/BenchHelpers.h"

using namespace benchsupport;

namespace
{
// The whole processor as a host runs it: one 512-sample stereo block of float audio at 48 kHz
// through processBlock, parameter update included.
struct Rack
{
    void set (const char* id, float value) { processor.getParameterManager().setValue (id, value, true); }

    void measure (benchmark::State& state)
    {
        processor.prepareToPlay (sampleRate, blockSize);

        StereoBlock source;
        juce::AudioBuffer<float> original (2, blockSize), buffer (2, blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                original.setSample (c, i, (float) source.buffer.getSample (c, i));

        // Past every mode switch's fade-out and fade-in and every power ramp.
        for (int i = 0; i < 100; ++i)
        {
            buffer.makeCopyOf (original, true);
            processor.processBlock (buffer, midi);
        }

        for (auto _ : state)
        {
            buffer.makeCopyOf (original, true);
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        reportCorePercent (state);

    }

    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    juce::MidiBuffer midi;
};

// The heaviest mode of each module, as its own benchmarks measure them: Format "Flatten" and Dirt
// "Rectify", ReAmp "Cabinet" (its speaker responses are the longest, so its convolutions the
// most work), Width "Detune", Space "Plate" (with "Spring" close behind), in three bands.
struct WorstCaseModule
{
    const char* prefix;
    int heaviestMode;
};

const WorstCaseModule worstCaseModules[] {
    { "format", 2 }, { "dirt", 2 }, { "ir", 1 }, { "width", 2 }, { "space", 1 },
};
} // namespace

// The table defaults: every module on at intensity 0, smoother off, limiter on.
static void BM_ProcessorDefaults (benchmark::State& state)
{
    Rack rack;
    rack.measure (state);
}
BENCHMARK (BM_ProcessorDefaults);

// All five modules on in three bands, each in its heaviest mode at full intensity and mix 100,
// with the smoothing stage and the limiter on.
static void BM_ProcessorWorstCase (benchmark::State& state)
{
    Rack rack;
    for (const auto& module : worstCaseModules)
    {
        const juce::String prefix (module.prefix);
        rack.set ((prefix + "_power").toRawUTF8(), 1.0f);
        rack.set ((prefix + "_mix").toRawUTF8(), 100.0f);
        rack.set ((prefix + "_main_intensity").toRawUTF8(), 100.0f);
        rack.set ((prefix + "_multi").toRawUTF8(), 1.0f);
        rack.set ((prefix + "_mode").toRawUTF8(), (float) module.heaviestMode);
    }
    rack.set ("master_smooth", 1.0f);
    rack.set ("master_safety", 1.0f);
    rack.measure (state);
}
BENCHMARK (BM_ProcessorWorstCase);
