#include "GUI/Meters/Meters.h"

#include "GUI/ControlWindow.h"
#include "GUI/EffectParameters.h"
#include "GUI/GlyphRecorder.h"
#include "GUI/Meters/MeterScale.h"
#include "GUI/PaintOf.h"
#include "GUI/PresetBrowserCover.h"
#include "GUI/RepaintCounter.h"
#include "GUI/Stylesheet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using juce::Rectangle;

float gainOf (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

// The gain faders' range, as the editor hands it to the main meters.
juce::NormalisableRange<float> masterGainRange()
{
    juce::ScopedJuceInitialiser_GUI gui;
    guitest::EffectParameters parameters;
    return parameters.record ("master_input").range;
}

// Colours as painted: blending may move a channel by a step or two.
void expectColour (juce::Colour painted, juce::Colour expected)
{
    const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 2; };
    EXPECT_TRUE (near (painted.getAlpha(), expected.getAlpha()) && near (painted.getRed(), expected.getRed())
                 && near (painted.getGreen(), expected.getGreen()) && near (painted.getBlue(), expected.getBlue()))
        << painted.toString() << " is not " << expected.toString();
}

TEST (MeterScaleTest, LevelsMapOntoEachScaleAndStayOnIt)
{
    struct Case
    {
        float sample;
        float smallPosition;
        float mainPosition;
    };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] {
        { gainOf (-60.0f), 0.0407f, 0.1014f },
        { gainOf (-18.0f), 0.5f, 0.5f },
        { gainOf (-6.0f), 0.8056f, 0.6774f },
        { 1.0f, 1.0f, 0.7773f },
        { -1.0f, 1.0f, 0.7773f }, // the sign does not matter
        { gainOf (6.0f), 1.0f, 0.8848f },
        { gainOf (12.0f), 1.0f, 1.0f },
        { gainOf (30.0f), 1.0f, 1.0f }, // above the top: a full bar
        { 0.0f, 0.0f, 0.0f },           // silence: the bottom
        { gainOf (-120.0f), 0.0f, 0.0f },
        { nan, 0.0f, 0.0f },
    };
    const auto small = MeterScale::smallMeterRange();
    const auto main = masterGainRange();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sample);
        EXPECT_NEAR (MeterScale::levelToPosition (c.sample, small, 0.0f), c.smallPosition, 1e-4f);
        EXPECT_NEAR (MeterScale::levelToPosition (c.sample, main, main.end), c.mainPosition, 1e-4f);
    }
}

TEST (MeterScaleTest, ReadoutShowsOneDecimalOrMinusInfinity)
{
    const auto range = masterGainRange();
    struct Case
    {
        float db;
        const char* text;
    };
    const Case cases[] {
        { -12.34f, "-12.3dB" }, { 0.0f, "0.0dB" }, { -0.02f, "0.0dB" }, { 6.5f, "6.5dB" },
        { 12.0f, "12.0dB" },    { -98.9f, "-98.9dB" }, { -99.5f, "-Inf" }, { -100.0f, "-Inf" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MeterScale::readoutText (range.convertTo0to1 (c.db), range), c.text) << c.db;
}

TEST (MeterScaleTest, BarsFollowTheSizeAndScale)
{
    const auto small1 = MeterScale::smallMeterBars (5, 16);
    EXPECT_EQ (small1.left, (Rectangle<float> (0, 0, 2, 16)));
    EXPECT_EQ (small1.right, (Rectangle<float> (3, 0, 2, 16)));
    EXPECT_EQ (small1.cornerSize, 1.0f);

    const auto small2 = MeterScale::smallMeterBars (10, 32);
    EXPECT_EQ (small2.left, (Rectangle<float> (0, 0, 4, 32)));
    EXPECT_EQ (small2.right, (Rectangle<float> (6, 0, 4, 32)));
    EXPECT_EQ (small2.cornerSize, 2.0f);

    const auto main1 = MeterScale::mainMeterLayout (59, 244, 1.0f);
    EXPECT_EQ (main1.textArea, (Rectangle<int> (0, 0, 59, 24)));
    EXPECT_EQ (main1.bars.left, (Rectangle<float> (26, 24, 2, 200)));
    EXPECT_EQ (main1.bars.right, (Rectangle<float> (31, 24, 2, 200)));
    EXPECT_EQ (main1.bars.cornerSize, 1.0f);

    const auto main2 = MeterScale::mainMeterLayout (118, 489, 2.0f);
    EXPECT_EQ (main2.textArea, (Rectangle<int> (0, 0, 118, 48)));
    EXPECT_EQ (main2.bars.left, (Rectangle<float> (52, 48, 4, 400)));
    EXPECT_EQ (main2.bars.right, (Rectangle<float> (62, 48, 4, 400)));
    EXPECT_EQ (main2.bars.cornerSize, 2.0f);

    // At half size the bars keep a pixel each, rather than vanishing.
    const auto smallHalf = MeterScale::smallMeterBars (2, 8);
    EXPECT_EQ (smallHalf.left, (Rectangle<float> (0, 0, 1, 8)));
    EXPECT_EQ (smallHalf.right, (Rectangle<float> (1, 0, 1, 8)));
    const auto mainHalf = MeterScale::mainMeterLayout (30, 122, 0.5f);
    EXPECT_EQ (mainHalf.bars.left, (Rectangle<float> (13, 12, 1, 100)));
    EXPECT_EQ (mainHalf.bars.right, (Rectangle<float> (15, 12, 1, 100)));

    // Too small for its margins: nothing negative.
    const auto tiny = MeterScale::mainMeterLayout (3, 10, 1.0f);
    EXPECT_GE (tiny.bars.left.getHeight(), 0.0f);
    EXPECT_EQ (tiny.textArea.getHeight(), 10);

    EXPECT_EQ (MeterScale::peakLine ({ 0, 0, 4, 32 }, 0.5f, 2.0f), (Rectangle<float> (0, 15, 4, 2)));
}

class MetersTest : public ::testing::Test
{
protected:
    // Steps n frames, as the frame timer does.
    static void frames (SmallMeter& meter, int n)
    {
        for (int i = 0; i < n; ++i)
            meter.advanceFrame();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    MeterSource source;
};

TEST_F (MetersTest, SmallMeterShowsTheOutputPairThroughItsFollower)
{
    SmallMeter meter (source);
    meter.setBounds (0, 0, 10, 32);
    meter.setScaleFactor (2.0f);
    EXPECT_FALSE (meter.isOpaque()); // the panel shows around the rounded bars

    // A steady -18 dBFS fills half the bar, 0 dBFS the whole bar; the input pair is not shown.
    source.outL = gainOf (-18.0f);
    source.outR = -1.0f;
    source.inL = 1.0f;
    frames (meter, 40);
    EXPECT_NEAR (meter.getChannel (0).shown, 0.5f, 1e-3f);
    EXPECT_NEAR (meter.getChannel (1).shown, 1.0f, 1e-3f);

    // Silence: 31.87 % of the remaining way per frame, so 1 % of the height is left after 12.
    source.outL = 0.0f;
    source.outR = 0.0f;
    frames (meter, 12);
    EXPECT_NEAR (meter.getChannel (1).shown, std::exp (-4.605f), 1e-4f);
    frames (meter, 1);
    EXPECT_LT (meter.getChannel (1).shown, 0.01f);
}

TEST_F (MetersTest, PeakLineHoldsForTwoSecondsThenFollowsTheLevel)
{
    SmallMeter meter (source);
    meter.setBounds (0, 0, 10, 32);
    meter.setScaleFactor (2.0f);

    source.outL = gainOf (-6.0f);
    frames (meter, 1);
    const auto peak = MeterScale::smallMeterRange().convertTo0to1 (-6.0f);
    EXPECT_NEAR (meter.getChannel (0).held, peak, 1e-5f);
    EXPECT_EQ (meter.getChannel (0).peakLine, MeterScale::peakLine (meter.getChannel (0).bar, meter.getChannel (0).held, 2.0f));
    EXPECT_TRUE (meter.isTimerRunning (SmallMeter::leftHoldTimer));
    EXPECT_EQ (meter.getTimerInterval (SmallMeter::leftHoldTimer), 2000);
    EXPECT_FALSE (meter.isTimerRunning (SmallMeter::rightHoldTimer)); // silence holds nothing

    // A lower level leaves the hold where it was.
    source.outL = gainOf (-30.0f);
    frames (meter, 5);
    EXPECT_NEAR (meter.getChannel (0).held, peak, 1e-5f);

    // When the hold ends the line goes, and the next frame puts it at the present level.
    meter.timerCallback (SmallMeter::leftHoldTimer);
    EXPECT_EQ (meter.getChannel (0).held, 0.0f);
    EXPECT_TRUE (meter.getChannel (0).peakLine.isEmpty());
    EXPECT_FALSE (meter.isTimerRunning (SmallMeter::leftHoldTimer));
    frames (meter, 1);
    EXPECT_NEAR (meter.getChannel (0).held, MeterScale::smallMeterRange().convertTo0to1 (-30.0f), 1e-5f);

    // At silence a small meter's line stays away once its hold has ended.
    source.outL = 0.0f;
    meter.timerCallback (SmallMeter::leftHoldTimer);
    frames (meter, 3);
    EXPECT_TRUE (meter.getChannel (0).peakLine.isEmpty());
}

TEST_F (MetersTest, SmallMeterPaintsItsLitPartInTheFillColourAndReadsSilenceWhenDisabled)
{
    SmallMeter meter (source);
    meter.setBounds (0, 0, 10, 32);
    meter.setScaleFactor (2.0f);
    meter.setFillColor (Stylesheet::RED_01);

    source.outL = gainOf (-18.0f);
    source.outR = gainOf (-18.0f);
    frames (meter, 40);
    auto image = guitest::paintOf (meter);
    EXPECT_EQ (image.getPixelAt (2, 26), Stylesheet::RED_01);        // lower half lit
    EXPECT_EQ (image.getPixelAt (7, 8), Stylesheet::SMALL_METER_BG); // upper half empty
    EXPECT_EQ (image.getPixelAt (5, 20).getAlpha(), 0);              // nothing between the bars

    // A new colour reaches the lit part at the next frame; the empty part keeps its own.
    meter.setFillColor (Stylesheet::BLUE_01);
    image = guitest::paintOf (meter);
    EXPECT_EQ (image.getPixelAt (2, 26), Stylesheet::BLUE_01);
    EXPECT_EQ (image.getPixelAt (7, 8), Stylesheet::SMALL_METER_BG);

    // Switched off with its panel: the bars fall to nothing within a fraction of a second.
    juce::Component panel;
    panel.addAndMakeVisible (meter);
    panel.setEnabled (false);
    frames (meter, 20);
    EXPECT_LT (meter.getChannel (0).shown, 0.001f);
    EXPECT_LT (meter.getChannel (1).shown, 0.001f);
}

TEST_F (MetersTest, MainMeterLightsAboveZeroDecibelsInRedAndReadsTheHigherHeldPeak)
{
    MainMeter meter (source, MainMeter::Output, masterGainRange());
    meter.setBounds (0, 0, 59, 244);
    meter.setScaleFactor (1.0f);
    EXPECT_EQ (meter.getFillColour(), juce::Colour (0x990f0f0f));
    EXPECT_NEAR (meter.getZeroPosition(), 0.7772821f, 1e-5f);
    EXPECT_FALSE (meter.isOpaque());
    EXPECT_EQ (meter.getReadout(), "-Inf");

    // Bars from y 24 to 224: 0 dB lies at y 68.5, +6 dB at y 47.
    const auto red = Stylesheet::MAIN_METER_PEAK;
    source.outL = 1.0f;
    source.outR = gainOf (6.0f);
    source.inL = 0.0f;
    source.inR = 0.0f; // the input pair is not shown
    frames (meter, 40);
    const auto image = guitest::paintOf (meter);
    const auto lit = Stylesheet::SMALL_METER_BG.overlaidWith (meter.getFillColour()); // drawn over the empty bar
    expectColour (image.getPixelAt (27, 60), Stylesheet::SMALL_METER_BG); // left: empty above 0 dB
    expectColour (image.getPixelAt (27, 120), lit);
    expectColour (image.getPixelAt (32, 55), red); // right: red between 0 and +6 dB
    expectColour (image.getPixelAt (32, 120), lit);
    expectColour (image.getPixelAt (32, 40), Stylesheet::SMALL_METER_BG);
    EXPECT_EQ (meter.getReadout(), "6.0dB");

    // The readout writes the higher peak in the meter's font, one decimal.
    const auto written = guitest::recordText (meter);
    EXPECT_EQ (written.text(), "6.0dB");
    ASSERT_FALSE (written.glyphs.empty());
    EXPECT_NEAR (written.glyphs.front().font.getHeightInPoints(), 13.0f, 0.01f);

    // Once both holds have ended at silence: "-Inf".
    source.outL = 0.0f;
    source.outR = 0.0f;
    meter.timerCallback (SmallMeter::leftHoldTimer);
    meter.timerCallback (SmallMeter::rightHoldTimer);
    frames (meter, 2);
    EXPECT_EQ (meter.getReadout(), "-Inf");
    EXPECT_TRUE (meter.getChannel (0).peakLine.isEmpty()); // no line at the bottom of the bars
    EXPECT_TRUE (meter.getChannel (1).peakLine.isEmpty());

    // The input meter reads the input pair, up to the top of its scale.
    MainMeter input (source, MainMeter::Input, masterGainRange());
    input.setBounds (0, 0, 118, 489);
    input.setScaleFactor (2.0f);
    EXPECT_NEAR (input.getFont().getHeightInPoints(), 26.0f, 0.01f);
    source.inL = gainOf (40.0f);
    frames (input, 1);
    EXPECT_EQ (input.getReadout(), "12.0dB");
}

// A meter that counts its paints and its frames.
template <typename Meter>
struct Counted : Meter
{
    using Meter::Meter;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        Meter::paint (g);
    }
    void timerCallback (int timerID) override
    {
        frames += timerID == SmallMeter::frameTimer ? 1 : 0;
        Meter::timerCallback (timerID);
    }
    int paints = 0;
    int frames = 0;
};

TEST_F (MetersTest, AFrameThatWouldDrawTheSamePixelsAsksForNoRepaint)
{
    Counted<SmallMeter> small (source);
    Counted<MainMeter> main (source, MainMeter::Output, masterGainRange());
    small.setBounds (0, 0, 5, 16);
    main.setBounds (0, 0, 59, 244);
    main.setScaleFactor (1.0f);
    const auto paintOnce = [] (SmallMeter& m)
    {
        juce::Image canvas (juce::Image::ARGB, m.getWidth(), m.getHeight(), true);
        juce::Graphics g (canvas);
        m.paint (g);
    };

    for (auto* meter : std::initializer_list<SmallMeter*> { &small, &main })
    {
        SCOPED_TRACE (meter == &main ? "main meter" : "small meter");
        EXPECT_TRUE (meter->advanceFrame()); // never painted yet
        paintOnce (*meter);

        // Silence at -Inf: nothing moves, frame after frame.
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE (meter->advanceFrame());

        // A level lights the bars; they rise over several frames, each drawn.
        source.outL = gainOf (-12.0f);
        source.outR = gainOf (-12.0f);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE (meter->advanceFrame()) << "frame " << i;
            paintOnce (*meter);
        }

        // Held steady, the bars settle on a whole pixel and the frames stop asking. A main
        // meter renews its hold at every frame of a steady level: still the same pixels.
        int changed = 0;
        for (int i = 0; i < 60; ++i)
            if (meter->advanceFrame())
                ++changed, paintOnce (*meter);
        EXPECT_LT (changed, 30);
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE (meter->advanceFrame());

        // A new fill colour is a change too.
        meter->setFillColor (Stylesheet::BLUE_01);
        EXPECT_TRUE (meter->advanceFrame());
        paintOnce (*meter);
        EXPECT_FALSE (meter->advanceFrame());

        // Back to silence: the bars fall, then the peak line goes when its hold ends.
        source.outL = 0.0f;
        source.outR = 0.0f;
        EXPECT_TRUE (meter->advanceFrame());
        for (int i = 0; i < 60; ++i)
            if (meter->advanceFrame())
                paintOnce (*meter);
        EXPECT_FALSE (meter->advanceFrame());
        meter->timerCallback (SmallMeter::leftHoldTimer);
        meter->timerCallback (SmallMeter::rightHoldTimer);
        EXPECT_TRUE (meter->advanceFrame());
        paintOnce (*meter);
        EXPECT_FALSE (meter->advanceFrame());
    }
}

TEST_F (MetersTest, OnScreenTheFrameTimerRunsAndRepaintsOnlyWhatChanged)
{
    guitest::ControlWindow window;
    ASSERT_TRUE (window.isOpen()) << "no display: window tests run under Xvfb";
    Counted<MainMeter> meter (source, MainMeter::Output, masterGainRange());
    EXPECT_FALSE (meter.getFrameTicker().isRunning()); // not on screen yet
    window.add (meter, { 10, 10, 59, 244 });
    ASSERT_TRUE (meter.isShowing());
    EXPECT_TRUE (meter.getFrameTicker().isRunning());
    EXPECT_EQ (meter.getFrameTicker().getPeriodMs(), 16);

    // At silence it draws its first frame and then asks for nothing more, frame after frame. The
    // window's own paints (its expose, however late it comes) are not the meter's asking.
    auto* requests = new guitest::RepaintCounter (meter); // owned by the meter
    meter.setCachedComponentImage (requests);
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return meter.paints > 0; }));
    const auto askedBefore = requests->requests;
    const auto framesBefore = meter.frames;
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return meter.frames >= framesBefore + 20; }));
    EXPECT_EQ (requests->requests, askedBefore);

    // A signal is drawn at once.
    const auto settled = meter.paints;
    source.outL = 1.0f;
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return meter.paints > settled + 2; }));

    // Hidden with its window, it stops, and its holds with it; shown again it runs.
    window.content().setVisible (false);
    EXPECT_FALSE (meter.getFrameTicker().isRunning());
    EXPECT_FALSE (meter.isTimerRunning (SmallMeter::leftHoldTimer));
    EXPECT_EQ (meter.getChannel (0).held, 0.0f);
    window.content().setVisible (true);
    EXPECT_TRUE (meter.getFrameTicker().isRunning());
    window.content().removeChildComponent (&meter);
    EXPECT_FALSE (meter.getFrameTicker().isRunning());
}

// The editor content's stand-in: five panel slots across 982 pixels and the browser switch.
struct FivePanelContent : juce::Component, PresetBrowserHost
{
    FivePanelContent()
    {
        setSize (982, 520);
        for (int slot = 0; slot < 5; ++slot)
        {
            addAndMakeVisible (panels[slot]);
            panels[slot].setBounds (20 + slot * 190, 60, 160, 426);
        }
    }
    bool presetWindowIsVisible() const override { return browserOpen; }

    bool browserOpen = false;
    juce::Component panels[5];
};

TEST_F (MetersTest, DisplaysRightOfTheirFractionFreezeWhileThePresetBrowserIsOpen)
{
    FivePanelContent content;
    juce::Component display;
    const auto coveredSlots = [&] (float fraction)
    {
        juce::String covered;
        for (auto& panel : content.panels)
        {
            panel.addAndMakeVisible (display);
            covered << (isUnderOpenPresetBrowser (display, fraction) ? "x" : "-");
        }
        return covered;
    };

    EXPECT_EQ (coveredSlots (0.35f), "-----");
    content.browserOpen = true;
    EXPECT_EQ (coveredSlots (0.35f), "--xxx"); // the level meters
    EXPECT_EQ (coveredSlots (0.48f), "---xx"); // the correlation display

    // A panel gliding to another slot is judged where it is drawn.
    content.panels[0].addAndMakeVisible (display);
    content.panels[0].setTransform (juce::AffineTransform::translation (600.0f, 0.0f));
    EXPECT_TRUE (isUnderOpenPresetBrowser (display, 0.35f));
    content.panels[0].setTransform ({});

    // The main meters stand in the content itself; a panel outside a content is never covered.
    content.addAndMakeVisible (display);
    display.setBounds (900, 0, 10, 10);
    EXPECT_FALSE (isUnderOpenPresetBrowser (display, 0.35f));
    juce::Component loosePanel;
    loosePanel.addAndMakeVisible (display);
    EXPECT_FALSE (isUnderOpenPresetBrowser (display, 0.0f));

    // A covered meter ignores its timers, the hold timers too; it goes on when the browser closes.
    SmallMeter meter (source);
    meter.setBounds (0, 0, 5, 16);
    content.panels[3].addAndMakeVisible (meter);
    source.outL = 1.0f;
    frames (meter, 1);
    meter.timerCallback (SmallMeter::leftHoldTimer);
    EXPECT_EQ (meter.getChannel (0).held, 1.0f);
    content.browserOpen = false;
    meter.timerCallback (SmallMeter::leftHoldTimer);
    EXPECT_EQ (meter.getChannel (0).held, 0.0f);
}
} // namespace
