#pragma once

#include "DSP/Common/ModuleShell.h"
#include "DSP/Dirt/MultiDirt.h"

// The Dirt module: saturation in four modes ("Tube", "Tape", "Rectify", "Fuzz"), full band or in
// three bands, in the common module shell.
class DirtDspEffect : public ModuleShell<MultiDirt>
{
public:
    Type getType() const override { return Type::Dirt; }

    // The "Dirt Smooth" and "Dirt Dynamics" controls in percent, for the band units then the
    // full-band unit.
    void setSmoothing (double percent);
    void setDynamics (double percent);

protected:
    void applyMode (MultiDirt& unit, int mode) override { unit.setMode (mode); }
    void applyIntensity (MultiDirt& unit, double percent) override { unit.setIntensity (percent); }
};
