#pragma once

#include "DSP/Common/ModuleShell.h"
#include "DSP/Common/Panner.h"
#include "DSP/Width/MultiWidth.h"

// The Width module: the stereo image in four modes ("Haas", "Mid/Side", "Detune", "Mono"), full
// band or in three bands, in the common module shell. Below the bass-mono frequency the bass is
// taken out before the width processing and added back summed to mono; the balance follows
// everything else.
class WidthDspEffect : public ModuleShell<MultiWidth>
{
public:
    Type getType() const override { return Type::Width; }

    void setIsPowered (bool on) override;

    // Only its low crossover, the bass-mono frequency, is ever changed (setLoFreq); the high one
    // keeps its constructed value.
    MultibandSplitter bassSplitter;
    // The balance ("width_balance" through setPanPct).
    Panner balancePanner;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;
    void processBuffer (double** channels, int numChannels, int numSamples) override;
    void processBufferDry (double** channels, int numChannels, int numSamples) override;

    void applyMode (MultiWidth& unit, int mode) override { unit.setMode (mode); }
    void applyIntensity (MultiWidth& unit, double percent) override { unit.setIntensity (percent); }

private:
    // The whole wet path on at most bassBuffer's capacity of samples.
    void processSlice (double** channels, int numChannels, int numSamples);
    // Sums bassBuffer to mono and adds it to the block.
    void addMonoBass (double** channels, int numChannels, int numSamples) noexcept;

    // The bass band of the current slice, always two channels; sized in initialize.
    juce::AudioBuffer<double> bassBuffer;
};
