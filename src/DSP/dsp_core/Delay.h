#pragma once

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <memory>

namespace VazirEru::Delay
{
// Fractional delay line with feedback, at most N ms long. Outputs only the delayed signal; the
// owner mixes in the dry signal.
template <int N>
class Delay
{
public:
    Delay() = default;
    virtual ~Delay() = default;
    Delay (const Delay&) = delete;
    Delay& operator= (const Delay&) = delete;

    // Allocates and clears the line for the rate; again at the same rate it only clears it.
    virtual void init (double newSampleRate)
    {
        writeIndex = 0;
        readIndex = 0;
        sampleRate = newSampleRate;
        const int newSize = static_cast<int> (sampleRate * N / 1000.0);
        const auto slots = static_cast<size_t> (newSize > 0 ? newSize : 1);
        if (buffer == nullptr || newSize != size)
            buffer = std::make_unique<double[]> (slots);
        else
            std::fill (buffer.get(), buffer.get() + slots, 0.0);
        size = newSize;
        placeReadPosition();
    }

    // One sample in place: linear interpolation between the two slots around the delay. A line
    // too short for one sample (no rate yet, or rate 0) has nothing to read: it passes x.
    virtual void process (double& x)
    {
        if (size <= 0)
            return;
        const double y = frac * older() + (1.0 - frac) * newer (x);
        advance (feedback * y + x);
        x = y;
    }

    // Moves the read position relative to the present write position; the content stays.
    void setDelayMs (double ms) noexcept
    {
        delayMs = ms;
        placeReadPosition();
    }

    void setFeedback (double f) noexcept { feedback = f; }

    // setDelayMs and process on two lines at once, one per lane of an SSE2 register, step for step
    // as on each line alone.
    static void processPair (Delay& a, Delay& b, double msA, double msB, double& xA, double& xB) noexcept
    {
        // A delay a broken signal has set takes the scalar path, which places it safely.
        if (a.size <= 0 || b.size <= 0 || ! (std::abs (msA * 0.001 * a.sampleRate) < 1.0e9)
            || ! (std::abs (msB * 0.001 * b.sampleRate) < 1.0e9))
        {
            a.setDelayMs (msA);
            a.process (xA);
            b.setDelayMs (msB);
            b.process (xB);
            return;
        }
        a.delayMs = msA;
        b.delayMs = msB;
        const __m128d d = _mm_mul_pd (_mm_mul_pd (_mm_set_pd (msB, msA), _mm_set1_pd (0.001)), _mm_set_pd (b.sampleRate, a.sampleRate));
        const __m128i whole = _mm_cvttpd_epi32 (d);
        const __m128d frac = _mm_sub_pd (d, _mm_cvtepi32_pd (whole));
        a.placeRead (_mm_cvtsi128_si32 (whole));
        b.placeRead (_mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, 1)));
        alignas (16) double fractions[2];
        _mm_store_pd (fractions, frac);
        a.frac = fractions[0];
        b.frac = fractions[1];

        const __m128d x = _mm_set_pd (xB, xA);
        const __m128d older = _mm_set_pd (b.older(), a.older());
        const __m128d newer = _mm_set_pd (b.newer (xB), a.newer (xA));
        const __m128d y = _mm_add_pd (_mm_mul_pd (frac, older), _mm_mul_pd (_mm_sub_pd (_mm_set1_pd (1.0), frac), newer));
        alignas (16) double written[2], out[2];
        _mm_store_pd (written, _mm_add_pd (_mm_mul_pd (_mm_set_pd (b.feedback, a.feedback), y), x));
        _mm_store_pd (out, y);
        a.advance (written[0]);
        b.advance (written[1]);
        xA = out[0];
        xB = out[1];
    }

    double getDelayMs() const noexcept { return delayMs; }
    double getFeedback() const noexcept { return feedback; }
    double getFrac() const noexcept { return frac; }
    int getSize() const noexcept { return size; }
    int getReadIndex() const noexcept { return readIndex; }
    int getWriteIndex() const noexcept { return writeIndex; }

protected:
    void placeReadPosition() noexcept
    {
        double d = delayMs * 0.001 * sampleRate;
        // A delay that a broken signal has set (not finite, or beyond any line) reads the newest
        // sample: the whole samples below must fit an int.
        if (! (std::abs (d) < 1.0e9))
            d = 0.0;
        const int di = static_cast<int> (d);
        frac = d - di;
        if (size <= 0)
        {
            readIndex = writeIndex;
            return;
        }
        placeRead (di);
    }

    // The read position di whole samples behind the write position.
    void placeRead (int di) noexcept
    {
        // A delay of exactly N ms wraps to almost none; the modulo keeps anything beyond the
        // line's length inside the buffer instead of reading past its ends. A delay within the
        // line (every sample of a sweep) needs at most one wrap, without the division.
        readIndex = writeIndex - di;
        if (readIndex < 0)
            readIndex += size;
        if (readIndex < 0 || readIndex >= size)
        {
            readIndex = (writeIndex - di) % size;
            if (readIndex < 0)
                readIndex += size;
        }
    }

    // The two slots process interpolates between, and what it stores and moves on.
    double older() const noexcept { return readIndex < 1 ? buffer[static_cast<size_t> (size - 1)] : buffer[static_cast<size_t> (readIndex - 1)]; }
    double newer (double x) const noexcept { return readIndex == writeIndex ? x : buffer[static_cast<size_t> (readIndex)]; }
    void advance (double written) noexcept
    {
        buffer[static_cast<size_t> (writeIndex)] = written;
        readIndex = readIndex + 1 < size ? readIndex + 1 : 0;
        writeIndex = writeIndex + 1 < size ? writeIndex + 1 : 0;
    }

    std::unique_ptr<double[]> buffer;
    int size = 0;
    int writeIndex = 0;
    int readIndex = 0;
    double sampleRate = 44100.0;
    double delayMs = 0.0;
    double frac = 0.0;
    double feedback = 0.0;
};
} // namespace VazirEru::Delay
