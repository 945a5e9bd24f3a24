#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Common/SampleFIFO.h"

// Base of the five effect modules. The processor owns the modules through this class, finds them
// by getType() and drives them through the setters from its parameter callbacks; power and mix are
// those of MixableEffectBase. The setters here do nothing (setIsMulti only stores the flag), so a
// module overrides the ones it uses.
class PelboDspEffect : public MixableEffectBase
{
public:
    // Module type numbers; stored module orders and the panels rely on these values.
    enum class Type : int
    {
        Format = 0,
        Dirt = 1,
        IR = 2,
        Width = 3,
        Space = 4
    };

    static constexpr int numBands = 3;

    PelboDspEffect();
    virtual ~PelboDspEffect();

    using MixableEffectBase::process;
    // Per-sample hook kept for the modules' common interface; nothing calls it.
    virtual void process (double& left, double& right);

    virtual void setMainIntensity (double percent);
    // band: 0 low, 1 mid, 2 high.
    virtual void setBandIntensity (double percent, int band);
    // mode: 0..3.
    virtual void setMode (int mode);
    virtual void setLoFreq (double hz);
    virtual void setHiFreq (double hz);
    virtual void setMakeup (double dB, int band);
    // tone: -100..100.
    virtual void setTone (double tone);
    virtual void setIsMulti (bool on);
    virtual void setOutputGain (double dB);
    virtual Type getType() const = 0;

    bool getIsMulti() const noexcept { return isMulti; }

    // Audio thread, after the module has processed a block: one value per sample, the mean of the
    // two channels (a one-channel block gives its own samples), for the spectrum display. Values
    // that find the queue full are dropped.
    void pushToSpectrumQueue (const double* const* channels, int numChannels, int numSamples) noexcept;

    // Read by the module's spectrum display on its own thread.
    SampleFIFO<float> fftFifo;

protected:
    bool isMulti = true;
};
