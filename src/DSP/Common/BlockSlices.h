#pragma once

#include <algorithm>

// Runs fn (double** slice, int numChannels, int numSamples) on a block in consecutive slices of
// at most maxSlice (> 0) samples, in place. A slice views the block's first two channels, or its
// one channel.
template <typename SliceFn>
inline void forEachSlice (double** channels, int numChannels, int numSamples, int maxSlice, SliceFn&& fn)
{
    const int usedChannels = numChannels > 1 ? 2 : 1;
    double* slice[2] = {};
    for (int start = 0; start < numSamples; start += maxSlice)
    {
        for (int c = 0; c < usedChannels; ++c)
            slice[c] = channels[c] + start;
        fn (slice, usedChannels, std::min (maxSlice, numSamples - start));
    }
}
