#pragma once

#include "DSP/dsp_core/FastSine.h"

#include <array>

namespace VazirEru::ReverbAlgo
{
// A bank of N sine oscillators in single precision, each with its own rate, constant phase offset
// and running phase; the owner runs the ones it uses.
template <int N>
struct SineMultiChan
{
    SineMultiChan() noexcept { rateHz.fill (1.0f); }

    // Phase steps for the stored rates and sample rate.
    void calcPhaseInc() noexcept
    {
        for (size_t j = 0; j < N; ++j)
            phaseInc[j] = static_cast<float> (static_cast<double> (rateHz[j] / sampleRate) * 6.28318530718);
    }

    // Oscillator j's value at its phase plus offset, stored in value[j]; then one step forward.
    float next (int j) noexcept
    {
        const auto i = static_cast<size_t> (j);
        value[i] = fastSine (wrapPhase (phaseOffset[i] + phase[i]));
        phase[i] = wrapPhase (phase[i] + phaseInc[i]);
        return value[i];
    }

    float sampleRate = 44100.0f;
    std::array<float, static_cast<size_t> (N)> rateHz;
    std::array<float, static_cast<size_t> (N)> phaseOffset {};
    std::array<float, static_cast<size_t> (N)> phase {};
    std::array<float, static_cast<size_t> (N)> phaseInc {};
    std::array<float, static_cast<size_t> (N)> value {};
};
} // namespace VazirEru::ReverbAlgo
