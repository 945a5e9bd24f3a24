/*
 * Tests for the multi-band editor, in two layers. The free MultiBandGeometry functions (layout,
 * hit tests, and mapping pointer positions to values) are checked with worked numbers at scale 1
 * and 2, and parameter naming is checked against the effect's real tree. The
 * MultiBandComponentTest fixture then places a real MultiBandComponent in a window at origin (20,
 * 20) and drives it with hover, drag, double-click and updates from other threads. Its helpers
 * take points in editor coordinates and shift them by origin before handing them to the window.
 * The GUI initialiser is declared before parameters and window, so it is built first and torn down
 * last.
 */
#include "GUI/MultiBandComponent/MultiBandComponent.h"

#include "GUI/ControlWindow.h"
#include "GUI/EffectParameters.h"
#include "GUI/GlyphRecorder.h"
#include "GUI/PaintOf.h"
#include "GUI/Stylesheet.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
namespace BandGeometry = MultiBandGeometry;
using juce::Rectangle;

// Compares each of the four edges within 0.01, so expectations written to two decimals (160 / 3 as
// 53.33) still match, and streams the actual rectangle on failure.
void expectRect (Rectangle<float> actual, Rectangle<float> expected)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 0.01f) << actual.toString();
    EXPECT_NEAR (actual.getY(), expected.getY(), 0.01f) << actual.toString();
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 0.01f) << actual.toString();
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 0.01f) << actual.toString();
}

// A State at the panel's 160 x 92 base size times scale, with every band at its maximum by
// default; fields not set here, such as the crossovers, keep State's own defaults, which put lowX
// and highX at the thirds.
BandGeometry::State panelEditor (float scale, std::array<float, 3> bands = { 1.0f, 1.0f, 1.0f })
{
    BandGeometry::State state;
    state.width = 160.0f * scale;
    state.height = 92.0f * scale;
    state.scale = scale;
    state.bandValues = bands;
    return state;
}

TEST (MultiBandGeometryTest, ColumnsTrackAndHandlesOfThePanelsEditor)
{
    const auto state = panelEditor (1.0f);
    const auto l = BandGeometry::layout (state);
    // bandBottom is one pixel above the 92-high edge. trackTop sits 4 below bandTop, half a band
    // handle, and the track runs 41 down to 72.6, where a band at value 0 ends. So bandY =
    // trackTop + (1 - value) * trackLength, for example 31.6 + 0.5 * 41 = 52.1.
    EXPECT_NEAR (l.bandTop, 27.6f, 1e-4f);
    EXPECT_NEAR (l.bandBottom, 91.0f, 1e-4f);
    EXPECT_NEAR (l.trackTop, 31.6f, 1e-4f);
    EXPECT_NEAR (l.trackLength, 41.0f, 1e-4f);
    EXPECT_NEAR (l.lowX, 53.33f, 0.01f);
    EXPECT_NEAR (l.highX, 106.67f, 0.01f);

    // Every band at its maximum: columns from y 31.6 down to 91.
    expectRect (l.bands[0], { 0.0f, 31.6f, 53.33f, 59.4f });
    expectRect (l.bands[1], { 53.33f, 31.6f, 53.33f, 59.4f });
    expectRect (l.bands[2], { 106.67f, 31.6f, 53.33f, 59.4f });
    // Band handles are 32 x 8, centred in their 53.33-wide column ((53.33 - 32) / 2 = 10.67) with
    // their top at bandTop. Crossover handles are 9 x 9, centred on lowX or highX (53.33 - 4.5 =
    // 48.83), and their top sits at the middle of the shorter neighbouring column: (31.6 + 91) / 2
    // = 61.3.
    expectRect (l.handles[BandGeometry::lowBandHandle], { 10.67f, 27.6f, 32.0f, 8.0f });
    expectRect (l.handles[BandGeometry::lowCrossoverHandle], { 48.83f, 61.3f, 9.0f, 9.0f });
    expectRect (l.handles[BandGeometry::midBandHandle], { 64.0f, 27.6f, 32.0f, 8.0f });
    expectRect (l.handles[BandGeometry::highCrossoverHandle], { 102.17f, 61.3f, 9.0f, 9.0f });

    // A band at 0 ends at 72.6; the separator runs from the taller neighbour, the crossover
    // handle sits at the middle of the shorter one.
    const auto low = BandGeometry::layout (panelEditor (1.0f, { 0.0f, 0.5f, 1.0f }));
    EXPECT_NEAR (low.bandY[0], 72.6f, 1e-4f);
    EXPECT_NEAR (low.bandY[1], 52.1f, 1e-4f);
    // The separator is 1 wide, centred on the crossover (53.33 - 0.5 = 52.83), and runs from the
    // taller neighbour's top down to bandBottom: 91 - 52.1 = 38.9. The flag picks the high
    // crossover instead.
    expectRect (BandGeometry::separator (low, 1.0f, false), { 52.83f, 52.1f, 1.0f, 38.9f });
    expectRect (BandGeometry::separator (low, 1.0f, true), { 106.17f, 31.6f, 1.0f, 59.4f });
    EXPECT_NEAR (low.handles[BandGeometry::lowCrossoverHandle].getY(), 91.0f - 18.4f / 2.0f, 1e-4f);
    EXPECT_NEAR (low.handles[BandGeometry::highCrossoverHandle].getY(), 91.0f - 38.9f / 2.0f, 1e-4f);
    // The hovered band's cap: from 4 above its top line to 1 below it, in whole pixels.
    EXPECT_EQ (BandGeometry::capClip (low, 1.0f, 1), (Rectangle<float> (64, 48, 32, 5)));

    // Everything follows the scale.
    const auto big = BandGeometry::layout (panelEditor (2.0f));
    EXPECT_NEAR (big.bandBottom, 182.0f, 1e-4f);
    EXPECT_NEAR (big.trackTop, 63.2f, 1e-4f);
    EXPECT_NEAR (big.trackLength, 82.0f, 1e-4f);
    // At scale 2 every offset and size doubles: 106.67 - 9 = 97.67 and 2 * 61.3 = 122.6.
    expectRect (big.handles[BandGeometry::lowCrossoverHandle], { 97.67f, 122.6f, 18.0f, 18.0f });
    EXPECT_EQ (big.handles[BandGeometry::midBandHandle].getHeight(), 16.0f);
}

TEST (MultiBandGeometryTest, PointerPositionsFindRegionsHandlesAndValues)
{
    const auto state = panelEditor (1.0f);
    const auto l = BandGeometry::layout (state);
    // The crossover handle's left and top edges belong to it, its right and bottom ones do not.
    const auto handle = l.handles[BandGeometry::lowCrossoverHandle];
    struct Case
    {
        juce::Point<float> at;
        BandGeometry::Region region;
    };
    // Handles win over columns, so (53.33, 65) is the crossover rather than either band. Columns
    // split exactly at lowX, so 53 is still the low band and 53.4 the mid band. Band regions start
    // at y 23, above bandTop, so 22.9 is nothing.
    const Case cases[] {
        { handle.getTopLeft(), BandGeometry::lowCrossover }, { { handle.getRight(), 65 }, BandGeometry::midBand },
        { { 52, handle.getBottom() }, BandGeometry::lowBand },
        { { 80, 10 }, BandGeometry::nothing },  { { 80, 22.9f }, BandGeometry::nothing }, { { 80, 60 }, BandGeometry::midBand },
        { { 0, 60 }, BandGeometry::lowBand },   { { 53, 40 }, BandGeometry::lowBand },    { { 53.4f, 40 }, BandGeometry::midBand },
        { { 150, 80 }, BandGeometry::highBand }, { { 53.33f, 65 }, BandGeometry::lowCrossover }, { { 106.67f, 69 }, BandGeometry::highCrossover },
    };
    for (const auto& c : cases)
        EXPECT_EQ (BandGeometry::regionAt (l, state, c.at), c.region) << c.at.toString();

    // (26, 31) lies inside the low band handle, which spans x 10.67 to 42.67 and y 27.6 to 35.6.
    EXPECT_EQ (BandGeometry::handleAt (l, { 26, 31 }), BandGeometry::lowBandHandle);
    EXPECT_EQ (BandGeometry::handleAt (l, { 53, 65 }), BandGeometry::lowCrossoverHandle);
    EXPECT_EQ (BandGeometry::handleAt (l, { 80, 50 }), -1); // the empty part of a band

    // A dragged handle's centre: the track's ends give the value's ends, and beyond them too.
    EXPECT_EQ (BandGeometry::bandValueAt (l, 31.6f), 1.0f);
    EXPECT_EQ (BandGeometry::bandValueAt (l, -500.0f), 1.0f);
    EXPECT_NEAR (BandGeometry::bandValueAt (l, 52.1f), 0.5f, 1e-6f);
    EXPECT_EQ (BandGeometry::bandValueAt (l, 72.6f), 0.0f);
    EXPECT_EQ (BandGeometry::bandValueAt (l, 900.0f), 0.0f);
    // The crossover value is (x - 4.5) / (width - 9), clamped, so a handle centre can only travel
    // between half a handle from each edge: 80 gives 75.5 / 151 = 0.5.
    EXPECT_EQ (BandGeometry::crossoverAt (160.0f, 4.5f), 0.0f);
    EXPECT_NEAR (BandGeometry::crossoverAt (160.0f, 80.0f), 0.5f, 1e-6f);
    EXPECT_EQ (BandGeometry::crossoverAt (160.0f, 155.5f), 1.0f);
    EXPECT_EQ (BandGeometry::crossoverAt (160.0f, -40.0f), 0.0f);
    EXPECT_EQ (BandGeometry::crossoverAt (4.0f, 3.0f), 1.0f); // narrower than a handle: no division by nothing
}

TEST (MultiBandGeometryTest, OverlappingHandlesGoToTheEarlierInPressOrder)
{
    // Squeezed so low that band and crossover handles overlap.
    auto state = panelEditor (1.0f, { 0.0f, 0.0f, 0.0f });
    // A height of 20 and crossovers 0.06 apart push the handles into one another.
    state.height = 20.0f;
    state.lowCrossover = 0.1f;
    state.highCrossover = 0.16f;
    const auto l = BandGeometry::layout (state);
    int overlaps = 0;
    for (int first = 0; first < BandGeometry::numHandles; ++first)
        for (int second = first + 1; second < BandGeometry::numHandles; ++second)
        {
            // Rounding to whole pixels drops slivers thinner than half a pixel, and the test
            // probes the intersection's top-left pixel. Requiring that pixel to resolve to the
            // lower index means handle index order is the press priority.
            const auto both = l.handles[(size_t) first].getIntersection (l.handles[(size_t) second]).toNearestInt();
            if (both.isEmpty())
                continue;
            ++overlaps;
            EXPECT_EQ (BandGeometry::handleAt (l, both.getTopLeft()), first) << first << " over " << second;
        }
    // At least three overlapping pairs must exist, so the loop cannot pass vacuously.
    EXPECT_GE (overlaps, 3);
}

TEST (MultiBandGeometryTest, EveryModuleNamesItsOwnParameters)
{
    juce::ScopedJuceInitialiser_GUI gui;
    guitest::EffectParameters parameters;
    using Values = MultiBandComponent::BandValues;

    // The first argument indexes the modules in the order makeEditor lists them (format 0, dirt 1,
    // ir, width, space). Each call yields five identifiers: two for the crossovers, then low, mid
    // and high band values.
    const auto dirt = MultiBandComponent::parameterIds (1, Values::intensities);
    EXPECT_EQ (juce::StringArray (dirt.data(), 5).joinIntoString (" "),
               "dirt dirt_hifreq dirt_band_intensity_lo dirt_band_intensity_mid dirt_band_intensity_hi");
    const auto format = MultiBandComponent::parameterIds (0, Values::makeupGains);
    EXPECT_EQ (juce::StringArray (format.data(), 5).joinIntoString (" "),
               "format_lofreq format_hifreq format_makeup_lo format_makeup_mid format_makeup_hi");

    // Every module and both value kinds must name parameters that exist in the tree; getParameter
    // returning null marks an unknown identifier.
    for (int type = 0; type < 5; ++type)
        for (auto values : { Values::intensities, Values::makeupGains })
            for (const auto& id : MultiBandComponent::parameterIds (type, values))
                EXPECT_NE (parameters.tree().getParameter (id), nullptr) << id;
}

// An editor of the effect's real parameter tree in a window, at the panels' size at scale 1.
class MultiBandComponentTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (window.isOpen()) << "no display: window tests run under Xvfb"; }

    // Turns a module name into the index parameterIds expects and hands the five parameter records
    // to the constructor in identifier order. The editor is added at origin with the panel's 160 x
    // 92 size, and setScaleFactor is called after placement so the layout is computed at that
    // size. Its background, PURPLE_02, is the accent colour the hover test looks for.
    std::unique_ptr<MultiBandComponent> makeEditor (const juce::String& module, MultiBandComponent::BandValues values)
    {
        static const juce::StringArray modules { "format", "dirt", "ir", "width", "space" };
        const auto ids = MultiBandComponent::parameterIds (modules.indexOf (module), values);
        auto editor = std::make_unique<MultiBandComponent> (manager(), parameters.record (ids[0]), parameters.record (ids[1]),
                                                            parameters.record (ids[2]), parameters.record (ids[3]),
                                                            parameters.record (ids[4]));
        editor->setBgColor (Stylesheet::PURPLE_02);
        window.add (*editor, { origin.x, origin.y, 160, 92 });
        editor->setScaleFactor (1.0f);
        return editor;
    }

    ParameterManager& manager() { return parameters.processor.manager; }
    float value (const juce::String& id) { return manager().getValue (id); }
    void set (const juce::String& id, float plain) { manager().setValue (id, plain, true); }

    // Window positions of points given in the editor.
    void move (juce::Point<float> p) { window.move (p + origin.toFloat()); }
    // The intermediate drag at the midpoint gives the component at least one movement before the
    // final position, as a real drag would.
    void dragFromTo (juce::Point<float> from, juce::Point<float> to)
    {
        window.press (from + origin.toFloat());
        window.drag ((from + to) / 2.0f + origin.toFloat());
        window.drag (to + origin.toFloat());
        window.release (to + origin.toFloat());
    }
    void doubleClick (juce::Point<float> p) { window.doubleClick (p + origin.toFloat()); }

    juce::ScopedJuceInitialiser_GUI gui;
    guitest::EffectParameters parameters;
    guitest::ControlWindow window;
    const juce::Point<int> origin { 20, 20 };
};

TEST_F (MultiBandComponentTest, HoveringAMiddleBandLightsBothCrossoversItsCapAndItsValue)
{
    auto editor = makeEditor ("format", MultiBandComponent::BandValues::intensities);
    editor->setStrengthHelpText ("Adjusts the % of Crush for this frequency band");
    EXPECT_EQ (editor->getHelpText(), "");
    // Painted before any hover, as the reference that the lit pixels must differ from.
    const auto quiet = guitest::paintOf (*editor);

    move ({ 80, 60 });
    EXPECT_EQ (editor->getHoverRegion(), BandGeometry::midBand);
    EXPECT_EQ (editor->getHelpText(), "Adjusts the % of Crush for this frequency band");
    const auto lit = guitest::paintOf (*editor);
    const auto accent = Stylesheet::PURPLE_02;
    // (55, 65) and (108, 65) lie on the two crossover handles and (80, 29) on the mid band's cap;
    // all three light only while the mid band is hovered.
    for (auto p : { juce::Point<int> (55, 65), juce::Point<int> (108, 65), juce::Point<int> (80, 29) })
    {
        EXPECT_EQ (lit.getPixelAt (p.x, p.y), accent) << p.toString();
        EXPECT_NE (quiet.getPixelAt (p.x, p.y), accent) << p.toString();
    }
    EXPECT_NE (lit.getPixelAt (26, 29), accent); // no cap on the other bands

    // The mid band's value, at the bottom of the mid column, 11 points high.
    const auto written = guitest::recordText (*editor);
    EXPECT_EQ (written.text(), "100%");
    ASSERT_FALSE (written.glyphs.empty());
    EXPECT_NEAR (written.glyphs.front().font.getHeightInPoints(), 11.0f, 0.01f);
    for (const auto& glyph : written.glyphs)
    {
        EXPECT_GT (glyph.origin.x, 53.33f);
        EXPECT_LT (glyph.origin.x, 106.67f);
        EXPECT_GT (glyph.origin.y, 75.0f);
        EXPECT_LE (glyph.origin.y, 91.0f);
    }

    // Over a crossover its frequency and the crossover help; above 23 pixels nothing.
    move ({ 53.33f, 65.0f });
    EXPECT_EQ (editor->getHoverRegion(), BandGeometry::lowCrossover);
    EXPECT_EQ (editor->getHelpText(), Stylesheet::MULTI_FRQ_STR);
    // 200 Hz is where the format module's low crossover starts; the same value is its double-click
    // default below.
    EXPECT_EQ (guitest::recordText (*editor).text(), "200hz");
    move ({ 80, 10 });
    EXPECT_EQ (editor->getHoverRegion(), BandGeometry::nothing);
    EXPECT_EQ (editor->getHelpText(), "");
    EXPECT_TRUE (guitest::recordText (*editor).glyphs.empty());

    // The gain editor keeps its own band help until its panel sets one.
    auto gains = makeEditor ("format", MultiBandComponent::BandValues::makeupGains);
    move ({ 80, 60 });
    EXPECT_EQ (gains->getHelpText(), Stylesheet::MULTI_GAIN_STR);
    window.moveAway();
    EXPECT_EQ (gains->getHoverRegion(), BandGeometry::nothing);
}

// Counts the change gestures a host would see.
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    // The conditional yields a reference to either counter, so each callback increments exactly
    // one of them.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }
    int begun = 0, ended = 0;
};

TEST_F (MultiBandComponentTest, BandHandlesDragToTheEndsOfTheirRangeInOneGesture)
{
    struct Case
    {
        MultiBandComponent::BandValues values;
        const char* id;
        float top, bottom;
    };
    // The same mid column carries 0 .. 100 intensity or -24 .. 24 dB makeup gain, depending on
    // which values the editor shows.
    for (const auto& c : { Case { MultiBandComponent::BandValues::intensities, "dirt_band_intensity_mid", 100.0f, 0.0f },
                           Case { MultiBandComponent::BandValues::makeupGains, "dirt_makeup_mid", 24.0f, -24.0f } })
    {
        SCOPED_TRACE (c.id);
        auto editor = makeEditor ("dirt", c.values);
        GestureCount gestures;
        manager().getParam (c.id)->addListener (&gestures);

        // A lambda, because each drag moves the handle and its centre has to be read afresh.
        const auto handle = [&] { return editor->getLayout().handles[BandGeometry::midBandHandle].getCentre(); };
        // Targets far outside the editor check that the value clamps at the ends of the range.
        dragFromTo (handle(), { 80, -300 });
        EXPECT_FLOAT_EQ (value (c.id), c.top);
        dragFromTo (handle(), { 80, 400 });
        EXPECT_FLOAT_EQ (value (c.id), c.bottom);
        EXPECT_EQ (editor->getState().bandValues[1], 0.0f); // the column follows

        // Grabbed off centre, the handle keeps where it was held: halfway down the track.
        dragFromTo (handle() + juce::Point<float> (5, 2), { 85, 31.6f + 20.5f + 2.0f });
        EXPECT_NEAR (editor->getState().bandValues[1], 0.5f, 0.01f);
        EXPECT_EQ (gestures.begun, 3);
        EXPECT_EQ (gestures.ended, 3);
        EXPECT_EQ (editor->getDraggedHandle(), -1);

        // The empty part of a band is no handle.
        const auto before = value (c.id);
        // (80, 88) is inside the mid column but below its handle, so no gesture starts and the
        // value stays put.
        dragFromTo ({ 80, 88 }, { 80, -300 });
        EXPECT_EQ (value (c.id), before);
        EXPECT_EQ (gestures.begun, 3);
        manager().getParam (c.id)->removeListener (&gestures);
    }
}

TEST_F (MultiBandComponentTest, CrossoversFollowThePointerOnTheLogRangeAndStopWhereTheParametersSnap)
{
    auto editor = makeEditor ("space", MultiBandComponent::BandValues::intensities);
    const auto lowHandle = [&] { return editor->getLayout().handles[BandGeometry::lowCrossoverHandle].getCentre(); };
    const auto highHandle = [&] { return editor->getLayout().handles[BandGeometry::highCrossoverHandle].getCentre(); };

    // Sideways on 20 Hz .. 20 kHz: a centre at x 60 is (60 - 4.5) / 151 of the way.
    dragFromTo (lowHandle(), { 60, 70 });
    // Frequencies map logarithmically, f = 20 * 1000^value, with value = (x - 4.5) / 151. The
    // space module's high crossover starts at 2000 Hz.
    EXPECT_NEAR (value ("space_lofreq"), 20.0f * std::pow (1000.0f, 55.5f / 151.0f), 0.5f);
    EXPECT_NEAR (value ("space_hifreq"), 2000.0f, 0.01f);

    // Toward the high crossover it stops 3.5 times below it; the handle shows the snapped value.
    dragFromTo (lowHandle(), { 150, 70 });
    // The low crossover may rise only to high / 3.5, here about 571.4 Hz. lowX follows the snapped
    // value as 160 * log(f / 20) / log(1000), not the pointer.
    EXPECT_NEAR (value ("space_lofreq"), 2000.0f / 3.5f, 0.1f);
    EXPECT_NEAR (editor->getLayout().lowX, 160.0f * std::log (2000.0f / 3.5f / 20.0f) / std::log (1000.0f), 0.05f);

    // At the left end 70 Hz; the high crossover stops at 20000 / 3.5 on the right and 3.5 times the
    // low one on the left.
    dragFromTo (lowHandle(), { -100, 70 });
    EXPECT_NEAR (value ("space_lofreq"), 70.0f, 0.01f);
    dragFromTo (highHandle(), { 400, 70 });
    EXPECT_NEAR (value ("space_hifreq"), 20000.0f / 3.5f, 0.5f);
    dragFromTo (highHandle(), { -100, 70 });
    // The low crossover's minimum is 70 Hz, so the high one stops at 3.5 * 70 = 245 Hz.
    EXPECT_NEAR (value ("space_hifreq"), 245.0f, 0.05f);
    EXPECT_GE (value ("space_hifreq") / value ("space_lofreq"), 3.5f - 1e-4f);
}

TEST_F (MultiBandComponentTest, DoubleClickSetsAHandleBackToItsDefault)
{
    auto gains = makeEditor ("format", MultiBandComponent::BandValues::makeupGains);
    set ("format_makeup_mid", -12.0f);
    set ("format_lofreq", 90.0f);
    set ("format_hifreq", 8000.0f);
    GestureCount gestures;
    manager().getParam ("format_lofreq")->addListener (&gestures);

    // Defaults exercised here: 0 dB makeup, 200 Hz low crossover, 2000 Hz high crossover and 100%
    // intensity. A reset must close every gesture it opens.
    doubleClick (gains->getLayout().handles[BandGeometry::midBandHandle].getCentre());
    EXPECT_EQ (value ("format_makeup_mid"), 0.0f);
    doubleClick (gains->getLayout().handles[BandGeometry::lowCrossoverHandle].getCentre());
    EXPECT_NEAR (value ("format_lofreq"), 200.0f, 0.01f);
    EXPECT_EQ (gestures.begun, gestures.ended);
    doubleClick (gains->getLayout().handles[BandGeometry::highCrossoverHandle].getCentre());
    EXPECT_NEAR (value ("format_hifreq"), 2000.0f, 0.1f);
    EXPECT_EQ (gains->getDraggedHandle(), -1);
    manager().getParam ("format_lofreq")->removeListener (&gestures);

    auto intensities = makeEditor ("format", MultiBandComponent::BandValues::intensities);
    set ("format_band_intensity_hi", 30.0f);
    doubleClick (intensities->getLayout().handles[BandGeometry::highBandHandle].getCentre());
    EXPECT_EQ (value ("format_band_intensity_hi"), 100.0f);

    // Switched off with its panel, the editor ignores the pointer.
    intensities->setEnabled (false);
    set ("format_band_intensity_hi", 30.0f);
    doubleClick (intensities->getLayout().handles[BandGeometry::highBandHandle].getCentre());
    dragFromTo (intensities->getLayout().handles[BandGeometry::highBandHandle].getCentre(), { 133, -300 });
    move ({ 80, 60 });
    EXPECT_EQ (value ("format_band_intensity_hi"), 30.0f);
    EXPECT_EQ (intensities->getHoverRegion(), BandGeometry::nothing);
}

TEST_F (MultiBandComponentTest, ChangesFromOtherThreadsArriveOnTheMessageThreadAndNotAfterClosing)
{
    auto editor = makeEditor ("width", MultiBandComponent::BandValues::makeupGains);
    // A 0 dB makeup gain on the -24 .. 24 range is the column value 0.5.
    ASSERT_EQ (editor->getState().bandValues[0], 0.5f);

    // Automation on another thread: the column moves once the message thread has run.
    std::thread automation ([this] { set ("width_makeup_lo", 24.0f); });
    automation.join();
    // Right after the other thread returns, the column has not moved; waitUntil runs the message
    // loop until the queued update arrives.
    EXPECT_EQ (editor->getState().bandValues[0], 0.5f);
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return editor->getState().bandValues[0] == 1.0f; }));

    // A change on this thread shows at once; an unknown identifier changes nothing.
    set ("width_hifreq", 4000.0f);
    // The state holds the normalised crossover, log(4000 / 20) / log(1000), and updates
    // synchronously when the change comes from the message thread.
    EXPECT_NEAR (editor->getState().highCrossover, std::log (200.0f) / std::log (1000.0f), 1e-4f);
    // Called directly with an identifier the editor does not own; the band values must stay as
    // they were.
    editor->parameterChanged ("width_mix", 0.0f);
    EXPECT_EQ (editor->getState().bandValues[0], 1.0f);

    // A change that arrives as the editor closes is dropped.
    std::thread late ([this] { set ("width_makeup_lo", -24.0f); });
    late.join();
    // The editor is destroyed while the update from the late thread is still queued. Draining the
    // loop afterwards must not reach it, yet the parameter keeps the new value.
    editor.reset();
    testsupport::drainMessageLoop();
    EXPECT_EQ (value ("width_makeup_lo"), -24.0f);
}
} // namespace
