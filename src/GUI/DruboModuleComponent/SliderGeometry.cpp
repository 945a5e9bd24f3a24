/*
 * Turns a slider's mode, size and window scale into pixel boxes, arcs, transforms and positions,
 * as free functions that hold no state. The layout from layoutFor is the input that the
 * drag-length and range-label functions read back, so the mouse and the labels follow the same
 * boxes the knob or bar is drawn in. The other functions serve painting and mouse handling on
 * their own.
 */
#include "GUI/DruboModuleComponent/SliderGeometry.h"

namespace SliderGeometry
{
namespace
{
// Negative sizes, as when the scaled margins exceed a small cell, become 0 rather than a flipped
// box; the position is kept as computed.
juce::Rectangle<int> box (float x, float y, float width, float height) noexcept
{
    return { juce::roundToInt (x), juce::roundToInt (y), juce::jmax (0, juce::roundToInt (width)),
             juce::jmax (0, juce::roundToInt (height)) };
}

// A label strip of the given height whose bottom sits at `bottom`, never taller than the room
// above that bottom.
juce::Rectangle<int> stripEndingAt (float bottom, float width, float stripHeight) noexcept
{
    // The strip shrinks to the room above `bottom`: with bottom 3 and a strip of 11 it is 3 tall
    // at y 0, and with a negative bottom it is empty.
    const auto height = juce::jmax (0.0f, juce::jmin (stripHeight, bottom));
    return box (0.0f, bottom - height, width, height);
}
} // namespace

bool isRangeMode (int mode) noexcept
{
    return mode == masterRange || mode == moduleRange;
}

bool isVerticalBarMode (int mode) noexcept
{
    return mode == gainFader || mode == micFader;
}

Layout layoutFor (int mode, int width, int height, float scale)
{
    const auto w = (float) width;
    const auto h = (float) height;
    const auto s = scale;

    switch (mode)
    {
        case mainKnob:
        case mainCentredKnob:
        case mixKnob:
            // A 54 x 47 main knob at scale 1 gets the knob box (5, 2, 44, 21) and the label strip
            // (0, 32, 54, 11), whose bottom sits 4 units above the cell's bottom.
            return { box (5.0f * s, 2.0f * s, w - 10.0f * s, h - 26.0f * s), stripEndingAt (h - 4.0f * s, w, 11.0f * s) };

        case wideKnob:
        case wideCentredKnob:
            return { box (25.5f * s, 2.0f * s, w - 51.0f * s, h - 26.0f * s), stripEndingAt (h - 4.0f * s, w, 11.0f * s) };

        case masterRange:
        {
            // Truncating the scale keeps the side inset on whole pixels: scale 1.5 gives an inset
            // of 1, and 2.7 gives 2. The bar is never taller than the cell, and the labels take
            // everything from 8 units down.
            const auto inset = (float) (int) s;
            return { box (inset, 0.0f, w - 2.0f * inset, juce::jmin (8.0f * s, h)), box (0.0f, 8.0f * s, w, h - 8.0f * s) };
        }

        case moduleRange:
            // A bar 78 units wide, centred both ways, with no text box; its labels come from
            // rangeLabelAreas. At width 200 and scale 1 it starts at x 61.
            return { box ((w - 78.0f * s) / 2.0f, (h - 8.0f * s) / 2.0f, 78.0f * s, 8.0f * s), {} };

        case smallKnob:
        case smallMixKnob:
            // The 21-unit knob starts at y 0 when the cell is at least that tall; in a shorter
            // cell it is centred and pokes out evenly, e.g. at height 15 it sits at y -3.
            return { box ((w - 21.0f * s) / 2.0f, (juce::jmin (h, 21.0f * s) - 21.0f * s) / 2.0f, 21.0f * s, 21.0f * s),
                     stripEndingAt (h, w, 17.0f * s) };

        case gainFader:
            // The bar ends 20.5 units above the bottom, exactly where the 20.5-unit label strip
            // begins; the microphone fader below splits its cell the same way at 24 units.
            return { box (0.0f, 24.0f * s, w, h - 44.5f * s), stripEndingAt (h, w, 20.5f * s) };

        case outputKnob:
            return { box (0.0f, 0.0f, w, h), {} };

        case micFader:
            return { box (0.0f, 9.0f * s, w, h - 33.0f * s), stripEndingAt (h, w, 24.0f * s) };

        default:
            // Mode 6 (hidden) lands here too, so it gets empty boxes like any unknown mode.
            return {};
    }
}

int barLength (int mode, const Layout& layout) noexcept
{
    if (isRangeMode (mode))
        return layout.slider.getWidth();
    if (isVerticalBarMode (mode))
        return layout.slider.getHeight();
    return 0;
}

juce::Rectangle<float> knobArea (juce::Rectangle<float> b) noexcept
{
    // A 54 x 47 box gives (7, 7, 40, 40), and a 108 x 94 box gives (14, 14, 80, 80).
    return { b.getX() + b.getWidth() * 7.0f / 54.0f, b.getY() + b.getHeight() * 7.0f / 47.0f,
             b.getWidth() * 40.0f / 54.0f, b.getHeight() * 40.0f / 47.0f };
}

Arc valueArc (int mode, float startAngle, float endAngle, float sliderPosProportional) noexcept
{
    const auto sweep = endAngle - startAngle;
    // The sweep runs from startAngle to endAngle as the position runs from 0 to 1. With -2.4 to
    // 2.4 and position 0.25, the angle is -1.2.
    const auto angle = startAngle + sliderPosProportional * sweep;
    const auto growsFromMiddle = mode == mainCentredKnob || mode == wideCentredKnob;
    // In the centred modes the arc then runs from 0 back to -1.2, so values below the middle draw
    // to the left of 12 o'clock.
    return { growsFromMiddle ? startAngle + sweep / 2.0f : startAngle, angle };
}

juce::AffineTransform pointerTransform (juce::Point<int> pictureSize, float k, juce::Point<float> centre, float angle) noexcept
{
    // Scaling comes first so that the translation works in scaled units. The translation puts the
    // picture's bottom-edge middle on the centre, so at angle 0 the pointer stands straight up;
    // the rotation then turns it about that same point.
    return juce::AffineTransform::scale (k)
        .translated (centre.x - k * (float) pictureSize.x / 2.0f, centre.y - k * (float) pictureSize.y)
        .rotated (angle, centre.x, centre.y);
}

juce::Rectangle<float> rangeFill (juce::Rectangle<float> bar, float minThumbPos, float maxThumbPos, float s) noexcept
{
    // With thumbs at 50 and 52 (scale 1), the fill is 5 wide and starts at 47, so it ends on the
    // high thumb. With thumbs at 20 and 80 it runs from 20 and is 60 wide. The fill is one scale
    // unit shorter than the bar.
    const auto left = juce::jmax (juce::jmin (maxThumbPos - 5.0f * s, minThumbPos), bar.getX());
    return { left, bar.getY(), juce::jmax (5.0f * s, maxThumbPos - minThumbPos), bar.getHeight() - s };
}

float micHandleTop (float sliderPos, float barTop, float barBottom, float s) noexcept
{
    const auto travelTop = barTop + 7.0f * s;
    // A bar without height has no travel: the handle rests at the top of it.
    if (barBottom <= barTop)
        return travelTop - 14.0f * s;

    // On a bar from 0 to 100 at scale 1, position 0 maps to 7 and position 100 maps to 91; after
    // the 14-unit lift the tops are -7 and 77.
    return juce::jmap (sliderPos, barTop, barBottom, travelTop, barBottom - 9.0f * s) - 14.0f * s;
}

RangeLabelAreas rangeLabelAreas (int mode, const Layout& layout, int width, int height) noexcept
{
    if (mode == masterRange)
        return { layout.textBox, layout.textBox };

    if (mode == moduleRange)
    {
        // The low label fills from the left edge to the bar, and the high label from the bar's
        // right edge to the cell's right edge. For width 200 and a bar at 61 that is 78 wide, they
        // are (0, 0, 61, h) and (139, 0, 61, h).
        const auto lowWidth = juce::jmin (layout.slider.getX(), width);
        const auto highX = lowWidth + layout.slider.getWidth();
        // The widths are clamped at 0 for a bar that reaches past either edge of the cell.
        return { { 0, 0, juce::jmax (lowWidth, 0), height }, { highX, 0, juce::jmax (width - highX, 0), height } };
    }

    return {};
}

bool lowThumbIsNearer (float x, float minThumbPos, float maxThumbPos) noexcept
{
    // With thumbs at 10 and 30, a pointer at 20 is a tie and picks the low thumb; at 21 it picks
    // the high one.
    return std::abs (x - minThumbPos) <= std::abs (x - maxThumbPos);
}

bool commandClickResets (bool commandDown, bool isTwoValueStyle, bool enabled) noexcept
{
    return commandDown && enabled && ! isTwoValueStyle;
}
} // namespace SliderGeometry
