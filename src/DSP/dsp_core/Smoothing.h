#pragma once

#include <cmath>

namespace VazirEru::Smoothing
{
// The usual time-law constant: about ln(0.01), so a time covers 99 % of a step.
constexpr double defaultTimeConstant = -4.605;
// The slower law of the followers that smooth a loss of level: a time covers about 63 % of a
// step, so the gain they apply breathes rather than snaps.
constexpr double lossTimeConstant = -1.00239343;

// One-pole coefficient for a time in milliseconds: 1 - exp(k / (ms * 0.001 * rate)). A time of
// 0 (or no rate yet) means immediate, coefficient 1.
inline double timeLawCoefficient (double timeMs, double sampleRate,
                                  double k = defaultTimeConstant) noexcept
{
    if (timeMs <= 0.0 || sampleRate <= 0.0)
        return 1.0;
    return 1.0 - std::exp (k / (timeMs * 0.001 * sampleRate));
}

// The one-pole parameter smoother shared by the global SmootherGeneric and its VazirEru twin.
//
// Set timeMs (and current, for a start value), call init(rate), then call step(target) once per
// sample. Finite values persist across init; only the coefficient and the convergence memory
// change.
template <typename T>
class OnePoleSmoother
{
public:
    OnePoleSmoother() = default;
    OnePoleSmoother (T time, T startValue) : timeMs (time), current (startValue) {}
    virtual ~OnePoleSmoother() = default;

    // Stores the rate and computes the coefficient (1 for a time of 0: the target is reached in
    // one step). Sets the convergence memory so the next step never counts as stalled. A value
    // that is not finite would never leave again: it starts from 0 instead.
    virtual void init (T rate)
    {
        sampleRate = rate;
        coef = static_cast<T> (timeLawCoefficient (timeMs, rate, k));
        if (! std::isfinite (current))
            current = T (0);
        previous = current != T (0) ? -current : T (1);
    }

    // Changes the time and recomputes the coefficient for the stored rate.
    void setTimeMs (T ms)
    {
        timeMs = ms;
        init (sampleRate);
    }

    // One smoothing step towards the target; returns the new current value. Once a step no
    // longer moves the value in floating point, it lands exactly on the target.
    T step (T target) noexcept
    {
        // A coefficient of 1 lands on the target itself, free of rounding in current + (t - c).
        const T next = coef >= T (1) ? target : current + (target - current) * coef;
        if (next == previous)
        {
            current = target;
            previous = target;
        }
        else
        {
            previous = current;
            current = next;
        }
        return current;
    }

    T sampleRate = T (44100);
    T timeMs = T (500);
    T coef = T (1);
    T current = T (0);
    T previous = T (-1);
    T k = T (defaultTimeConstant);
};

// The VazirEru smoother; identical to the global SmootherGeneric.
template <typename T>
class SmootherGeneric : public OnePoleSmoother<T>
{
public:
    using OnePoleSmoother<T>::OnePoleSmoother;
};
} // namespace VazirEru::Smoothing
