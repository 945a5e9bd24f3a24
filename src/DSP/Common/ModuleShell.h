#pragma once

// The shell every effect module shares: a three-band split with one mode unit and one makeup gain
// per band, a full-band mode unit, a tilt tone, and an output gain on the wet path and on the
// phase-aligned dry path.
//
// Plugging a module in: derive from ModuleShell<YourModeUnit> (the unit derives from
// MixableEffectBase and is default-constructible), then give it getType() and the two mappings
// from the module's controls onto one mode unit:
//
//     class DirtDspEffect : public ModuleShell<MultiDirt>
//     {
//     public:
//         Type getType() const override { return Type::Dirt; }
//     protected:
//         void applyMode (MultiDirt& unit, int mode) override { unit.setMode (mode); }
//         void applyIntensity (MultiDirt& unit, double percent) override { unit.setIntensity (percent); }
//     };
//
// The shell calls applyMode on the low, mid, high and full-band units in that order, and
// applyIntensity with main * band / 100 for each band unit and main for the full-band unit; a
// module with its own intensity law overrides updateIntensity instead of applyIntensity. All
// the rest (power, multiband crossfade, crossovers, makeups, tone, output gain, preparation,
// processing) is the shell's. The four units are public (bandUnits, fullBandUnit, or
// forEachModeUnit) for the controls that reach them directly. A module that adds stages of its own
// overrides processBuffer/processBufferDry and builds them from processBands, the full-band unit,
// tone and applyWetGain/applyDryGain.

#include "DSP/Common/MultibandSplitter.h"
#include "DSP/Common/PelboDspEffect.h"
#include "DSP/Common/ToneFilter.h"
#include "DSP/Common/VolumeStereo.h"

#include <juce_dsp/juce_dsp.h>

#include <type_traits>

// The non-template part of the shell; it reaches the mode units through modeUnitAt().
class ModuleShellBase : public PelboDspEffect
{
public:
    static constexpr int fullBand = numBands; // index of the full-band unit in modeUnitAt()
    static constexpr double gainRampSeconds = 0.02;

    ModuleShellBase();

    void setIsPowered (bool on) override;
    void processBuffer (double** channels, int numChannels, int numSamples) override;
    void processBufferDry (double** channels, int numChannels, int numSamples) override;

    void setMainIntensity (double percent) override;
    void setBandIntensity (double percent, int band) override;
    void setMode (int mode) override;
    void setLoFreq (double hz) override;
    void setHiFreq (double hz) override;
    void setMakeup (double dB, int band) override;
    void setTone (double tone) override;
    void setIsMulti (bool on) override;
    void setOutputGain (double dB) override;

    double getMainIntensity() const noexcept { return mainIntensity; }
    double getBandIntensity (int band) const noexcept
    {
        return band >= 0 && band < numBands ? bandIntensity[band] : 0.0;
    }
    double getOutputGainDb() const noexcept { return outputGainDb; }

    // Low, mid, high band unit for 0..2, the full-band unit for fullBand.
    virtual MixableEffectBase& modeUnitAt (int index) = 0;

    MultibandSplitter splitter;
    VolumeStereo makeups[numBands];
    juce::dsp::Gain<double> wetGain;
    juce::dsp::Gain<double> dryGain;
    ToneFilter tone;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;

    // Sends every mode unit its amount from mainIntensity and bandIntensity.
    virtual void updateIntensity();

    virtual void setUnitMode (int index, int mode) = 0;
    virtual void setUnitIntensity (int index, double percent) = 0;

    // Split, each band through its unit and makeup, recombination; blocks of any length. In full
    // band, once the band units and makeups have settled off, the split's all-pass pair stands in.
    void processBands (double** channels, int numChannels, int numSamples);
    // Full band with every band unit and makeup settled off: the bands pass as they are.
    bool bandsAreIdle() noexcept;
    void applyWetGain (double** channels, int numChannels, int numSamples) noexcept;
    // Retargets the dry gain (output gain while powered, unity while off), then applies it.
    void applyDryGain (double** channels, int numChannels, int numSamples) noexcept;

    double outputGainDb = 0.0;
    double outputGainLinear = 1.0;
    double mainIntensity = 0.0;
    double bandIntensity[numBands] = { 0.0, 0.0, 0.0 };
};

template <typename ModeUnit>
class ModuleShell : public ModuleShellBase
{
    static_assert (std::is_base_of_v<MixableEffectBase, ModeUnit>,
                   "a mode unit is an audio unit driven through MixableEffectBase::process");

public:
    MixableEffectBase& modeUnitAt (int index) final { return unitAt (index); }

    // Low, mid, high band unit, then the full-band unit.
    template <typename Function>
    void forEachModeUnit (Function&& f)
    {
        for (auto& unit : bandUnits)
            f (unit);
        f (fullBandUnit);
    }

    ModeUnit bandUnits[numBands];
    ModeUnit fullBandUnit;

protected:
    // The module's own mapping of its mode control onto one unit.
    virtual void applyMode (ModeUnit& unit, int mode) = 0;
    // The module's own mapping of an intensity in percent onto one unit. Only the shell's
    // updateIntensity calls it, so a module that overrides that one needs none.
    virtual void applyIntensity (ModeUnit&, double) { jassertfalse; }

private:
    ModeUnit& unitAt (int index) noexcept
    {
        jassert (index >= 0 && index <= fullBand);
        return index >= 0 && index < numBands ? bandUnits[index] : fullBandUnit;
    }

    void setUnitMode (int index, int mode) final { applyMode (unitAt (index), mode); }
    void setUnitIntensity (int index, double percent) final { applyIntensity (unitAt (index), percent); }
};
