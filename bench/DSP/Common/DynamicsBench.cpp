#include "DSP/Common/DynamicSmoother.h"
#include "DSP/dsp_core/SafetyLimiter.h"
#include "support/BenchHelpers.h"

using namespace benchsupport;

// Recomputes its shelf every sample: the dearest of the rack's own stages.
static void BM_DynamicSmoother (benchmark::State& state)
{
    DynamicSmoother smoother;
    smoother.prepare (sampleRate, 2, 4096);
    StereoBlock block;
    measureBlockProcess (state, smoother, block);
}
BENCHMARK (BM_DynamicSmoother);

// Louder than the ceiling half the time, so the gain path does real work.
static void BM_SafetyLimiter (benchmark::State& state)
{
    VazirEru::Compression::SafetyLimiterStereoMixable<100> limiter;
    limiter.prepare (sampleRate, 2, 4096);
    StereoBlock block;
    block.original.applyGain (2.5);
    block.restore();
    measureBlockProcess (state, limiter, block);
}
BENCHMARK (BM_SafetyLimiter);
