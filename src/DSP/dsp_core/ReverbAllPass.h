#pragma once

#include "DSP/dsp_core/FirstOrderFilter.h"
#include "DSP/dsp_core/FloatDelay.h"
#include "DSP/dsp_core/ReverbDetune.h"

namespace VazirEru::ReverbAlgo
{
// Diffusing all-pass of at most maxMs: y = D - coef * x, and the line takes x + coef times y
// passed through processFeedback (nothing here; derived all-passes damp and detune it).
template <int maxMs>
class AllPass
{
public:
    virtual ~AllPass() = default;

    // Allocates and clears the line for the rate and places the read position for its delay.
    virtual void init (double rate)
    {
        line.prepare (rate, maxMs);
    }

    virtual void processFeedback (double&) noexcept {}

    // One sample in place.
    void process (double& x) noexcept
    {
        processThrough (x, [this] (double& v) { processFeedback (v); });
    }

    void setDelayMs (double ms) noexcept { line.setDelayMs (ms); }

    FloatDelay line;
    double coef = 0.0;

protected:
    // The all-pass with the feedback path given directly, so that a derived all-pass can have it
    // inlined.
    template <typename FeedbackPath>
    void processThrough (double& x, FeedbackPath&& feedbackPath) noexcept
    {
        const double delayed = line.read (x);
        const double y = delayed - coef * x;
        double returned = y;
        feedbackPath (returned);
        line.write (x + coef * returned);
        x = y;
    }
};

// The all-pass with a low-pass and a swept delay in its feedback: the diffuser of the spring.
template <int maxMs>
class AllPassDampDetuned final : public AllPass<maxMs>
{
public:
    // Prepares the damping and the detune for the rate, then the line.
    void init (double rate) override
    {
        damping.prepare (rate);
        detune.prepare (rate);
        AllPass<maxMs>::init (rate);
    }

    void processFeedback (double& x) noexcept override
    {
        x = damping.process (x);
        detune.process (x);
    }

    // The base all-pass, with this one's damping and detune bound directly.
    void process (double& x) noexcept
    {
        this->processThrough (x, [this] (double& v) { AllPassDampDetuned::processFeedback (v); });
    }

    FirstOrderFilter damping { FirstOrderFilter::Form::lowPass };
    Detune detune;
};
} // namespace VazirEru::ReverbAlgo
