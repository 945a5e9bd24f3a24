#include "DSP/Common/VectorAverager.h"

#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST (VectorAveragerTest, CoefficientFollowsTheRateSoAValueKeepsAboutOnePercentAfterOneSecond)
{
    VectorAverager<float> averager (4);
    EXPECT_NEAR (averager.getCoefficient(), std::exp (-4.470036 / 60.0), 1e-7); // 60 updates a second until told
    averager.setRate (30.0);
    EXPECT_NEAR (averager.getCoefficient(), 0.861568, 1e-6);
    EXPECT_NEAR (std::pow (averager.getCoefficient(), 30.0), 0.01145, 1e-5);

    // A rate of nothing is a caller's fault: reported, and the last good one stays.
    testsupport::CapturingLogger log;
    averager.setRate (0.0);
    averager.setRate (-5.0);
    EXPECT_TRUE (log.sawAssertion());
    EXPECT_NEAR (averager.getCoefficient(), 0.861568, 1e-6);
}

TEST (VectorAveragerTest, EachElementMovesTowardItsNewValueByTheCoefficientAndTheValuesTakeTheAverage)
{
    VectorAverager<float> averager (3);
    averager.setRate (30.0);
    const auto c = (float) averager.getCoefficient();

    // A step to 1 in the first element and to -2 in the last, the middle one staying at 0.
    float values[3];
    for (int n = 1; n <= 40; ++n)
    {
        values[0] = 1.0f;
        values[1] = 0.0f;
        values[2] = -2.0f;
        averager.process (values);
        const auto reached = 1.0f - std::pow (c, (float) n);
        ASSERT_NEAR (values[0], reached, 1e-5f) << n;
        ASSERT_EQ (values[1], 0.0f);
        ASSERT_NEAR (values[2], -2.0f * reached, 2e-5f) << n;
    }

    // Fed its own output, the average stands still.
    const float before[] { values[0], values[1], values[2] };
    averager.process (values);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (values[i], before[i], 1e-6f);
}
} // namespace
