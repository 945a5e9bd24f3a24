#pragma once

#include "DSP/dsp_core/Smoothing.h"
#include "DSP/dsp_core/Utility.h"

namespace VazirEru::Compression
{
// Settings and ballistics of a stereo compressor. Its holder runs the gain computation per sample
// and calls the hooks; derived compressors override the hooks to shape detection, add look-ahead
// or bound the gain. The base hooks leave their values unchanged.
class CompressorStereo
{
public:
    CompressorStereo();
    virtual ~CompressorStereo() = default;

    // Runs on a copy of the sample pair before the level is measured.
    virtual void processDetectionSignal (double& left, double& right);
    // Runs on the sample pair after the gain is known.
    virtual void applyLookahead (double& left, double& right);
    // Runs on the static gain in dB before the ballistics.
    virtual void limitGainRange (double& gainDb);

    // Stores the rate, computes the attack and release coefficients (1 for a time of 0) and
    // initialises the three smoothers with the rate.
    virtual void init (double rate);

    double ratio = 3.0;
    double thresholdDb = -6.0;
    double gainDb = 0.0;      // last gain in dB (0 or negative)
    double kneeDb = 0.0;      // soft-knee width; 0 is a hard knee
    double kneeLowDb = -6.0;
    double kneeHighDb = -6.0;
    int mode = 0;             // 0: downward compression only
    double floorDb = Utility::LEVEL_FLOOR_DB; // level given to a silent input
    double floorLevel = Utility::AMP_96_DB;

    double sampleRate = 44100.0;
    double attackMs = 0.0;
    double releaseMs = 10.0;
    double attackCoef = 1.0;
    double releaseCoef = 1.0;
    double k = Smoothing::defaultTimeConstant;
    double state = 0.0;       // smoothed gain reduction in dB (positive)

    Smoothing::SmootherGeneric<double> ratioSmoother { 20.0, 1.0 };
    Smoothing::SmootherGeneric<double> thresholdSmoother { 20.0, 0.0 };
    Smoothing::SmootherGeneric<double> kneeSmoother { 20.0, 0.0 };
};
} // namespace VazirEru::Compression
