#pragma once

#include "DSP/Format/Bitcrusher.h"
#include "DSP/Format/MPEGCombFilter.h"
#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Format/SampleAndHoldContinuous.h"
#include "DSP/Format/TransientFlattener.h"

// The Format module's mode unit: its four degrading units in series, exactly one mode switched
// on. A mode change fades every unit out completely before the new mode's unit fades in, so two
// degradations never overlap.
class MultiFormat : public MixableEffectBase
{
public:
    enum Mode
    {
        degrade = 0,
        resample = 1,
        flatten = 2,
        washed = 3
    };

    MultiFormat() = default;

    // The chain, then the mode-switch step. At most two channels.
    void processBuffer (double** channels, int numChannels, int numSamples) override;

    // Stores the mode and starts a switch, also when the mode is unchanged.
    void setMode (int newMode) noexcept;
    // Intensity, noise and smoothing maps, all in percent.
    void setIntensity (double percent) noexcept;
    void setNoise (double percent) noexcept;
    void setSmoothing (double percent) noexcept;

    int getMode() const noexcept { return mode; }
    bool isModeSettled() const noexcept { return modeSettled != 0; }

    int mode = degrade;
    Bitcrusher bitcrusher;
    SampleAndHoldContinuous sampleAndHold[2];
    MPEGCombFilter mpegComb;
    TransientFlattener transientFlattener;
    int modeSettled = 0;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;

private:
    void stepModeSwitch() noexcept;
};
