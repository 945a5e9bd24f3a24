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
// channel c lies at a position congruent to c modulo the channel count. The owner sets, reads
// and writes each line per sample; run as a block the unit passes it unchanged.
template <int maxMs, int channels>
class DelayMultiChan : public MixableEffectBase
{
public:
    DelayMultiChan() noexcept
    {
        for (int c = 0; c < channels; ++c)
            writePos[idx (c)] = readPos[idx (c)] = c;
    }

    // floor(rate * maxMs / 1000 * channels), rounded up to a multiple of the channel count so that
    // every line keeps its own slots after a wrap (22.05 kHz would otherwise give 44100 for 8
    // lines); 44.1 kHz and above come out whole.
    static int lengthFor (float rate) noexcept
    {
        const int raw = static_cast<int> (std::floor (static_cast<double> (rate) * maxMs / 1000.0 * channels));
        return (raw + channels - 1) / channels * channels;
    }

    void processBuffer (double**, int, int) override {}

    // Channel c's delay in ms; the read position moves, the buffer stays.
    void setDelayMs (int c, float ms) noexcept
    {
        delayMs[idx (c)] = ms;
        place (c);
    }

    // Every channel's delay in ms at once, for lines that move together.
    void setAllDelaysMs (float ms) noexcept
    {
        const auto [n, f] = split (ms);
        for (int c = 0; c < channels; ++c)
        {
            const auto i = idx (c);
            delayMs[i] = ms;
            const int r = writePos[i] - channels * n;
            readPos[i] = r < 0 ? r + length : r;
            fraction[i] = f;
        }
    }

    // Channel c's delayed value. Below one sample of delay the current input stands in for the
    // slot not yet written.
    float read (int c, float input) const noexcept
    {
        const int r = readPos[idx (c)];
        const int p = r - channels < 0 ? r - channels + length : r - channels;
        const float newer = r == writePos[idx (c)] ? input : buffer[idx (r)];
        const float f = fraction[idx (c)];
        return buffer[idx (p)] * f + newer * (1.0f - f);
    }

    // Stores channel c's input and moves both of its positions on by one frame.
    void write (int c, float x) noexcept
    {
        const auto i = idx (c);
        buffer[idx (writePos[i])] = flushTail (x);
        writePos[i] = advance (writePos[i]);
        readPos[i] = advance (readPos[i]);
    }

    std::vector<float> buffer;
    int length = 0;
    std::array<int, static_cast<size_t> (channels)> writePos;
    std::array<int, static_cast<size_t> (channels)> readPos;
    float sampleRate = 44100.0f;
    float samplesPerMs = 44.1f;
    std::array<float, static_cast<size_t> (channels)> delayMs {};
    std::array<float, static_cast<size_t> (channels)> fraction {};

protected:
    // Allocates and clears the buffer for the rate, restarts every line at its own slot and places
    // the read positions for the stored delays. Not for the audio thread.
    void initialize (double rate, int, int) override
    {
        sampleRate = static_cast<float> (rate);
        length = lengthFor (sampleRate);
        samplesPerMs = static_cast<float> (sampleRate * 0.001);
        buffer.assign (static_cast<size_t> (std::max (length, channels)), 0.0f);
        for (int c = 0; c < channels; ++c)
        {
            writePos[idx (c)] = c;
            place (c);
        }
    }

private:
    static size_t idx (int i) noexcept { return static_cast<size_t> (i); }

    int advance (int pos) const noexcept
    {
        pos += channels;
        return pos >= length ? pos - length : pos;
    }

    struct Split
    {
        int whole;
        float fraction;
    };

    // A delay in whole frames and the fraction of one.
    Split split (float ms) const noexcept
    {
        // Delays beyond the line (or below 0) would read outside the buffer; they stop at its ends.
        const float longest = static_cast<float> (std::max (length / channels - 1, 0));
        const float x = std::min (std::max (ms * samplesPerMs, 0.0f), longest);
        const int n = static_cast<int> (x);
        return { n, x - static_cast<float> (n) };
    }

    void place (int c) noexcept
    {
        const auto i = idx (c);
        const auto [n, f] = split (delayMs[i]);
        const int r = writePos[i] - channels * n;
        readPos[i] = r < 0 ? r + length : r;
        fraction[i] = f;
    }
};
} // namespace VazirEru::ReverbAlgo
