#pragma once

#include "DSP/Common/ModuleShell.h"
#include "DSP/Format/MultiFormat.h"

// The Format module: digital degradation in four modes ("Degrade", "Resample", "Flatten",
// "Washed"), full band or in three bands.
class FormatDspEffect : public ModuleShell<MultiFormat>
{
public:
    Type getType() const override { return Type::Format; }

    // Noise in percent, for all four mode units.
    void setNoise (double percent) noexcept;
    // Smoothing in percent: the three band units, then the full-band unit.
    void setSmoothing (double percent) noexcept;

protected:
    // Band b receives band b's share of the main intensity; the full-band unit the main intensity.
    void updateIntensity() override;
    void applyMode (MultiFormat& unit, int mode) override { unit.setMode (mode); }
};
