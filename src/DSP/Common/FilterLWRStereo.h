#pragma once

#include "DSP/dsp_core/FilterLWR.h"

// The global Linkwitz-Riley filter: the same filter as its VazirEru twin, without denormal
// flushing.
class FilterLWRStereo : public VazirEru::FilterIIR::LinkwitzRileyStereo<false>
{
public:
    using LinkwitzRileyStereo<false>::LinkwitzRileyStereo;
};
