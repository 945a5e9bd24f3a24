#pragma once

#include <algorithm>
#include <cmath>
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
        double* line = buffer.get();
        const int r = readIndex;
        const int w = writeIndex;
        const double older = r < 1 ? line[size - 1] : line[r - 1];
        const double newer = r == w ? x : line[r];
        const double y = frac * older + (1.0 - frac) * newer;
        line[w] = feedback * y + x;
        x = y;
        readIndex = r + 1 < size ? r + 1 : 0;
        writeIndex = w + 1 < size ? w + 1 : 0;
    }

    // Moves the read position relative to the present write position; the content stays.
    void setDelayMs (double ms) noexcept
    {
        delayMs = ms;
        placeReadPosition();
    }

    void setFeedback (double f) noexcept { feedback = f; }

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
        // A delay of exactly N ms wraps to almost none; the modulo keeps anything beyond the
        // line's length inside the buffer instead of reading past its ends.
        readIndex = (writeIndex - di) % size;
        if (readIndex < 0)
            readIndex += size;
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
