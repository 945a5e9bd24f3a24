#include "DSP/Dirt/DirtDspEffect.h"
#include "support/BenchHelpers.h"

using namespace benchsupport;

namespace
{
// The Dirt module at 70 % intensity with mid smoothing and dynamics, in one mode, full band or in
// three bands. After preparation only the mode's unit is awake; the others cost their dry path.
void runDirt (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    const bool multi = state.range (1) != 0;

    DirtDspEffect dirt;
    dirt.setIsMulti (multi);
    dirt.setMode (mode);
    dirt.setMainIntensity (70.0);
    for (int b = 0; b < 3; ++b)
        dirt.setBandIntensity (80.0, b);
    dirt.setSmoothing (50.0);
    dirt.setDynamics (50.0);
    dirt.prepare (sampleRate, 2, blockSize);

    static const char* const names[] = { "Tube", "Tape", "Rectify", "Fuzz" };
    state.SetLabel (std::string (names[mode]) + (multi ? " multiband" : " full band"));

    StereoBlock block;
    measureBlockProcess (state, dirt, block);
}
} // namespace

BENCHMARK (runDirt)->Name ("BM_DirtModule")->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } });
