#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>

// Hands samples from the audio thread to one reader thread (the spectrum analysis) without locks:
// exactly one thread pushes and exactly one thread pulls. The writer never waits: a value that
// finds the queue full is dropped. juce::AbstractFifo keeps one slot free, so at most
// capacity - 1 values wait at once.
template <typename SampleType>
class SampleFIFO
{
public:
    static constexpr int capacity = 4096;

    SampleFIFO() { buffer.insertMultiple (0, SampleType(), capacity); }

    SampleFIFO (const SampleFIFO&) = delete;
    SampleFIFO& operator= (const SampleFIFO&) = delete;

    // Writer: appends the values that fit, in order; the rest are dropped. Returns how many were
    // written.
    int push (const SampleType* values, int count) noexcept
    {
        return write (count, [values] (int i) { return values[i]; });
    }

    // Writer: appends one value per sample pair, (left + right) / 2; pass the same channel twice
    // for a one-channel block. Returns how many were written; the rest are dropped.
    int pushMean (const double* left, const double* right, int count) noexcept
    {
        return write (count, [left, right] (int i)
                      { return static_cast<SampleType> ((left[i] + right[i]) * 0.5); });
    }

    // Reader: takes up to maxCount of the oldest values into dest; returns how many were taken.
    int pull (SampleType* dest, int maxCount) noexcept
    {
        const auto scope = fifo.read (std::max (0, std::min (maxCount, fifo.getNumReady())));
        const auto* data = buffer.getRawDataPointer();
        int n = 0;
        scope.forEach ([&] (int index) { dest[n++] = data[index]; });
        return n;
    }

    int getNumReady() const noexcept { return fifo.getNumReady(); }
    int getFreeSpace() const noexcept { return fifo.getFreeSpace(); }

    // The reading side has one owner at a time: a second reader would race the first. Whether
    // the caller now owns it; an owner gives it back when it stops reading.
    bool claimReader() noexcept { return ! readerClaimed.exchange (true); }
    void releaseReader() noexcept { readerClaimed = false; }

private:
    template <typename ValueAt>
    int write (int count, ValueAt&& valueAt) noexcept
    {
        const auto scope = fifo.write (std::max (0, std::min (count, fifo.getFreeSpace())));
        auto* data = buffer.getRawDataPointer();
        int n = 0;
        scope.forEach ([&] (int index) { data[index] = valueAt (n++); });
        return n;
    }

    juce::AbstractFifo fifo { capacity };
    juce::Array<SampleType> buffer;
    std::atomic<bool> readerClaimed { false };
};
