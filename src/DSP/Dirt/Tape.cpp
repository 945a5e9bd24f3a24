/*
 * Processes each stereo pair in order: high pass, saturation on the mean absolute level of both
 * channels, make-up gain, then the high shelf. Unlike Rectify, the stage's loss follower and
 * smoothers are re-initialised at the device rate.
 */
#include "DSP/Dirt/Tape.h"

#include "DSP/Common/SaturationStage.h"
#include "DSP/Common/StereoPairs.h"

#include <cmath>

Tape::Tape()
{
    saturator.type = Saturator::tanhCurve;
    auto& loss = saturator.lossFollower;
    loss.k = VazirEru::Smoothing::lossTimeConstant;
    loss.attackMs = 0.0;
    loss.releaseMs = 5.0;
    // Coefficients for 44.1 kHz until initialize supplies the device rate.
    loss.init (44100.0);
}

void Tape::initialize (double sampleRate, int, int)
{
    saturator.lossFollower.init (sampleRate);
    saturator.driveSmoother.init (sampleRate);
    saturator.mixSmoother.init (sampleRate);
    highpass.initialize (sampleRate);
    shelf.initialize (sampleRate);
    makeupVolume.prepare (sampleRate, 2, unitBlockSize);
}

void Tape::processBuffer (double** channels, int numChannels, int numSamples)
{
    // The stage's dry share is the high-passed signal.
    forEachStereoPair (channels, numChannels, numSamples, [this] (double& left, double& right) {
        highpass.process (left, right);
        // The high pass comes first, so the saturation's drive level ignores the lows it removes.
        SaturationStage::process (saturator, (std::abs (left) + std::abs (right)) * 0.5, left, right);

        const double mk = makeupVolume.nextGain();
        left *= mk;
        right *= mk;

        shelf.process (left, right);
    });
}
