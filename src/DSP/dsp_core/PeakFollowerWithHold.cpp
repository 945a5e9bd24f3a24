/*
 * Steps an attack/release follower one sample at a time: init turns the times into coefficients
 * and a hold length. Process then compares the previous and new direction to start, extend, cut
 * short or end a hold, writing the state or held peak into x.
 */
#include "DSP/dsp_core/PeakFollowerWithHold.h"

#include "DSP/dsp_core/FilterMath.h"

#include <algorithm>
#include <cmath>

namespace VazirEru::Smoothing
{
void PeakFollowerWithHold::init (double rate) noexcept
{
    sampleRate = rate;
    attackCoef = timeLawCoefficient (attackMs, rate, k);
    releaseCoef = timeLawCoefficient (releaseMs, rate, k);
    // Truncated to whole samples: 10 ms at 44.1 kHz gives 441, and under one sample gives 0.
    holdSamples = static_cast<int> (holdMs * 0.001 * rate);
    holdCounter = 0;
    heldPeak = 0.0;
    direction = none;
    holding = false;
    // An infinite input would leave the state broken for good.
    if (! std::isfinite (state))
        state = resetValue;
}

void PeakFollowerWithHold::process (double& x) noexcept
{
    const double s0 = state;
    // The previous direction; comparing it with the new one finds the turns that start or release
    // a hold.
    const int d0 = direction;
    double s = s0;

    if (x > s0)
    {
        direction = rising;
        s = s0 + (x - s0) * attackCoef;
    }
    else if (x <= s0)
    {
        direction = falling;
        s = s0 + (x - s0) * releaseCoef;
    }
    // A NaN input compares false both ways: state and direction stand.

    state = FilterIIR::flushDenormal (s);
    s = state;

    if (! holding && d0 == rising && direction == falling)
    {
        holding = true;
        heldPeak = std::max (s, s0);
        x = heldPeak;
        holdCounter = 1;
    }
    else if (holding && d0 == falling && direction == rising)
    {
        holdCounter = 0;
        x = heldPeak;
        state = heldPeak;
        heldPeak = resetValue;
        holding = false;
        return;
    }
    else if (! holding)
    {
        x = state;
        return;
    }
    else
    {
        heldPeak = std::max (s, heldPeak);
        x = heldPeak;
        ++holdCounter;
    }

    // With holdSamples 0 or 1 a hold ends on the sample that started it, so x carries the peak
    // once.
    if (holdCounter >= holdSamples)
    {
        // The hold ends: the follower continues from the held value.
        holdCounter = 0;
        state = heldPeak;
        heldPeak = resetValue;
        holding = false;
    }
}
} // namespace VazirEru::Smoothing
