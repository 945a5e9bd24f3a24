/*
 * Checks the correlation meter from its mapping outward: dotPosition turns a correlation and the
 * enabled flag into a place t on the track, geometry turns width, scale and t into the tick and
 * dot rectangles, paint draws the dot there, and the frame ticker repaints only when the drawn
 * frame would differ. dotCentre finds the dot by its exact colour, so that colour must be set
 * before the dot can be measured.
 */
#include "GUI/WidthComponent/CorrelationMeter.h"

#include "GUI/ControlWindow.h"
#include "GUI/Stylesheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using juce::Rectangle;

// The expected t is (value + 1) / 2 clamped to 0..1: 0.5 gives 0.75, 1.7 and infinity stop at 1,
// -3 and -infinity stop at 0, while NaN and a disabled meter both sit at the centre 0.5.
TEST (CorrelationMeterTest, ValueTakesItsPlaceOnTheTrackAndNeverLeavesIt)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double value;
        bool enabled;
        float t;
    };
    const Case cases[] {
        { 1.0, true, 1.0f },   { -1.0, true, 0.0f },  { 0.0, true, 0.5f },  { 0.5, true, 0.75f },
        { 1.7, true, 1.0f },   { -3.0, true, 0.0f },  { inf, true, 1.0f },  { -inf, true, 0.0f },
        { nan, true, 0.5f },   { 1.0, false, 0.5f }, // a switched-off Width module: the centre
    };
    for (const auto& c : cases)
        EXPECT_EQ (CorrelationMeter::dotPosition (c.value, c.enabled), c.t) << c.value << (c.enabled ? "" : ", disabled");
}

// At width 88 and scale 1 the 2 by 8 tick spans 43 to 45 around the centre 44, and the 8-wide
// dot's left edge runs over 80 pixels. At scale 2 the 16-wide dot's centre runs from 9 to 167, so
// t = 1 puts its left edge at 167 - 8 = 159.
TEST (CorrelationMeterTest, TickAndDotFollowWidthAndScale)
{
    struct Case
    {
        int width;
        float scale, t;
        Rectangle<float> tick, dot;
    };
    const Case cases[] {
        { 88, 1.0f, 0.0f, { 43, 0, 2, 8 }, { 0, 0, 8, 8 } },
        { 88, 1.0f, 0.5f, { 43, 0, 2, 8 }, { 40, 0, 8, 8 } },
        { 88, 1.0f, 1.0f, { 43, 0, 2, 8 }, { 80, 0, 8, 8 } },
        { 176, 2.0f, 0.0f, { 86, 0, 4, 16 }, { 1, 0, 16, 16 } },   // margin 9, track 158
        { 176, 2.0f, 1.0f, { 86, 0, 4, 16 }, { 159, 0, 16, 16 } },
        { 6, 1.0f, 1.0f, { 3, 0, 2, 8 }, { 0, 0, 8, 8 } },         // narrower than its margins: no track
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " at x" + juce::String (c.scale) + ", t " + juce::String (c.t));
        const auto shape = CorrelationMeter::geometry (c.width, c.scale, c.t);
        EXPECT_EQ (shape.tick, c.tick);
        EXPECT_EQ (shape.dot, c.dot);
    }
}

// The mean x of the pixels painted in the dot's colour, or -1 when there are none.
float dotCentre (const juce::Image& image, juce::Colour dot)
{
    double sum = 0.0;
    int count = 0;
    // Only exact colour matches count, so blended edge pixels drop out; adding 0.5 takes each
    // pixel's centre, so a dot covering x 0 to 7 gives 4.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == dot)
                sum += x + 0.5, ++count;
    return count > 0 ? (float) (sum / count) : -1.0f;
}

// On an 88 by 9 meter the 8-wide dot's centre is 4 at -1, 44 at 0 and 84 at +1; the 0.5 tolerance
// allows for its edges.
TEST (CorrelationMeterTest, PaintsTheProcessorsValueAtEveryFrameAndTheCentreWhenDisabled)
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::atomic<double> correlation { 1.0 };
    CorrelationMeter meter (correlation);
    meter.setBounds (0, 0, 88, 9);
    EXPECT_EQ (meter.getHelpText(), "Undefined"); // until the panel sets it
    EXPECT_FALSE (meter.isOpaque());

    const auto paint = [&meter]
    {
        // A cleared ARGB image starts fully transparent, so only what paint draws is measured.
        juce::Image canvas (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
        juce::Graphics g (canvas);
        meter.paint (g);
        return canvas;
    };

    // Transparent until the panel gives it its colour.
    EXPECT_EQ (dotCentre (paint(), juce::Colours::transparentBlack), -1.0f);
    meter.dotColour = Stylesheet::GREEN_02;

    struct Case
    {
        double value;
        float centre;
    };
    for (const auto& c : { Case { 1.0, 84.0f }, Case { -1.0, 4.0f }, Case { 0.0, 44.0f }, Case { 9.0, 84.0f },
                           Case { std::nan (""), 44.0f } })
    {
        correlation = c.value;
        EXPECT_NEAR (dotCentre (paint(), Stylesheet::GREEN_02), c.centre, 0.5f) << c.value;
    }

    // Disabling the parent disables the meter, since a JUCE component counts as enabled only when
    // its parents are, so the dot stays centred even at -1.
    juce::Component panel;
    panel.addAndMakeVisible (meter);
    panel.setEnabled (false);
    correlation = -1.0;
    EXPECT_NEAR (dotCentre (paint(), Stylesheet::GREEN_02), 44.0f, 0.5f);
}

// frameChanged tells whether painting now would draw something other than the last painted frame,
// and createComponentSnapshot paints and so records that frame. The same value again does not
// count; a new value or a new dot colour does.
TEST (CorrelationMeterTest, OnScreenItLooksEveryFrameAndRepaintsOnlyWhenTheDotMoves)
{
    juce::ScopedJuceInitialiser_GUI gui;
    guitest::ControlWindow window;
    ASSERT_TRUE (window.isOpen()) << "no display: window tests run under Xvfb";
    std::atomic<double> correlation { 0.25 };
    CorrelationMeter meter (correlation);
    meter.dotColour = Stylesheet::GREEN_02;
    // The ticker runs only while the meter is showing, once every 22 ms, about 45 times a second.
    EXPECT_FALSE (meter.getFrameTicker().isRunning()); // not on screen
    window.add (meter, { 10, 10, 88, 9 });
    EXPECT_TRUE (meter.getFrameTicker().isRunning());
    EXPECT_EQ (meter.getFrameTicker().getPeriodMs(), 22);

    EXPECT_TRUE (meter.frameChanged()); // never painted
    meter.createComponentSnapshot (meter.getLocalBounds());
    EXPECT_FALSE (meter.frameChanged());
    correlation = 0.25; // the same value again
    EXPECT_FALSE (meter.frameChanged());
    correlation = 0.3;
    EXPECT_TRUE (meter.frameChanged());
    meter.createComponentSnapshot (meter.getLocalBounds());
    EXPECT_FALSE (meter.frameChanged());
    meter.dotColour = Stylesheet::BLUE_01;
    EXPECT_TRUE (meter.frameChanged());

    // Switched off, the dot goes to the centre once and stays there whatever the value does.
    meter.createComponentSnapshot (meter.getLocalBounds());
    window.content().setEnabled (false);
    EXPECT_TRUE (meter.frameChanged());
    meter.createComponentSnapshot (meter.getLocalBounds());
    correlation = -0.8;
    EXPECT_FALSE (meter.frameChanged());

    // Hiding a parent stops the ticker, and showing it again restarts it.
    window.content().setVisible (false);
    EXPECT_FALSE (meter.getFrameTicker().isRunning());
    window.content().setVisible (true);
    EXPECT_TRUE (meter.getFrameTicker().isRunning());
}
} // namespace
