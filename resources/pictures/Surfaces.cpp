#include "Look.h"
#include "Painters.h"

#include <cmath>
#include <vector>

namespace pictures
{
namespace
{
using juce::Colour;
using juce::Path;
using juce::Point;
using juce::Rectangle;

void line (juce::Graphics& g, Point<float> from, Point<float> to, float thickness, Colour colour)
{
    g.setColour (colour);
    g.drawLine ({ from, to }, thickness);
}

// --- Panel geometry, in the units of the 160 x 426 panel ------------------------------------

constexpr float panelCorner = 7.0f;

// A knob's body covers 0.45 of its square picture, and the sliders draw the pictures into
// squares of 40 (large), 28.09 (the advanced page's pairs) and 21 (the small row) units.
constexpr float largeKnob = 18.0f;
constexpr float middleKnob = 12.64f;
constexpr float smallKnob = 9.45f;

struct Disc
{
    Point<float> centre;
    float radius;
};

const std::vector<Disc> mainPageKnobs { { { 80.0f, 158.0f }, largeKnob }, { { 80.0f, 243.0f }, largeKnob }, { { 80.0f, 341.0f }, largeKnob } };
const std::vector<Disc> smallRow { { { 30.5f, 356.5f }, smallKnob }, { { 80.0f, 356.5f }, smallKnob }, { { 129.5f, 356.5f }, smallKnob } };
const std::vector<Disc> middlePair { { { 80.0f, 221.0f }, middleKnob }, { { 80.0f, 288.0f }, middleKnob } };
const std::vector<Disc> twoColumns { { { 46.0f, 221.0f }, middleKnob }, { { 115.0f, 221.0f }, middleKnob },
                                     { { 46.0f, 288.0f }, middleKnob }, { { 115.0f, 288.0f }, middleKnob } };
const Disc blendKnob { { 80.5f, 266.5f }, smallKnob };

// The microphone sliders' tracks run at x 32 and 132 from y 220 to 307.
const std::vector<Rectangle<float>> micGrooves { { 29.5f, 216.5f, 5.0f, 94.0f }, { 129.5f, 216.5f, 5.0f, 94.0f } };

// The soft shadow of a panel resting on the editor; the master controls' card casts the same.
constexpr float panelShadowSpread = 6.0f;
const Point<float> panelShadowOffset { 0.0f, 5.0f };

void knobShadow (Canvas& c, const Disc& knob, float editorX)
{
    // Taller knobs cast longer shadows; the sideways part follows the knob's place in the editor.
    const auto size = knob.radius / largeKnob;
    const auto shift = shadowShiftAt (editorX) * (0.5f + 0.5f * size);
    c.dropShadow (circle (knob.centre, knob.radius), look::restingShadow, 0.9f + 2.1f * size, { shift, 0.7f + 1.5f * size });
}

void panelFace (Canvas& c, bool advanced)
{
    auto& g = c.g();
    const auto face = roundedRect (c.bounds(), panelCorner);
    g.setColour (look::panelFace);
    g.fillPath (face);

    // The header (title, power, output, meter) and the footer (page switch, reset) are set off
    // by rules; the advanced page also parts its knobs from the row of small copies.
    line (g, { 10.0f, 30.0f }, { 150.0f, 30.0f }, 0.6f, look::divider);
    line (g, { 10.0f, 397.5f }, { 150.0f, 397.5f }, 0.6f, look::divider);
    if (advanced)
        line (g, { 10.0f, 336.5f }, { 150.0f, 336.5f }, 0.6f, look::divider);

    g.setColour (look::hairline);
    g.strokePath (roundedRect (c.bounds().reduced (0.3f), panelCorner - 0.3f), juce::PathStrokeType (0.6f));
}

const std::vector<Disc>& knobsOf (PanelPage page)
{
    static const std::vector<Disc> none;
    static const auto twoKnobs = [] { auto all = middlePair; all.insert (all.end(), smallRow.begin(), smallRow.end()); return all; }();
    static const auto fourKnobs = [] { auto all = twoColumns; all.insert (all.end(), smallRow.begin(), smallRow.end()); return all; }();
    static const auto micPage = [] { auto all = smallRow; all.push_back (blendKnob); return all; }();

    switch (page)
    {
        case PanelPage::main: return mainPageKnobs;
        case PanelPage::advancedTwoKnobs: return twoKnobs;
        case PanelPage::advancedFourKnobs: return fourKnobs;
        case PanelPage::advancedMic: return micPage;
        case PanelPage::advanced: break;
    }
    return none;
}
} // namespace

// --- Editor -------------------------------------------------------------------------------

void editorBackground (Canvas& c)
{
    auto& g = c.g();
    g.setGradientFill (juce::ColourGradient (look::editorTop, 0.0f, 0.0f, look::editorBottom, 0.0f, c.height(), false));
    g.fillRect (c.bounds());

    // The five slots the panels stand in, shallow trays that show while a panel is dragged.
    for (int position = 0; position < 5; ++position)
    {
        const auto tray = roundedRect ({ slotLeft (position), 57.0f, slotWidth, slotHeight }, panelCorner);
        g.setColour (look::slotTray);
        g.fillPath (tray);
        c.innerShadow (tray, look::recessShade, 2.2f, { 0.0f, 1.4f });
    }

    // The master column: a card like the panels, as high as they are, holding the faders, the
    // link, the cut, the mix and, under a rule, the three buttons.
    const Rectangle<float> column (838.0f, 57.0f, 138.0f, slotHeight);
    const auto card = roundedRect (column, panelCorner);
    c.dropShadow (card, look::floatingShadow, panelShadowSpread, panelShadowOffset);
    g.setColour (look::panelFace);
    g.fillPath (card);
    g.setColour (look::hairline);
    g.strokePath (roundedRect (column.reduced (0.3f), panelCorner - 0.3f), juce::PathStrokeType (0.6f));

    // The master mix knob rests on the card; the faders' rails are the meters behind them.
    const Disc masterMix { { 906.0f, 397.0f }, largeKnob };
    knobShadow (c, masterMix, masterMix.centre.x);
    line (g, { 848.0f, 446.0f }, { 966.0f, 446.0f }, 0.6f, look::divider);
}

void panelDropShadow (Canvas& c)
{
    const auto panel = roundedRect ({ 20.0f, 5.0f, slotWidth, slotHeight }, panelCorner);
    c.dropShadow (panel, look::floatingShadow, panelShadowSpread, panelShadowOffset);
}

void powerLampShadow (Canvas& c)
{
    // The lamp (12 units wide) sits at (4, 6.5) of this picture's 20 x 26 area.
    c.dropShadow (circle ({ 10.0f, 12.5f }, 6.0f), look::restingShadow.withMultipliedAlpha (1.2f), 1.2f, { 0.0f, 1.0f });
}

void outputKnobShadow (Canvas& c)
{
    // The output knob (15 units wide) sits at (8, 6) of this picture's 31 x 31 area.
    c.dropShadow (circle ({ 15.5f, 13.5f }, 7.5f), look::restingShadow, 1.6f, { 0.0f, 1.3f });
}

// --- Panels -------------------------------------------------------------------------------

void panelBackground (Canvas& c, PanelPage page)
{
    panelFace (c, page != PanelPage::main);

    if (page == PanelPage::advancedMic)
    {
        // The channels the microphone handles slide in.
        for (const auto& groove : micGrooves)
        {
            const auto channel = roundedRect (groove, groove.getWidth() * 0.5f);
            c.g().setColour (look::wellFace);
            c.g().fillPath (channel);
            c.innerShadow (channel, look::recessShade, 0.8f, { 0.0f, 0.7f });
        }
    }
}

void panelFrame (Canvas& c, PanelPage page, int rackPosition)
{
    panelBackground (c, page);
    for (const auto& knob : knobsOf (page))
        knobShadow (c, knob, rackPosition < 0 ? 491.0f : slotLeft (rackPosition) + knob.centre.x);
}

void spectrumWell (Canvas& c)
{
    auto& g = c.g();
    const auto w = c.width();
    const auto h = c.height();
    g.setColour (look::wellFace);
    g.fillRect (c.bounds());

    // Decades and their halves on the display's 20 Hz to 20 kHz axis, levels every 20 dB on its
    // 0 to -80 dB axis (which ends two units below the bottom edge).
    const auto xOf = [w] (float hz) { return w * std::log2 (hz / 20.0f) / 9.965784f; };
    for (auto hz : { 50.0f, 200.0f, 500.0f, 2000.0f, 5000.0f })
        line (g, { xOf (hz), 0.0f }, { xOf (hz), h }, 0.5f, Colour (0xffe6e6e6));
    for (auto hz : { 100.0f, 1000.0f, 10000.0f })
        line (g, { xOf (hz), 0.0f }, { xOf (hz), h }, 0.6f, Colour (0xffdfdfdf));
    for (auto db : { -20.0f, -40.0f, -60.0f })
    {
        const auto y = (h + 2.0f) * (1.0f - (db + 80.0f) / 80.0f);
        line (g, { 0.0f, y }, { w, y }, 0.5f, Colour (0xffe4e4e4));
    }

    // Sunk into the panel: shade under the upper edge, light on the lower one, and the panel's
    // own outline carried along both sides.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.09f), 0.0f, 0.0f,
                                             juce::Colours::transparentBlack, 0.0f, 5.0f, false));
    g.fillRect (0.0f, 0.0f, w, 5.0f);
    line (g, { 0.0f, 0.25f }, { w, 0.25f }, 0.5f, juce::Colours::black.withAlpha (0.07f));
    line (g, { 0.0f, h - 0.3f }, { w, h - 0.3f }, 0.6f, juce::Colours::white);
    g.setColour (look::hairline);
    g.fillRect (0.0f, 0.0f, 0.6f, h);
    g.fillRect (w - 0.6f, 0.0f, 0.6f, h);
}

void correlationScale (Canvas& c)
{
    // Opaque: the display paints it as its bottom layer, in the panel's face colour. The dot
    // (8 units high, top at 0) runs along the track between x 4 and 84.
    auto& g = c.g();
    g.fillAll (look::panelFace);
    line (g, { 4.0f, 4.0f }, { 84.0f, 4.0f }, 1.0f, look::track);
    for (auto x : { 24.0f, 64.0f })
        line (g, { x, 2.2f }, { x, 5.8f }, 0.6f, look::track);
}

void modeListCard (Canvas& c)
{
    // The card is the list's row area (21, 17, 144, 94); the margins around it hold its shadow,
    // where clicks fall through to what lies beneath.
    auto& g = c.g();
    const Rectangle<float> area (21.0f, 17.0f, 144.0f, 94.0f);
    const auto card = roundedRect (area, 6.0f);
    c.dropShadow (card, look::floatingShadow.withMultipliedAlpha (1.2f), 4.5f, { 0.0f, 3.0f });
    g.setColour (look::cardFace);
    g.fillPath (card);
    g.setColour (look::hairline);
    g.strokePath (roundedRect (area.reduced (0.3f), 5.7f), juce::PathStrokeType (0.6f));
}

void presetBox (Canvas& c)
{
    // Stretched over the 273 x 25 preset bar: arrows at 14 and 32, star at 55, name from 76,
    // search sign at 249.
    auto& g = c.g();
    const auto box = roundedRect (c.bounds().reduced (0.3f), 6.0f);
    g.setColour (look::cardFace);
    g.fillPath (box);
    g.setColour (look::hairline.withMultipliedAlpha (1.2f));
    g.strokePath (box, juce::PathStrokeType (0.6f));
    line (g, { 44.0f, 6.0f }, { 44.0f, 19.0f }, 0.6f, look::divider);
}

// --- Wordmarks ----------------------------------------------------------------------------

void productWordmark (Canvas& c)
{
    // Drawn into the editor's top-left 273 x 60 at a little over half size; the words start
    // where the first slot starts and stay clear of the panels below.
    auto& g = c.g();
    const auto height = 27.0f;
    const auto baseFont = font (height);
    const juce::String first ("Hovrin"), second ("Tarmel");
    const auto firstWidth = baseFont.getStringWidthFloat (first + " ");
    const Rectangle<float> line1 (10.5f, 12.0f, c.width() - 12.0f, height + 4.0f);

    text (g, first, line1, height, Stylesheet::HEADLINE_LABEL, juce::Justification::centredLeft);
    text (g, second, line1.withTrimmedLeft (firstWidth), height, Stylesheet::MAIN_SLIDER_THUMB, juce::Justification::centredLeft);

    // The five modules' colours as a rule under the name.
    const auto ruleWidth = firstWidth + baseFont.getStringWidthFloat (second);
    const auto step = ruleWidth / 5.0f;
    for (int module = 0; module < 5; ++module)
    {
        g.setColour (look::accent (module).first);
        g.fillRoundedRectangle ({ line1.getX() + 1.0f + step * (float) module, line1.getBottom() + 3.0f, step - 2.0f, 1.8f }, 0.9f);
    }
}

void makerWordmark (Canvas& c)
{
    auto& g = c.g();
    g.setColour (Stylesheet::LABEL_COLOR);
    g.setFont (font (12.5f).withExtraKerningFactor (0.06f));
    g.drawFittedText ("Vorlix Audio", c.bounds().toNearestInt(), juce::Justification::centred, 1, 1.0f);
}

juce::String resizeGripSvg()
{
    // The resize corner draws it fitted into half its 24-unit square, so three short diagonals.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
           "<g fill=\"none\" stroke=\"#9a9a9a\" stroke-width=\"1.1\" stroke-linecap=\"round\">"
           "<path d=\"M9.2 1.2 L1.2 9.2\"/><path d=\"M9.2 4.6 L4.6 9.2\"/><path d=\"M9.2 8 L8 9.2\"/>"
           "</g></svg>\n";
}
} // namespace pictures
