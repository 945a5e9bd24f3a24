#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace testsupport
{
// How far two pictures of one size are apart, such as what the screen shows and what a
// component paints.
struct PictureDifference
{
    double meanChannelStep = 0.0;    // mean over every channel of every pixel, in 0..255 steps
    double shareOfPixelsOff = 0.0;   // pixels with a channel more than a few steps apart
};

inline PictureDifference differenceBetween (const juce::Image& a, const juce::Image& b)
{
    constexpr int fewSteps = 12;
    double sum = 0.0;
    int off = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int steps[] { std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()) };
            sum += steps[0] + steps[1] + steps[2];
            off += (steps[0] > fewSteps || steps[1] > fewSteps || steps[2] > fewSteps) ? 1 : 0;
        }
    const auto pixels = (double) a.getWidth() * a.getHeight();
    return { sum / (3.0 * pixels), off / pixels };
}
} // namespace testsupport
