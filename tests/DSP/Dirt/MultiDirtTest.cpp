/*
 * Exercises one dirt unit that holds tube, tape, rectify and fuzz stages and crossfades between
 * them by mode. Intensity maps to makeup gains, filter settings, drives and mixes, while smoothing
 * and dynamics map to follower times. Coefficients are computed at the device rate, except for
 * followers fixed at 44.1 kHz. Processing tests cover the tube-to-fuzz crossfade, tape and rectify
 * at zero intensity, and a rectifier that folds settled sine cycles but lets a first cycle
 * through.
 */
#include "DSP/Dirt/MultiDirt.h"

#include "DSP/Dirt/DirtTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double multiDirtRate = 44100.0;

double toDb (double gain)
{
    return 20.0 * std::log10 (gain);
}

// A MultiDirt in one mode, prepared as its module prepares it.
struct DirtUnit
{
    explicit DirtUnit (int mode, double intensity, double sampleRate = multiDirtRate)
    {
        dirt.setMode (mode);
        dirt.setIntensity (intensity);
        dirt.prepare (sampleRate, 2, 4096);
    }

    MultiDirt dirt;
};

TEST (MultiDirt, IntensityMapsMakeupGainsAndFilters)
{
    struct Case
    {
        double intensity;
        double tubeMakeupDb, tapeMakeupDb, rectifyMakeupDb;
        double tubeLowpassHz, tapeHighpassHz, tapeShelfDb;
    };
    // The tube low-pass is 20000 - 70 * intensity Hz (15100 at 70), the tape high-pass is 20 *
    // 2^(intensity / 25) Hz (320 at 100), and the shelf is -intensity / 20 dB. The rectify makeup
    // is 2.5 dB * intensity / 100. Tube and tape makeups rise linearly from 0 dB at 70 % to 5 dB
    // and 4 dB at 100 %.
    const Case cases[] = {
        { 0.0, 0.0, 0.0, 0.0, 20000.0, 20.0, 0.0 },
        { 70.0, 0.0, 0.0, 1.75, 15100.0, 20.0 * std::pow (2.0, 2.8), -3.5 },
        { 85.0, 2.5, 2.0, 2.125, 14050.0, 20.0 * std::pow (2.0, 3.4), -4.25 },
        { 100.0, 5.0, 4.0, 2.5, 13000.0, 320.0, -5.0 },
    };
    for (const auto& c : cases)
    {
        MultiDirt dirt;
        dirt.setIntensity (c.intensity);
        SCOPED_TRACE (c.intensity);

        // The gains at and below 70 % are exactly unity.
        EXPECT_NEAR (toDb (dirt.tube.makeupVolume.gain), c.tubeMakeupDb, 1e-12);
        EXPECT_NEAR (toDb (dirt.tape.makeupVolume.gain), c.tapeMakeupDb, 1e-12);
        // The fuzz output gain equals the tape makeup gain exactly at every tested intensity.
        EXPECT_EQ (dirt.fuzz.outputVolume.gain, dirt.tape.makeupVolume.gain);
        EXPECT_NEAR (toDb (dirt.rectify.makeupVolume.gain), c.rectifyMakeupDb, 1e-12);

        EXPECT_NEAR (dirt.tube.lowpass.getFreq(), c.tubeLowpassHz, 1e-9);
        EXPECT_NEAR (dirt.tape.highpass.getFreq(), c.tapeHighpassHz, 1e-9);
        EXPECT_NEAR (dirt.tape.shelf.getGainDb(), c.tapeShelfDb, 1e-12);
    }
}

TEST (MultiDirt, IntensityMapsDriveAndMix)
{
    MultiDirt dirt;
    dirt.setIntensity (64.0);
    const double x = 0.64;

    // At 64 %, x = 0.64. The tube drive is x and its mix is x^0.3. The tape and rectify stage
    // mixes are the square roots of their drive fractions, sqrt(0.64) = 0.8 and sqrt(0.712). The
    // rectify unit's own mix follows the tube's x^0.3 curve, expressed in percent.
    EXPECT_EQ (dirt.tube.saturator.drive, x);
    EXPECT_NEAR (dirt.tube.saturator.mix, std::pow (x, 0.3), 1e-15);
    EXPECT_EQ (dirt.tape.saturator.drivePercent, 64.0);
    EXPECT_NEAR (dirt.tape.saturator.stageMix, 0.8, 1e-15);
    EXPECT_NEAR (dirt.rectify.saturator.drivePercent, 71.2, 1e-12);
    EXPECT_NEAR (dirt.rectify.saturator.stageMix, std::sqrt (0.712), 1e-15);
    EXPECT_NEAR (dirt.rectify.getMix(), 100.0 * std::pow (x, 0.3), 1e-12);
    EXPECT_EQ (dirt.fuzz.drive, x);
}

TEST (MultiDirt, SmoothingAndDynamicsSetTheFollowerTimes)
{
    struct Case
    {
        double percent;
        double tubeRelease, tapeRelease, rectifyRelease, foldRelease, fuzzRelease;
        double tubeAttack, tapeAttack, rectifyAttack, foldAttack, fuzzAttack;
    };
    // At 50 % every time is half its 100 % value except the tape release, which runs from 0.3 ms
    // at 0 % to 5 ms at 100 %: 0.3 + 0.5 * 4.7 = 2.65.
    const Case cases[] = {
        { 0.0, 0.0, 0.3, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 },
        { 50.0, 2.5, 2.65, 2.5, 1.5, 1.5, 1.5, 2.5, 2.5, 1.5, 1.5 },
        { 100.0, 5.0, 5.0, 5.0, 3.0, 3.0, 3.0, 5.0, 5.0, 3.0, 3.0 },
    };
    for (const auto& c : cases)
    {
        DirtUnit unit (0, 50.0, 48000.0);
        auto& d = unit.dirt;
        d.setSmoothing (c.percent);
        d.setDynamics (c.percent);
        SCOPED_TRACE (c.percent);

        for (const auto& f : d.tube.saturator.lossFollower)
        {
            EXPECT_NEAR (f.releaseMs, c.tubeRelease, 1e-12);
            EXPECT_NEAR (f.attackMs, c.tubeAttack, 1e-12);
        }
        EXPECT_NEAR (d.tape.saturator.lossFollower.releaseMs, c.tapeRelease, 1e-12);
        EXPECT_NEAR (d.tape.saturator.lossFollower.attackMs, c.tapeAttack, 1e-12);
        EXPECT_NEAR (d.rectify.saturator.lossFollower.releaseMs, c.rectifyRelease, 1e-12);
        EXPECT_NEAR (d.rectify.saturator.lossFollower.attackMs, c.rectifyAttack, 1e-12);
        for (const auto* f : { &d.rectify.foldFollowerL, &d.rectify.foldFollowerR })
        {
            EXPECT_NEAR (f->releaseMs, c.foldRelease, 1e-12);
            EXPECT_NEAR (f->attackMs, c.foldAttack, 1e-12);
        }
        for (const auto* f : { &d.fuzz.ratioFollowerL, &d.fuzz.ratioFollowerR })
        {
            EXPECT_NEAR (f->releaseMs, c.fuzzRelease, 1e-12);
            EXPECT_NEAR (f->attackMs, c.fuzzAttack, 1e-12);
        }

        // Coefficients follow the device rate, except the rectifier's saturation stage.
        using VazirEru::Smoothing::lossTimeConstant;
        using VazirEru::Smoothing::timeLawCoefficient;
        const auto& tapeLoss = d.tape.saturator.lossFollower;
        // The tape and tube loss followers and the fuzz ratio follower compute at 48000, while the
        // rectify loss follower computes at 44100. The tape and rectify loss coefficients also
        // pass lossTimeConstant, and the others use the default.
        EXPECT_EQ (tapeLoss.releaseCoef, timeLawCoefficient (c.tapeRelease, 48000.0, lossTimeConstant));
        const auto& rectLoss = d.rectify.saturator.lossFollower;
        EXPECT_EQ (rectLoss.releaseCoef, timeLawCoefficient (c.rectifyRelease, 44100.0, lossTimeConstant));
        EXPECT_EQ (rectLoss.attackCoef, timeLawCoefficient (c.rectifyAttack, 44100.0, lossTimeConstant));
        EXPECT_EQ (d.fuzz.ratioFollowerL.attackCoef, timeLawCoefficient (c.fuzzAttack, 48000.0));
        EXPECT_EQ (d.tube.saturator.lossFollower[1].releaseCoef, timeLawCoefficient (c.tubeRelease, 48000.0));
    }
}

TEST (MultiDirt, FixedRateFollowersKeepTheirCoefficientsAtOtherRates)
{
    using VazirEru::Smoothing::lossTimeConstant;
    using VazirEru::Smoothing::timeLawCoefficient;
    // The unit is prepared at 96 kHz with no smoothing or dynamics set, so the rectify loss
    // release keeps its initial 10 ms.
    DirtUnit unit (2, 50.0, 96000.0);
    const auto& d = unit.dirt;

    EXPECT_EQ (d.fuzz.envFollowerL.attackCoef, timeLawCoefficient (50.0, 44100.0));
    EXPECT_EQ (d.fuzz.envFollowerR.releaseCoef, timeLawCoefficient (50.0, 44100.0));
    EXPECT_EQ (d.rectify.saturator.lossFollower.releaseCoef,
               timeLawCoefficient (10.0, 44100.0, lossTimeConstant));
    EXPECT_EQ (d.rectify.saturator.driveSmoother.coef, timeLawCoefficient (20.0, 44100.0));
    // The transient followers do follow the rate.
    EXPECT_EQ (d.rectify.slowFollowerL.attackCoef, timeLawCoefficient (50.0, 96000.0));
}

TEST (MultiDirt, TubeToFuzzCrossfadesBothUnitsInSeriesFor1543Samples)
{
    DirtUnit unit (0, 60.0);
    auto& d = unit.dirt;

    auto block = dirttest::programme (8192, multiDirtRate);
    testsupport::runInChunks (d, block);
    ASSERT_EQ (d.tube.getCurrentLevelDb(), 0.0);
    ASSERT_EQ (d.fuzz.getCurrentLevelDb(), MixableEffectBase::floorDb);

    d.setMode (MultiDirt::fuzzMode);
    d.setMode (MultiDirt::fuzzMode); // the same mode again changes nothing

    auto next = dirttest::programme (4096, multiDirtRate);
    for (int i = 0; i < 1543; ++i)
    {
        // One sample per process call lets the levels be read after every sample. For the first
        // 1542 samples both stages sit strictly between the floor and 0 dB, and the 1543rd lands
        // exactly on the floor and 0 dB.
        double* channels[2] = { next.channel (0) + i, next.channel (1) + i };
        {
            testsupport::RealtimeGuard guard;
            d.process (channels, 2, 1);
        }
        const double tubeDb = d.tube.getCurrentLevelDb(), fuzzDb = d.fuzz.getCurrentLevelDb();
        if (i < 1542)
        {
            ASSERT_GT (tubeDb, MixableEffectBase::floorDb) << i;
            ASSERT_LT (tubeDb, 0.0) << i;
            ASSERT_GT (fuzzDb, MixableEffectBase::floorDb) << i;
            ASSERT_LT (fuzzDb, 0.0) << i;
        }
        else
        {
            EXPECT_EQ (tubeDb, MixableEffectBase::floorDb);
            EXPECT_EQ (fuzzDb, 0.0);
        }
    }
    EXPECT_EQ (d.tape.getCurrentLevelDb(), MixableEffectBase::floorDb);
    EXPECT_EQ (d.rectify.getCurrentLevelDb(), MixableEffectBase::floorDb);

    // From now on the tube's wet path no longer runs: its filter memory stands still.
    const auto tubeState = d.tube.dcBlocker.getState (0);
    const auto fuzzState = d.fuzz.dcBlocker.getState (0);
    double* rest[2] = { next.channel (0) + 1543, next.channel (1) + 1543 };
    {
        testsupport::RealtimeGuard guard;
        d.process (rest, 2, 4096 - 1543);
    }
    EXPECT_EQ (d.tube.dcBlocker.getState (0).y1, tubeState.y1);
    EXPECT_NE (d.fuzz.dcBlocker.getState (0).y1, fuzzState.y1);
    EXPECT_TRUE (testsupport::allFinite (next.buffer));
}

TEST (MultiDirt, TapeAtZeroIntensityOnlyHighPassesAt20Hz)
{
    DirtUnit unit (1, 0.0);
    auto block = dirttest::programme (8192, multiDirtRate);
    juce::AudioBuffer<double> input (block.buffer);
    testsupport::runInChunks (unit.dirt, block);

    // A stereo high-pass biquad at 20 Hz, run over a copy of the input, serves as the reference.
    // Matching it within 1e-12 leaves no room for saturation or any other filtering at zero
    // intensity.
    BiquadRBJ hp { VazirEru::FilterIIR::highPass, 20.0, 0.5, 0.0, multiDirtRate };
    for (int i = 0; i < block.numSamples(); ++i)
    {
        double l = input.getSample (0, i), r = input.getSample (1, i);
        hp.process (l, r);
        ASSERT_NEAR (block.channel (0)[i], l, 1e-12) << i;
        ASSERT_NEAR (block.channel (1)[i], r, 1e-12) << i;
    }
}

TEST (MultiDirt, RectifyAtZeroIntensityIsDry)
{
    DirtUnit unit (2, 0.0);
    auto block = dirttest::programme (4096, multiDirtRate);
    juce::AudioBuffer<double> input (block.buffer);
    testsupport::runInChunks (unit.dirt, block);

    // Exact equality: at zero intensity the rectify path must return the input bit for bit.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block.numSamples(); ++i)
            ASSERT_EQ (block.channel (c)[i], input.getSample (c, i));
}

// The rectifier at full intensity on a quiet sine, which keeps its saturation stage nearly
// linear, with instant followers and the stage's smoothers already at their targets.
struct QuietRectify : DirtUnit
{
    QuietRectify() : DirtUnit (MultiDirt::rectifyMode, 100.0), block ((int) multiDirtRate)
    {
        dirt.setSmoothing (0.0);
        dirt.setDynamics (0.0);
        // Jumping both smoothers to 1 keeps the drive and mix glide from shaping the first cycle,
        // which the transient test measures.
        dirt.rectify.saturator.driveSmoother.current = 1.0;
        dirt.rectify.saturator.mixSmoother.current = 1.0;
        // One second, 44100 samples, of a 100 Hz sine at amplitude 0.01 is processed once here, so
        // each test only reads the finished output.
        block.fillSine (frequency, multiDirtRate, 0.01);
        testsupport::runInChunks (dirt, block);
    }

    static constexpr double frequency = 100.0;
    testsupport::Block block;
};

TEST (MultiDirt, RectifyFoldsTheNegativeHalfWavesOfASteadySine)
{
    QuietRectify r;

    // Once the transient followers have settled the negative half-waves are folded up, so the
    // octave dominates the fundamental. A steady sine still reads as slightly transient (the fast
    // follower holds the peak level while the slow one averages it, about 5 dB apart), so the
    // fold is not quite complete and some fundamental remains.
    const int n = 4410;
    // n = 4410 is exactly ten 100 Hz cycles at 44.1 kHz, so the DFT sums at 100 and 200 Hz cover
    // whole periods and do not leak into each other.
    const double* tail = r.block.channel (0) + r.block.numSamples() - n;
    const double fundamental = dirttest::toneMagnitude (tail, n, r.frequency, multiDirtRate);
    const double octave = dirttest::toneMagnitude (tail, n, 2.0 * r.frequency, multiDirtRate);
    // Folding negative half-waves upward pushes a sine toward its absolute value, whose main
    // component is at twice the frequency. The factor of 2 still leaves room for an incomplete
    // fold.
    EXPECT_GT (octave, 2.0 * fundamental);
}

// Correlation coefficient of the output with the input sine over one cycle from start.
double correlationWithSine (const QuietRectify& r, int start)
{
    // n = 44100 / 100 = 441 samples, which is one cycle. The result is the cosine between the
    // output and a sine of phase 0 at sample 0, so a scaled copy of the input gives 1.
    const int n = (int) (multiDirtRate / r.frequency);
    double xy = 0.0, xx = 0.0, yy = 0.0;
    for (int i = start; i < start + n; ++i)
    {
        const double x = std::sin (juce::MathConstants<double>::twoPi * r.frequency * i / multiDirtRate);
        const double y = r.block.buffer.getSample (0, i);
        xy += x * y;
        xx += x * x;
        yy += y * y;
    }
    return xy / std::sqrt (xx * yy);
}

TEST (MultiDirt, RectifyPassesATransientUnfolded)
{
    QuietRectify r;

    // The first cycle after silence is a transient: it passes with its negative half-wave, so it
    // follows the input, while a settled cycle is folded and no longer does.
    EXPECT_GT (correlationWithSine (r, 0), 0.9);
    // The last 441 samples form the final full cycle, well after the followers have settled.
    EXPECT_LT (correlationWithSine (r, r.block.numSamples() - 441), 0.5);
}
} // namespace
