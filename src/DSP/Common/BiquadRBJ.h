#pragma once

#include "DSP/dsp_core/BiquadRBJ.h"

// The global stereo biquad: the same filter as its VazirEru twin, without denormal flushing.
class BiquadRBJ : public VazirEru::FilterIIR::StereoBiquad<false>
{
public:
    using StereoBiquad<false>::StereoBiquad;
};
