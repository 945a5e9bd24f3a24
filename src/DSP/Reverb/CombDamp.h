#pragma once

#include "DSP/dsp_core/FirstOrderFilter.h"
#include "DSP/dsp_core/ReverbComb.h"

// A feedback comb whose returning signal passes a high-pass and then a low-pass, so that the
// repetitions lose their lows and highs as they decay.
template <int maxMs>
class CombDamp final : public VazirEru::ReverbAlgo::Comb<maxMs>
{
public:
    // Prepares both filters for the rate, then the line.
    void init (double rate) override
    {
        lowCut.prepare (rate);
        highCut.prepare (rate);
        VazirEru::ReverbAlgo::Comb<maxMs>::init (rate);
    }

    void processFeedback (double& x) noexcept override
    {
        x = highCut.process (lowCut.process (x));
    }

    // The base comb, with this comb's filters bound directly rather than called through the
    // virtual feedback hook on every sample.
    void process (double& x) noexcept override
    {
        this->processThrough (x, [this] (double& v) { CombDamp::processFeedback (v); });
    }

    FirstOrderFilter lowCut { FirstOrderFilter::Form::highPass };
    FirstOrderFilter highCut { FirstOrderFilter::Form::lowPass };
};
