#include "DSP/Common/Delay.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Exposes the ring buffer to check what the line stores.
template <int N>
struct InspectableDelay : Delay<N>
{
    double stored (int index) const { return this->buffer.get()[index]; }
};

template <typename Line>
std::vector<double> run (Line& line, const std::vector<double>& input)
{
    std::vector<double> out;
    for (double x : input)
    {
        line.process (x);
        out.push_back (x);
    }
    return out;
}

std::vector<double> impulse (int n)
{
    std::vector<double> v ((size_t) n, 0.0);
    v[0] = 1.0;
    return v;
}
} // namespace

TEST (Delay, ZeroDelayPassesThroughAndStoresTheFeedbackSum)
{
    InspectableDelay<50> line;
    line.setDelayMs (0.0);
    line.setFeedback (0.5);
    line.init (44100.0);
    double x = 0.8;
    line.process (x);
    EXPECT_EQ (x, 0.8);
    EXPECT_DOUBLE_EQ (line.stored (0), 0.8 * 1.5);
}

TEST (Delay, FractionalDelayInterpolatesLinearly)
{
    Delay<50> line;
    line.setDelayMs (10.25 / 44.1);
    line.init (44100.0);
    EXPECT_NEAR (line.getFrac(), 0.25, 1e-9);

    std::vector<double> input (64);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin (0.37 * (double) i) + 0.01 * (double) i;
    const auto out = run (line, input);
    for (size_t n = 11; n < input.size(); ++n)
        ASSERT_NEAR (out[n], 0.75 * input[n - 10] + 0.25 * input[n - 11], 1e-9) << n;
}

TEST (Delay, LongestDelayReadsTheWholeLine)
{
    Delay<50> line;
    line.setDelayMs (49.99);
    line.init (44100.0);
    ASSERT_EQ (line.getSize(), 2205);

    const auto out = run (line, impulse (2300));
    const double frac = 49.99 * 44.1 - 2204.0;
    EXPECT_NEAR (out[2204], 1.0 - frac, 1e-9);
    EXPECT_NEAR (out[2205], frac, 1e-9);
    EXPECT_EQ (out[2203], 0.0);
    EXPECT_EQ (out[2206], 0.0);
}

TEST (Delay, FeedbackEchoesHalveAndInitClearsThem)
{
    VazirEru::Delay::Delay<1000> line;
    line.setDelayMs (100.0 / 44.1); // 100 samples
    line.setFeedback (0.5);
    line.init (44100.0);

    std::vector<double> out (450);
    {
        testsupport::RealtimeGuard guard;
        double x = 1.0;
        for (auto& y : out)
        {
            line.process (x);
            y = x;
            x = 0.0;
        }
    }
    EXPECT_NEAR (out[100], 1.0, 1e-9);
    EXPECT_NEAR (out[200], 0.5, 1e-9);
    EXPECT_NEAR (out[300], 0.25, 1e-9);
    EXPECT_NEAR (out[400], 0.125, 1e-9);

    line.init (44100.0);
    const auto after = run (line, std::vector<double> (450, 0.0));
    for (double y : after)
        ASSERT_EQ (y, 0.0);
}

// Delays past the line's length are outside what owners pass, but must never read or write
// outside the buffer.
// A line with no room for one sample (rate 0, a length of 0 ms, or never initialised) has no slot
// to read, least of all the one before its start: it passes the input.
TEST (Delay, LineWithoutASampleOfRoomPassesTheInput)
{
    Delay<50> atRateZero, neverInitialised;
    atRateZero.init (0.0);
    Delay<0> noLength;
    noLength.init (44100.0);

    const std::vector<double> input { 0.7, -0.3, 0.2 };
    auto output = [&input] (auto& line) {
        EXPECT_EQ (line.getSize(), 0);
        line.setFeedback (0.5);
        return run (line, input);
    };
    EXPECT_EQ (output (atRateZero), input);
    EXPECT_EQ (output (neverInitialised), input);
    EXPECT_EQ (output (noLength), input);
}

TEST (Delay, ReadPositionStaysInsideTheLineForAnyDelay)
{
    Delay<50> line;
    line.init (48000.0);
    for (double ms : { 0.0, 25.0, 49.999, 50.0, 120.0, 1000.0, -3.0 })
    {
        line.setDelayMs (ms);
        EXPECT_GE (line.getReadIndex(), 0) << ms;
        EXPECT_LT (line.getReadIndex(), line.getSize()) << ms;
        double x = 0.5;
        line.process (x);
        EXPECT_TRUE (std::isfinite (x));
    }

    // Exactly the line's length wraps to almost no delay.
    Delay<50> exact;
    exact.setDelayMs (50.0);
    exact.init (44100.0);
    EXPECT_EQ (exact.getReadIndex(), exact.getWriteIndex());
}
