/*
 * Works out gate and compressor gains one stereo pair at a time. Each measures a hook-processed
 * copy of the pair as the mean of the two magnitudes in dB, steps its smoothers and then moves its
 * own gain state. The gate also blends the pair with its gated copy, while the compressor only
 * returns its gain for the holder to apply.
 */
#include "DSP/Common/DynamicsProcessing.h"

#include <algorithm>
#include <cmath>

namespace DynamicsProcessing
{
namespace
{
double levelDb (double left, double right, double floorLevel, double floorDb) noexcept
{
    const double level = (std::abs (left) + std::abs (right)) * 0.5;
    return VazirEru::Utility::levelDb (level, floorLevel, floorDb);
}
} // namespace

void gate (GateStereo& g, double& left, double& right, double& gatedLeft, double& gatedRight)
{
    double detectL = left, detectR = right;
    g.processDetectionSignal (detectL, detectR);
    const double inputDb = levelDb (detectL, detectR, g.floorLevel, g.floorDb);

    const double threshold = g.thresholdSmoother.step (g.thresholdDb);
    // A hard switch: below the smoothed threshold the target is closedDb, otherwise 0 dB, and it
    // then passes through the follower.
    double gainDb = inputDb < threshold ? g.closedDb : 0.0;
    g.follower.process (gainDb);
    g.gainDb = gainDb;
    // Open (0 dB) most of the time while sound passes: exp (0) is 1.
    const double gain = gainDb == 0.0 ? 1.0 : std::exp (gainDb * VazirEru::Utility::NEPER_PER_DB);

    g.applyLookahead (left, right);

    const double amount = g.amountSmoother.step (g.amount);
    gatedLeft = left * (1.0 - amount) + gain * left * amount;
    gatedRight = right * (1.0 - amount) + gain * right * amount;
}

double compress (VazirEru::Compression::CompressorStereo& c, double left, double right)
{
    double detectL = left, detectR = right;
    c.processDetectionSignal (detectL, detectR);
    const double inputDb = levelDb (detectL, detectR, c.floorLevel, c.floorDb);

    double threshold = c.thresholdSmoother.step (c.thresholdDb);
    const double ratio = c.ratioSmoother.step (c.ratio);
    // A ratio of 4 gives a slope of 0.75. With a threshold of -20 dB, an input at -10 dB gives
    // (-20 - -10) * 0.75 = -7.5 dB.
    double slope = 1.0 - 1.0 / ratio;

    if (c.kneeDb > 0.0 && inputDb > c.kneeLowDb && inputDb < c.kneeHighDb)
    {
        slope *= ((inputDb - c.kneeLowDb) / c.kneeDb) * 0.5;
        threshold = c.kneeLowDb;
    }

    double gain = (threshold - inputDb) * slope;
    if (c.mode == 0)
        gain = std::min (gain, 0.0);
    c.limitGainRange (gain);

    const double reduction = -gain;
    // A rising reduction moves by attackCoef and a falling one by releaseCoef; an equal one leaves
    // the state as it is.
    if (reduction > c.state)
        c.state += (reduction - c.state) * c.attackCoef;
    else if (reduction < c.state)
        c.state += (reduction - c.state) * c.releaseCoef;
    c.gainDb = -c.state;
    return c.gainDb;
}
} // namespace DynamicsProcessing
