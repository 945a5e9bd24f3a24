#pragma once

#include "DSP/dsp_core/FloatDelay.h"

namespace VazirEru::ReverbAlgo
{
// Feedback comb of at most maxMs: the line's delayed value is the output, and it returns into the
// line through processFeedback (nothing here; derived combs filter it) scaled by `feedback`.
template <int maxMs>
class Comb
{
public:
    virtual ~Comb() = default;

    // Allocates and clears the line for the rate and places the read position for `delayMs`.
    virtual void init (double rate)
    {
        line.prepare (rate, maxMs);
    }

    // One sample in place: x becomes the delayed value; the line takes x plus the processed
    // feedback.
    virtual void process (double& x) noexcept
    {
        processThrough (x, [this] (double& v) { processFeedback (v); });
    }

    virtual void processFeedback (double&) noexcept {}

    void setDelayMs (double ms) noexcept { line.setDelayMs (ms); }
    double getDelayMs() const noexcept { return line.delayMs; }

    FloatDelay line;
    double feedback = 0.0;

protected:
    // The comb with the feedback path given directly, so that a derived comb can have it inlined.
    template <typename FeedbackPath>
    void processThrough (double& x, FeedbackPath&& feedbackPath) noexcept
    {
        const double delayed = line.read (x);
        double returned = delayed;
        feedbackPath (returned);
        returned = flushSubnormal (returned);
        line.write (returned * feedback + x);
        x = delayed;
    }
};
} // namespace VazirEru::ReverbAlgo
