#pragma once

#include "DSP/Common/ModuleShell.h"
#include "DSP/ReAmp/IRMixer.h"
#include "DSP/ReAmp/MicMixer.h"
#include "DSP/ReAmp/MultiIR.h"
#include "DSP/ReAmp/PhoneDist.h"
#include "DSP/ReAmp/SpeakerResponses.h"

#include <array>

// The ReAmp module: the signal played through a speaker and recorded again, in four modes
// ("Device", "Cabinet", "Monitors", "Vintage"), each a pair of speaker responses. In the common
// module shell, the age stage is the band and full-band unit; around it the drive comes first and
// the speakers, the microphones and the tone after. The bass below the bass-through frequency is
// taken out before all of that and added back unchanged before the output gain.
class IRDspEffect : public ModuleShell<MultiIR>
{
public:
    IRDspEffect();

    Type getType() const override { return Type::IR; }

    void setIsPowered (bool on) override;
    // Queues the mode's two responses for loading, also when the mode is unchanged; a mode outside
    // 0..3 changes nothing. Safe on the audio thread: the loading happens on the speakers' own
    // background thread, and each speaker switches over when its response is ready.
    void setMode (int mode) override;

    // The last mode whose responses were asked for, or -1 before the first.
    int getMode() const noexcept { return mode; }

    // Only its low crossover, the bass-through frequency, is ever changed (setLoFreq); the high
    // one keeps its constructed value.
    MultibandSplitter bassSplitter;
    IRMixer irMixer;
    PhoneDist phoneDist;
    MicMixer micMixer;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;
    void processBuffer (double** channels, int numChannels, int numSamples) override;
    void processBufferDry (double** channels, int numChannels, int numSamples) override;

    // The speakers follow the mode, the age units do not.
    void applyMode (MultiIR&, int) override {}
    void applyIntensity (MultiIR& unit, double percent) override { unit.setIntensity (percent); }

private:
    // The whole wet path on at most bassBuffer's capacity of samples.
    void processSlice (double** channels, int numChannels, int numSamples);

    // The bass band of the current slice, always two channels; sized in initialize.
    juce::AudioBuffer<double> bassBuffer;
    // The embedded responses of each mode, small then large, found once when the module is made.
    std::array<std::array<SpeakerResponses::Data, 2>, SpeakerResponseTable::numModes> responses {};
    int mode = -1;
};
