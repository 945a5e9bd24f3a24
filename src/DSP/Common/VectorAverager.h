#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Averages a vector of fixed length over time, each element on its own: every update keeps the
// coefficient's share of the old average and adds the rest of the new vector. The coefficient
// follows from the averaging time and the number of updates per second, so that an old value
// keeps exp(decay) (about 1.1 %) of its weight after one averaging time.
template <typename ValueType>
class VectorAverager
{
public:
    explicit VectorAverager (int vectorSize)
        : size (vectorSize)
    {
        average.insertMultiple (0, ValueType(), size);
        scratch.insertMultiple (0, ValueType(), size);
        coefficient = coefficientFor (averagingTime, rate);
    }

    // Updates per second; recomputes the coefficient when it changes. A rate of 0 or less is a
    // caller's fault and keeps the previous one.
    void setRate (double updatesPerSecond)
    {
        jassert (updatesPerSecond > 0.0);
        if (! (updatesPerSecond > 0.0) || updatesPerSecond == rate)
            return;

        rate = updatesPerSecond;
        coefficient = coefficientFor (averagingTime, rate);
    }

    // One update with `values` (size elements): the new average replaces the values too.
    // Allocates nothing.
    void process (ValueType* values) noexcept
    {
        auto* s = scratch.getRawDataPointer();
        juce::FloatVectorOperations::multiply (s, values, (ValueType) (1.0 - coefficient), size);
        juce::FloatVectorOperations::addWithMultiply (s, average.getRawDataPointer(), (ValueType) coefficient, size);
        juce::FloatVectorOperations::copy (average.getRawDataPointer(), s, size);
        juce::FloatVectorOperations::copy (values, s, size);
    }

    double getCoefficient() const noexcept { return coefficient; }
    int getSize() const noexcept { return size; }

private:
    static double coefficientFor (float timeMs, double updatesPerSecond)
    {
        jassert (timeMs >= 0.0f);
        if (timeMs <= 0.0f)
            return 0.0;
        return std::exp ((double) decayConstant / ((double) timeMs * 0.001 * updatesPerSecond));
    }

    int size;
    double rate = 60.0;
    double coefficient = 0.0;
    float averagingTime = 1000.0f; // ms
    static constexpr float decayConstant = -4.470036f;
    juce::Array<ValueType> average;
    juce::Array<ValueType> scratch;
};
