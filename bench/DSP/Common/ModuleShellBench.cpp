#include "DSP/Common/ModuleShell.h"
#include "support/BenchHelpers.h"

using namespace benchsupport;

namespace
{
// A cheap mode unit, so the figures show the shell's own cost: split, units' ramps and mixing,
// makeups, recombination, tone, gains and the dry-path alignment.
struct GainUnit : MixableEffectBase
{
    double gain = 0.9;
    void initialize (double, int, int) override {}
    void processBuffer (double** channels, int numChannels, int numSamples) override
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (channels[c], gain, numSamples);
    }
};

class GainModule : public ModuleShell<GainUnit>
{
public:
    Type getType() const override { return Type::Dirt; }

protected:
    void applyMode (GainUnit&, int) override {}
    void applyIntensity (GainUnit& unit, double percent) override { unit.gain = 1.0 - percent / 200.0; }
};

void runShell (benchmark::State& state, bool multi, double mix)
{
    GainModule module;
    module.setIsMulti (multi);
    module.setMix (mix);
    module.setMainIntensity (50.0);
    module.setTone (30.0);
    module.setOutputGain (-2.0);
    module.prepare (sampleRate, 2, blockSize);
    StereoBlock block;
    measureBlockProcess (state, module, block);
}
} // namespace

static void BM_ModuleShellFullBand (benchmark::State& state) { runShell (state, false, 100.0); }
BENCHMARK (BM_ModuleShellFullBand);

static void BM_ModuleShellMultiband (benchmark::State& state) { runShell (state, true, 100.0); }
BENCHMARK (BM_ModuleShellMultiband);

// At a partial mix the dry path (alignment and dry gain) and the mix run as well.
static void BM_ModuleShellMultibandHalfMix (benchmark::State& state) { runShell (state, true, 50.0); }
BENCHMARK (BM_ModuleShellMultibandHalfMix);
