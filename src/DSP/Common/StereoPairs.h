#pragma once

// Runs fn (double& left, double& right) on every sample pair of a block, in place. A one-channel
// block is processed as if channel 1 were channel 0: both sides see the sample, and it keeps the
// right side's result, which equals the left one for units that treat both sides alike.
template <typename PairFn>
inline void forEachStereoPair (double** channels, int numChannels, int numSamples, PairFn&& fn)
{
    double* l = channels[0];
    double* r = channels[numChannels > 1 ? 1 : 0];
    for (int i = 0; i < numSamples; ++i)
    {
        double left = l[i], right = r[i];
        fn (left, right);
        l[i] = left;
        r[i] = right;
    }
}
