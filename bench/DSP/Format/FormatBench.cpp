#include "DSP/Format/FormatDspEffect.h"
#include "support/BenchHelpers.h"

using namespace benchsupport;

// The Format module in one mode (0 Degrade, 1 Resample, 2 Flatten, 3 Washed), full band (0) or in
// three bands (1), at a high intensity with noise and smoothing, once the mode has faded in.
static void BM_FormatModule (benchmark::State& state)
{
    FormatDspEffect module;
    module.setIsMulti (state.range (1) != 0);
    module.setMode (static_cast<int> (state.range (0)));
    module.setMainIntensity (80.0);
    for (int b = 0; b < 3; ++b)
        module.setBandIntensity (100.0, b);
    module.setNoise (30.0);
    module.setSmoothing (20.0);
    module.prepare (sampleRate, 2, blockSize);

    StereoBlock block;
    runUntimed (module, block, 50);
    measureBlockProcess (state, module, block);
}
BENCHMARK (BM_FormatModule)
    ->ArgNames ({ "mode", "multi" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } });
