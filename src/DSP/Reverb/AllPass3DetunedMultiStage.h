#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/dsp_core/ReverbMath.h"
#include "DSP/dsp_core/SineMultiChan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Pelbo
{
// The hall's modulated all-pass stages, interleaved in one float buffer of at most maxMs per
// stage: Channels x Sections x StagesPerChannel stages, stage k at positions congruent to k. The
// stages of one section share one oscillator, and the sections run a fraction of a period apart.
// The hall runs the stages per sample; as a block the unit passes it unchanged.
template <int maxMs, int Channels, int Sections, int StagesPerChannel>
class AllPass3DetunedMultiStage : public MixableEffectBase
{
public:
    static constexpr int numStages = Channels * Sections * StagesPerChannel;
    static constexpr int stagesPerSection = Channels * StagesPerChannel;

    AllPass3DetunedMultiStage() noexcept
    {
        coef.fill (-0.71f);
        for (int k = 0; k < numStages; ++k)
        {
            readPos[at (k)] = olderPos[at (k)] = k;
            lfo.phaseOffset[at (k)] = static_cast<float> ((k / stagesPerSection) * 6.28318530718 / Sections);
        }
    }

    // floor(rate * maxMs / 1000 * stages), rounded up to a multiple of the stage count so that
    // every stage keeps its own slots after a wrap; 44.1 kHz and above come out whole.
    static int lengthFor (float rate) noexcept
    {
        const int raw = static_cast<int> (std::floor (static_cast<double> (rate) * maxMs / 1000.0 * numStages));
        return (raw + numStages - 1) / numStages * numStages;
    }

    void processBuffer (double**, int, int) override {}

    // Runs the first oscillator of each section and gives its value to the section's stages.
    void runOscillators() noexcept
    {
        for (int j = 0; j < numStages; j += stagesPerSection)
        {
            const float v = lfo.next (j);
            std::fill_n (lfo.value.begin() + j, stagesPerSection, v);
        }
    }

    // Every stage's read position, and the slot one sample older, for its delay swung by its
    // oscillator.
    void placeReadPositions() noexcept
    {
        // A swing past 0 or beyond the line would read outside the buffer; it stops at the ends.
        const float longest = static_cast<float> (std::max (length / numStages - 1, 0));
        for (size_t k = 0; k < numStages; ++k)
        {
            const float x = std::min (std::max ((delayMs[k] + lfo.value[k] * detuneSwingMs[k]) * samplesPerMs, 0.0f),
                                      longest);
            const int n = static_cast<int> (x);
            int r = writeFrame + static_cast<int> (k) - numStages * n;
            r += r < 0 ? length : 0;
            int p = r - numStages;
            p += p < 0 ? length : 0;
            readPos[k] = r;
            olderPos[k] = p;
            fraction[k] = x - static_cast<float> (n);
        }
    }

    // Stage k on one sample: the delayed value D (x in its place below one sample of delay),
    // w = x - coef * D goes into the line, coef * w + D comes out.
    float process (int k, float x) noexcept
    {
        const auto i = at (k);
        const int w = writeFrame + k;
        const int r = readPos[i];
        const float newer = r == w ? x : buffer[at (r)];
        const float delayed = newer - (newer - buffer[at (olderPos[i])]) * fraction[i];
        const float stored = VazirEru::ReverbAlgo::flushTail (x - coef[i] * delayed);
        buffer[at (w)] = stored;
        return coef[i] * stored + delayed;
    }

    // Moves every stage on by one frame. The length is a whole number of frames, so the frame
    // start wraps to 0.
    void advance() noexcept
    {
        writeFrame += numStages;
        if (writeFrame >= length)
            writeFrame -= length;
    }

    std::vector<float> buffer;
    int length = 0;
    // All stages write in the same frame: stage k at writeFrame + k.
    int writeFrame = 0;
    std::array<int, static_cast<size_t> (numStages)> readPos;
    std::array<int, static_cast<size_t> (numStages)> olderPos;
    std::array<float, static_cast<size_t> (numStages)> coef;
    float sampleRate = 44100.0f;
    float samplesPerMs = 44.1f;
    std::array<float, static_cast<size_t> (numStages)> delayMs {};
    std::array<float, static_cast<size_t> (numStages)> fraction {};
    std::array<float, static_cast<size_t> (numStages)> detuneDepthMs {};
    std::array<float, static_cast<size_t> (numStages)> detuneSwingMs {};
    VazirEru::ReverbAlgo::SineMultiChan<numStages> lfo;

protected:
    // Allocates and clears the buffer for the rate and restarts every stage at its own slot; the
    // oscillators keep their phases and take the new rate. Not for the audio thread.
    void initialize (double rate, int, int) override
    {
        sampleRate = static_cast<float> (rate);
        length = lengthFor (sampleRate);
        samplesPerMs = static_cast<float> (0.001 * sampleRate);
        buffer.assign (static_cast<size_t> (std::max (length, numStages)), 0.0f);
        writeFrame = 0;
        for (int k = 0; k < numStages; ++k)
            readPos[at (k)] = olderPos[at (k)] = k;
        lfo.sampleRate = sampleRate;
        lfo.calcPhaseInc();
    }

private:
    static size_t at (int i) noexcept { return static_cast<size_t> (i); }
};
} // namespace Pelbo
