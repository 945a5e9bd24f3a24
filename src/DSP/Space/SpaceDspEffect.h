#pragma once

#include "DSP/Common/BiquadRBJ.h"
#include "DSP/Common/ModuleShell.h"
#include "DSP/Common/SmootherGeneric.h"
#include "DSP/Space/MultiVerb.h"
#include "DSP/dsp_core/Delay.h"
#include "DSP/dsp_core/DuckerStereo.h"

#include <vector>

// The Space module: reverberation or a slapback echo in four modes ("Hall", "Plate", "Spring",
// "Slap"), full band or in three bands, in the common module shell. After the shell's tone the
// reverb signal is narrowed by the stereo width, ducked while the module's own input is loud,
// predelayed and cut at both ends. The dry signal is the shell's, so none of these touch it.
//
// The processor sets preDelayMs, stereoWidth, ducker.thresholdDb, the two cut filters'
// frequencies and the engines' room size and spread directly; the next processed sample reads
// them.
class SpaceDspEffect : public ModuleShell<MultiVerb>
{
public:
    static constexpr double preDelayGlideMs = 100.0;
    static constexpr double widthGlideMs = 20.0;
    static constexpr double cutQ = 0.5;

    Type getType() const override { return Type::Space; }

    VazirEru::Compression::DuckerStereo ducker;
    VazirEru::Delay::Delay<1000> preDelayLeft, preDelayRight;
    double preDelayMs = 0.0; // target, 0..100 ms
    SmootherGeneric<double> preDelaySmoother { preDelayGlideMs, 0.0 };
    double stereoWidth = 1.0; // target, 0 (mono) .. 1 (unchanged)
    // Starts at mono: the reverb widens to its target within about 20 ms after construction.
    SmootherGeneric<double> widthSmoother { widthGlideMs, 0.0 };
    // The low and the high cut of the reverb signal; one state per channel.
    BiquadRBJ highPass { VazirEru::FilterIIR::highPass, 20.0, cutQ, 0.0, 44100.0 };
    BiquadRBJ lowPass { VazirEru::FilterIIR::lowPass, 20000.0, cutQ, 0.0, 44100.0 };

protected:
    // The shell's preparation, then the smoothers, ducker, predelay lines and cut filters for the
    // rate (the lines and filters lose their contents, the ducker keeps its envelope), and the
    // side chain for one block. Allocates: not for the audio thread.
    void initialize (double sampleRate, int numChannels, int blockSize) override;
    // Blocks longer than the side chain run in slices.
    void processBuffer (double** channels, int numChannels, int numSamples) override;

    void applyMode (MultiVerb& unit, int mode) override { unit.setMode (mode); }
    void applyIntensity (MultiVerb& unit, double percent) override { unit.setIntensity (percent); }

private:
    // The whole wet path on at most one side chain of samples.
    void processSlice (double** channels, int numChannels, int numSamples);
    // Width, ducking, predelay and cuts of the reverb signal, sample by sample.
    void shapeReverb (double** channels, int numChannels, int numSamples) noexcept;

    // Mono copy of the slice as the module received it: the ducker's detection signal.
    std::vector<double> sideChain;
};
