#include "DSP/Width/WidthDspEffect.h"
#include "support/BenchHelpers.h"

using namespace benchsupport;

namespace
{
// The Width module at 70 % width with the bass mono at 120 Hz and the balance off centre, in one
// mode, full band or in three bands. After preparation only the mode's unit is awake; the others
// cost their dry path.
void runWidth (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    const bool multi = state.range (1) != 0;

    WidthDspEffect width;
    width.setIsMulti (multi);
    width.setMode (mode);
    width.setMainIntensity (70.0);
    for (int b = 0; b < 3; ++b)
        width.setBandIntensity (80.0, b);
    width.bassSplitter.setLoFreq (120.0);
    width.balancePanner.setPanPct (20.0);
    width.prepare (sampleRate, 2, blockSize);

    static const char* const names[] = { "Haas", "Mid/Side", "Detune", "Mono" };
    state.SetLabel (std::string (names[mode]) + (multi ? " multiband" : " full band"));

    StereoBlock block;
    measureBlockProcess (state, width, block);
}
} // namespace

BENCHMARK (runWidth)->Name ("BM_WidthModule")->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } });

// The balance alone, off centre (centred and settled it returns at once).
static void BM_PannerOffCentre (benchmark::State& state)
{
    Panner panner;
    panner.setPanPct (-35.0);
    panner.prepare (sampleRate, 2, blockSize);
    StereoBlock block;
    measureBlockProcess (state, panner, block);
}
BENCHMARK (BM_PannerOffCentre);
