/*
 * Works out the speaker selector's rectangles, which points take the pointer, and which speaker
 * and buttons a parameter value selects, all from plain sizes and the scale factor. The component
 * passes in its bounds and scale, then paints, hit-tests and lights buttons with the results.
 */
#include "GUI/IRComponent/SpeakerSelectGeometry.h"

namespace SpeakerSelectGeometry
{
ButtonAreas buttonAreas (float s) noexcept
{
    return { { 75.0f * s, 0.0f, 15.0f * s, 15.0f * s },
             { 93.0f * s, 0.0f, 15.0f * s, 15.0f * s },
             { 112.0f * s, 0.0f, 34.0f * s, 15.0f * s } };
}

juce::Rectangle<int> labelArea (int width, int height) noexcept
{
    return { 0, 0, juce::roundToInt (0.43125f * (float) width), juce::roundToInt (0.32608697f * (float) height) };
}

juce::Rectangle<float> pictureArea (int width, int height, float s, juce::Point<int> picturePixels) noexcept
{
    const auto w = (float) width;
    const auto h = (float) height;
    const auto band = juce::jmin (h, 24.0f * s);
    const auto pictureW = (float) picturePixels.x * s / 2.0f;
    const auto pictureH = (float) picturePixels.y * s / 2.0f;
    // At scale 1 in 160 x 46, a 120 x 40 pixel picture is drawn 60 x 20 at x 50 and y 24, which is
    // 22 above the band plus 2 inside it.
    return { (w - pictureW) / 2.0f, (h - band) + (band - pictureH) / 2.0f, pictureW, pictureH };
}

bool takesPointer (int x, int y, int width, int height) noexcept
{
    // At height 46, only rows 0 to 22 take the pointer.
    return x >= 0 && y >= 0 && x < width && y < juce::jmin (height, (int) ((float) height * 0.5f));
}

int speakerOf (float parameterValue) noexcept
{
    // A value of 1.6 rounds to 2, the large speaker, while -0.4 and 7 are held to 0 and 2.
    return juce::jlimit ((int) off, (int) large, juce::roundToInt (parameterValue));
}

std::array<bool, 3> litButtons (int speaker) noexcept
{
    // The order matches the buttons one, two and off, so off lights only the third, and a number
    // outside 0..2 lights none.
    return { speaker == small, speaker == large, speaker == off };
}
} // namespace SpeakerSelectGeometry
