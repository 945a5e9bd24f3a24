#pragma once

#include "DSP/Format/Bitcrusher.h"
#include "DSP/Common/GateStereo.h"
#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Format/SampleAndHoldContinuous.h"
#include "DSP/Common/VolumeStereo.h"
#include "DSP/dsp_core/Compression.h"

// Crushes only the loud parts: a gate lets them through to a bit crusher and sample-and-hold, and
// a compressor listening to that crushed part ducks the clean signal by its gain reduction. The
// ducked clean signal and the crushed part are summed.
class TransientFlattener : public MixableEffectBase
{
public:
    TransientFlattener() = default;

    void processBuffer (double** channels, int numChannels, int numSamples) override;

    // Intensity in percent: mix, gate threshold, crush depth, hold rate and trim.
    void setIntensity (double percent) noexcept;
    // Noise in percent: the gate's release and hold times.
    void setNoise (double percent) noexcept;

    double trimZeroDb = 0.0, trimFullDb = -23.0;
    double intensity = 0.0;
    GateStereo gate;
    SampleAndHoldContinuous sampleAndHold[2];
    Bitcrusher crusher;
    VazirEru::Compression::CompressorStereo compressor;
    VolumeStereo trimVolume;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;

private:
    void processPair (double& left, double& right) noexcept;
};
