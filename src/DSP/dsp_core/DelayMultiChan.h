#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/dsp_core/ReverbMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace VazirEru::ReverbAlgo
{
// Several fractional delay lines of at most maxMs, interleaved in one float buffer: sample n of
// channel c lies at a position congruent to c modulo the channel count. The owner sets and reads
// each line and writes every line once per frame, then moves the frame on (`advance`); run as a
// block the unit passes it unchanged.
template <int maxMs, int channels>
class DelayMultiChan : public MixableEffectBase
{
public:
    // floor(rate * maxMs / 1000 * channels), rounded up to a multiple of the channel count so that
    // every line keeps its own slots after a wrap (22.05 kHz would otherwise give 44100 for 8
    // lines); 44.1 kHz and above come out whole.
    static int lengthFor (float rate) noexcept
    {
        const int raw = static_cast<int> (std::floor (static_cast<double> (rate) * maxMs / 1000.0 * channels));
        return (raw + channels - 1) / channels * channels;
    }

    void processBuffer (double**, int, int) override {}

    // Channel c's delay in ms; the buffer stays.
    void setDelayMs (int c, float ms) noexcept
    {
        const auto i = idx (c);
        delayMs[i] = ms;
        place (i, ms);
    }

    // Every channel's delay in ms at once, for lines that move together.
    void setAllDelaysMs (float ms) noexcept
    {
        place (0, ms);
        for (size_t i = 0; i < channels; ++i)
        {
            delayMs[i] = ms;
            whole[i] = whole[0];
            fraction[i] = fraction[0];
        }
    }

    // Channel c's delayed value, between the slots `whole` and `whole + 1` frames back. Below one
    // sample of delay the current input stands in for the slot not yet written.
    float read (int c, float input) const noexcept
    {
        const auto i = idx (c);
        int r = writeFrame + c - channels * whole[i];
        r += r < 0 ? length : 0;
        int p = r - channels;
        p += p < 0 ? length : 0;
        const float newer = whole[i] == 0 ? input : buffer[idx (r)];
        const float f = fraction[i];
        return buffer[idx (p)] * f + newer * (1.0f - f);
    }

    // Stores channel c's input in the current frame.
    void write (int c, float x) noexcept
    {
        buffer[idx (writeFrame + c)] = flushTail (x);
    }

    // Moves every line on by one frame, once all of them have been written.
    void advance() noexcept
    {
        writeFrame += channels;
        writeFrame = writeFrame >= length ? 0 : writeFrame;
    }

    // The longest delay the line holds, in frames: place () stops there.
    float longestDelayFrames() const noexcept { return longestDelay; }

    std::vector<float> buffer;
    int length = 0;
    int writeFrame = 0; // channel c writes at writeFrame + c
    float sampleRate = 44100.0f;
    float samplesPerMs = 44.1f;
    std::array<float, static_cast<size_t> (channels)> delayMs {};
    std::array<int, static_cast<size_t> (channels)> whole {};      // whole frames of each delay
    std::array<float, static_cast<size_t> (channels)> fraction {}; // and the fraction of one

protected:
    // Allocates and clears the buffer for the rate, restarts the frame and places the lines for
    // the stored delays. Not for the audio thread.
    void initialize (double rate, int, int) override
    {
        sampleRate = static_cast<float> (rate);
        length = lengthFor (sampleRate);
        samplesPerMs = static_cast<float> (sampleRate * 0.001);
        longestDelay = static_cast<float> (std::max (length / channels - 1, 0));
        buffer.assign (static_cast<size_t> (std::max (length, channels)), 0.0f);
        writeFrame = 0;
        for (size_t i = 0; i < channels; ++i)
            place (i, delayMs[i]);
    }

private:
    static size_t idx (int i) noexcept { return static_cast<size_t> (i); }

    void place (size_t i, float ms) noexcept
    {
        // Delays beyond the line (or below 0) would read outside the buffer; they stop at its ends.
        const float x = std::min (std::max (ms * samplesPerMs, 0.0f), longestDelay);
        whole[i] = static_cast<int> (x);
        fraction[i] = x - static_cast<float> (whole[i]);
    }

    float longestDelay = 0.0f; // in frames
};
} // namespace VazirEru::ReverbAlgo
