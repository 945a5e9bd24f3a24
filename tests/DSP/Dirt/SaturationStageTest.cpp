/*
 * Checks that a saturation stage, once its follower has settled on a steady level, scales each
 * sample by a gain worked out from the curve at that level rather than shaping the sample itself.
 * A helper feeds a constant left sample and its negation for one second, and the test compares the
 * last output with closed-form gains for the tape and rectify curves over several drive, mix and
 * level settings.
 */
#include "DSP/Common/SaturationStage.h"
#include "DSP/Dirt/Rectify.h"
#include "DSP/Dirt/Tape.h"

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Runs the stage on a steady level until its follower and smoothers have settled, and returns
// the output for a left input of y (the right input is -y).
template <typename Stage>
std::pair<double, double> settledStage (Stage& stage, double level, double y)
{
    double left = y, right = -y;
    testsupport::RealtimeGuard guard;
    // process writes into left and right, so both are reset on every pass and the returned pair is
    // the last sample's output.
    for (int i = 0; i < 44100; ++i)
    {
        left = y;
        right = -y;
        SaturationStage::process (stage, level, left, right);
    }
    return { left, right };
}

TEST (SaturationStage, AppliesTheCurvesLevelLossAsAGain)
{
    struct Case
    {
        double drivePercent, stageMix, level;
    };
    const Case cases[] = {
        { 100.0, 1.0, 0.1 }, { 100.0, 1.0, 0.001 }, { 50.0, 1.0, 0.05 }, { 100.0, 0.5, 0.2 }, { 30.0, 0.25, 0.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.drivePercent << " %, mix " << c.stageMix << ", level " << c.level);
        const double y = 0.3;
        const double d = c.drivePercent / 100.0;

        Tape tape;
        tape.saturator.drivePercent = c.drivePercent;
        tape.saturator.stageMix = c.stageMix;
        const auto [tapeL, tapeR] = settledStage (tape.saturator, c.level, y);
        const double tapePre = std::pow (10.0, d * 48.0 / 20.0);
        // Worked case: at drive 100 % and level 0.1 the pre-gain is about 251 and tanh of about 25
        // is 1. Then 1 / 0.1 times -20 dB gives a wet gain of 1, so the output stays at 0.3.
        const double tapeWet = std::tanh (c.level * tapePre) / c.level * std::pow (10.0, d * -20.0 / 20.0);
        EXPECT_NEAR (tapeL, y * ((1.0 - c.stageMix) + c.stageMix * tapeWet), 1e-9);
        // The same gain reaches both channels, so the negated right input comes out as the exact
        // negation.
        EXPECT_NEAR (tapeR, -tapeL, 1e-15);

        Rectify rectify;
        rectify.saturator.drivePercent = c.drivePercent;
        rectify.saturator.stageMix = c.stageMix;
        const auto [rectL, rectR] = settledStage (rectify.saturator, c.level, y);
        const double a = c.level * std::pow (10.0, d * 32.0 / 20.0);
        // At drive 100 % and level 0.1, a is about 3.98, so clipped is 1 and the wet gain is 10
        // times -16 dB, about 1.58.
        const double clipped = a >= 1.0 ? 1.0 : (a - std::pow (a, 51) / 51.0) * 1.02;
        const double rectWet = clipped / c.level * std::pow (10.0, d * -16.0 / 20.0);
        EXPECT_NEAR (rectL, y * ((1.0 - c.stageMix) + c.stageMix * rectWet), 1e-9);
    }
}
} // namespace
