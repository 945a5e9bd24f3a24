/*
 * Turns a State of normalised crossovers and band values into pixel columns and handles, and maps
 * pointer positions and drags back to regions, handles and values. layout must run first:
 * regionAt, handleAt, separator, capClip and textArea all read the Layout it returns, while
 * bandValueAt and crossoverAt invert its value-to-pixel mappings for dragged handles. Band handles
 * sit at indices 0, 2 and 4, crossover handles at 1 and 3.
 */
#include "GUI/MultiBandComponent/MultiBandGeometry.h"

namespace MultiBandGeometry
{
namespace
{
constexpr float bandAreaTop = 0.3f;    // of the height
constexpr float trackBottom = 0.8f;    // of the height
constexpr float bandHandleHeight = 8.0f;
constexpr float bandHandleWidth = 0.6f; // of the band's width
constexpr float crossoverHandleSize = 9.0f;
constexpr float hoverTop = 23.0f;       // nothing is hovered above this
constexpr float dragMargin = 4.5f;      // pixels at every scale
constexpr int bandTextInset = 5;        // pixels at every scale

juce::Rectangle<float> centredOn (float x, float y, float w, float h)
{
    return { x - w * 0.5f, y - h * 0.5f, w, h };
}
} // namespace

Layout layout (const State& state)
{
    const auto s = state.scale;
    const auto w = state.width;
    const auto h = state.height;

    Layout l;
    l.bandTop = bandAreaTop * h;
    // The columns end s pixels above the bottom and never above bandTop; for h 200 and s 1,
    // bandTop is 60 and bandBottom is 60 + 139 = 199.
    l.bandBottom = l.bandTop + juce::jmax (0.0f, juce::jmax (0.0f, h - l.bandTop) - s);
    // Half a band handle below bandTop, so a band at 1 has its handle's top on bandTop; with h 200
    // and s 1 this gives trackTop 64 and trackLength 160 - 64 - 1 = 95.
    l.trackTop = bandAreaTop * h + bandHandleHeight * s / 2.0f;
    l.trackLength = trackBottom * h - l.trackTop - s;

    l.lowX = state.lowCrossover * w;
    l.highX = juce::jmax (l.lowX, state.highCrossover * w);
    // Value 1 sits at trackTop and 0 at trackTop + trackLength; with the numbers above, 0.25 lands
    // at 64 + 0.75 * 95 = 135.25.
    for (size_t k = 0; k < 3; ++k)
        l.bandY[k] = l.trackTop + (1.0f - state.bandValues[k]) * l.trackLength;

    const float lefts[] { 0.0f, l.lowX, l.highX };
    const float rights[] { l.lowX, l.highX, w };
    for (size_t k = 0; k < 3; ++k)
        l.bands[k] = { lefts[k], l.bandY[k], juce::jmax (0.0f, rights[k] - lefts[k]), l.bandBottom - l.bandY[k] };

    for (size_t k = 0; k < 3; ++k)
        l.handles[2 * k] = centredOn (l.bands[k].getCentreX(), l.bandY[k], bandHandleWidth * l.bands[k].getWidth(),
                                      bandHandleHeight * s);

    const auto size = crossoverHandleSize * s;
    // A square of 9s centred on the crossover x, whose top is halfway up the shorter of the two
    // columns it separates.
    const auto crossoverHandle = [&] (float x, size_t leftBand)
    {
        const auto shorter = juce::jmin (l.bandBottom - l.bandY[leftBand], l.bandBottom - l.bandY[leftBand + 1]);
        return juce::Rectangle<float> (x - size * 0.5f, l.bandBottom - shorter / 2.0f, size, size);
    };
    l.handles[lowCrossoverHandle] = crossoverHandle (l.lowX, 0);
    l.handles[highCrossoverHandle] = crossoverHandle (l.highX, 1);
    return l;
}

Region regionAt (const Layout& l, const State& state, juce::Point<float> p)
{
    // Crossover handles are tested before the columns, so they win where they overlap a band; band
    // handles are not tested here and report the band beneath.
    if (p.y < hoverTop * state.scale)
        return nothing;
    if (l.handles[lowCrossoverHandle].contains (p))
        return lowCrossover;
    if (l.handles[highCrossoverHandle].contains (p))
        return highCrossover;
    // The whole left column belongs to the low band, its first pixel too.
    if (p.x < l.lowX)
        return lowBand;
    if (p.x < l.highX)
        return midBand;
    return highBand;
}

int handleAt (const Layout& l, juce::Point<int> position)
{
    for (int i = 0; i < numHandles; ++i)
        if (l.handles[(size_t) i].contains (position.toFloat()))
            return i;
    return -1;
}

float bandValueAt (const Layout& l, float centreY)
{
    // A collapsed track cannot be divided by; the value then snaps to 1 above trackTop and to 0
    // elsewhere.
    if (l.trackLength <= 0.0f)
        return centreY < l.trackTop ? 1.0f : 0.0f;
    // The inverse of bandY: 135.25 from the example gives 1 - 71.25 / 95 = 0.25.
    return juce::jlimit (0.0f, 1.0f, 1.0f - (centreY - l.trackTop) / l.trackLength);
}

float crossoverAt (float width, float centreX)
{
    // The handle centre travels from 4.5 to width - 4.5; for width 300, centre 101.5 gives 97 /
    // 291 = 1/3.
    const auto travel = width - 2.0f * dragMargin;
    if (travel <= 0.0f)
        return centreX < width * 0.5f ? 0.0f : 1.0f;
    return juce::jlimit (0.0f, 1.0f, (centreX - dragMargin) / travel);
}

juce::Rectangle<float> separator (const Layout& l, float scale, bool atHighCrossover)
{
    const auto left = atHighCrossover ? 1 : 0;
    const auto x = atHighCrossover ? l.highX : l.lowX;
    // The taller band has the smaller top edge.
    const auto top = l.bandY[(size_t) left] <= l.bandY[(size_t) left + 1] ? l.bandY[(size_t) left] : l.bandY[(size_t) left + 1];
    return { x - scale * 0.5f, top, scale, l.bandBottom - top };
}

juce::Rectangle<float> capClip (const Layout& l, float scale, int band)
{
    const auto handle = l.handles[(size_t) (2 * band)];
    // Keeps the handle's top but moves its bottom to s below the band's top edge; band must be 0
    // to 2.
    return handle.withBottom (l.bandY[(size_t) band] + scale).toNearestInt().toFloat();
}

juce::Rectangle<int> textArea (const Layout& l, Region region)
{
    switch (region)
    {
        case lowBand:
        case midBand:
        case highBand:
            return l.bands[(size_t) region - 1].toNearestInt().withTrimmedTop (bandTextInset);
        case lowCrossover:
            // A crossover's text goes in the wider neighbouring column; on a tie, the right one.
            return (l.bands[0].getWidth() > l.bands[1].getWidth() ? l.bands[0] : l.bands[1]).toNearestInt();
        case highCrossover:
            return (l.bands[1].getWidth() > l.bands[2].getWidth() ? l.bands[1] : l.bands[2]).toNearestInt();
        case nothing:
            break;
    }
    return {};
}
} // namespace MultiBandGeometry
