#pragma once

#include "DSP/dsp_core/Delay.h"

// The global delay line: the same line as its VazirEru twin.
template <int N>
class Delay : public VazirEru::Delay::Delay<N>
{
};
