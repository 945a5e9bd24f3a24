#pragma once

#include "DSP/dsp_core/Smoothing.h"

// The global one-pole parameter smoother: the same algorithm as VazirEru::Smoothing's twin.
// See VazirEru::Smoothing::OnePoleSmoother for its use.
template <typename T>
class SmootherGeneric : public VazirEru::Smoothing::OnePoleSmoother<T>
{
public:
    using VazirEru::Smoothing::OnePoleSmoother<T>::OnePoleSmoother;
};
