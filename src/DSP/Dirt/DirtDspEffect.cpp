/*
 * Passes the Smooth and Dynamics percentages unchanged to each mode unit through the shell.
 */
#include "DSP/Dirt/DirtDspEffect.h"

void DirtDspEffect::setSmoothing (double percent)
{
    forEachModeUnit ([percent] (MultiDirt& unit) { unit.setSmoothing (percent); });
}

void DirtDspEffect::setDynamics (double percent)
{
    forEachModeUnit ([percent] (MultiDirt& unit) { unit.setDynamics (percent); });
}
