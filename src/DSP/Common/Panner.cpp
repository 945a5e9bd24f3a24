#include "DSP/Common/Panner.h"

#include <cmath>

void Panner::setPanPct (double percent) noexcept
{
    pan = percent / 100.0;
    // The side the image leans towards keeps all of its own signal; the far side keeps this share
    // of its own and hands the rest across.
    const double farSideOwn = 1.0 - std::abs (pan);
    if (pan <= 0.0)
    {
        leftGain.setTargetValue (1.0);
        rightGain.setTargetValue (farSideOwn);
    }
    else
    {
        rightGain.setTargetValue (1.0);
        leftGain.setTargetValue (farSideOwn);
    }
}

void Panner::initialize (double sampleRate, int, int)
{
    leftGain.reset (sampleRate, gainRampSeconds);
    rightGain.reset (sampleRate, gainRampSeconds);
}

void Panner::processBuffer (double** channels, int numChannels, int numSamples)
{
    if (numChannels != 2 || (pan == 0.0 && ! isRamping()))
        return;

    double* left = channels[0];
    double* right = channels[1];
    for (int i = 0; i < numSamples; ++i)
    {
        const double gL = leftGain.getNextValue();
        const double gR = rightGain.getNextValue();
        const double xL = left[i], xR = right[i];
        left[i] = gL * xL + (1.0 - gR) * xR;
        right[i] = (1.0 - gL) * xL + gR * xR;
    }
}
