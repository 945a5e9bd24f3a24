/*
 * Draws every DruboModuleSlider mode from embedded pictures and SliderGeometry calculations. The
 * framework asks getSliderLayout for the slider and label boxes, then calls drawRotarySlider or
 * drawLinearSlider. Each casts the slider to DruboModuleSlider to read its mode and scaleFactor,
 * and draws nothing for any other slider. Rotary modes combine a knob picture, a pointer picture
 * turned to the value's angle and, for the large knobs, a faint track arc under a coloured value
 * arc. Linear styles draw the range bar's fill, or a fader's track followed by its thumb. The two
 * arc paths are members that each paint clears and refills.
 */
#include "GUI/DruboModuleComponent/DruboModuleSlider.h"

#include "GUI/EmbeddedPictures.h"
#include "GUI/Stylesheet.h"

namespace
{
using Lnf = DruboModuleSlider::DruboSliderLnf;
namespace Geometry = SliderGeometry;

// Black at alpha 0x1a (26 of 255, about 10 %), a faint track under the value arc.
const juce::Colour arcTrackColour { 0x1a000000 };

void drawKnobPointer (juce::Graphics& g, const juce::Image& pointer, float scaleOfPicture, juce::Point<float> centre, float angle)
{
    // A missing picture or a fully clipped context skips the transform work.
    if (! pointer.isValid() || g.isClipEmpty())
        return;

    g.drawImageTransformed (pointer,
                            Geometry::pointerTransform ({ pointer.getWidth(), pointer.getHeight() }, scaleOfPicture, centre, angle));
}

bool isWhiteKnob (int mode)
{
    // These modes use the white knob and pointer pictures; every other mode, the mix ones
    // included, uses the mix pictures.
    return mode == Geometry::mainKnob || mode == Geometry::mainCentredKnob || mode == Geometry::wideKnob
        || mode == Geometry::wideCentredKnob || mode == Geometry::smallKnob;
}

juce::Rectangle<float> floatBox (int x, int y, int width, int height)
{
    // Picture placement and arcs then work in fractional coordinates.
    return juce::Rectangle<int> (x, y, width, height).toFloat();
}
} // namespace

// Each slider owns its look-and-feel, so these pictures are loaded once per slider.
Lnf::DruboSliderLnf()
    : mixKnob (EmbeddedPictures::image ("Mix_Knob_png")),
      mixKnobIndicator (EmbeddedPictures::image ("Mix_Knob_Indicator_png")),
      whiteKnob (EmbeddedPictures::image ("White_Knob_png")),
      whiteKnobIndicator (EmbeddedPictures::image ("White_Knob_Indicator_png")),
      twoWayBackground (EmbeddedPictures::image ("Slider_TwoWay_BG_png")),
      outKnobIndicator (EmbeddedPictures::image ("Out_Knob_Indicator_png")),
      micHandleHover (EmbeddedPictures::image ("Mic_Handle_Hover_png")),
      micHandleNormal (EmbeddedPictures::image ("Mic_Handle_Normal_png")),
      micSliderTrack (EmbeddedPictures::image ("Mic_Slider_Track_png"))
{
}

juce::Slider::SliderLayout Lnf::getSliderLayout (juce::Slider& slider)
{
    auto* drubo = dynamic_cast<DruboModuleSlider*> (&slider);
    if (drubo == nullptr)
    {
        jassertfalse; // this look is made for DruboModuleSlider only
        return {};
    }

    // The same layout the slider's paint uses for its label areas, so the control and the text
    // line up.
    const auto layout = Geometry::layoutFor (drubo->mode, slider.getWidth(), slider.getHeight(), drubo->scaleFactor);
    return { layout.slider, layout.textBox };
}

int Lnf::getSliderThumbRadius (juce::Slider& slider)
{
    // Vertical bars report a 3 px thumb radius to the framework; every other style reports 0.
    return slider.getSliderStyle() == juce::Slider::LinearBarVertical ? 3 : 0;
}

void Lnf::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle,
                            float endAngle, juce::Slider& slider)
{
    auto* drubo = dynamic_cast<DruboModuleSlider*> (&slider);
    if (drubo == nullptr)
    {
        jassertfalse; // this look is made for DruboModuleSlider only
        return;
    }

    const auto mode = drubo->mode;
    const auto s = drubo->scaleFactor;
    const auto bounds = floatBox (x, y, width, height);
    // Example: at sliderPos 0.5, with the constructor's sweep from 1.25π to 2.75π, the angle is
    // 2π, so the pointer points straight up.
    const auto angle = startAngle + sliderPos * (endAngle - startAngle);
    const auto& knob = isWhiteKnob (mode) ? whiteKnob : mixKnob;
    const auto& pointer = isWhiteKnob (mode) ? whiteKnobIndicator : mixKnobIndicator;
    const auto area = Geometry::knobArea (bounds);

    switch (mode)
    {
        case Geometry::mainKnob:
        case Geometry::mainCentredKnob:
        case Geometry::wideKnob:
        case Geometry::wideCentredKnob:
        case Geometry::mixKnob:
            g.drawImage (knob, area, juce::RectanglePlacement::centred);
            // The pointer is scaled against an 80 px knob: a 40 px high area gives a scale of 0.5.
            drawKnobPointer (g, pointer, area.getHeight() / 80.0f, area.getCentre(), angle);
            drawArcs (g, *drubo, bounds, area.getCentre(), sliderPos, startAngle, endAngle);
            break;

        case Geometry::smallKnob:
        case Geometry::smallMixKnob:
            // Small knobs stretch the picture over the whole bounds and draw no arcs.
            g.drawImage (knob, bounds, juce::RectanglePlacement::fillDestination);
            // Again a scale relative to 80 px: a 40 px high knob gives 0.5.
            drawKnobPointer (g, pointer, bounds.getHeight() / 2.0f / 40.0f, bounds.getCentre(), angle);
            break;

        case Geometry::outputKnob:
        {
            // The output knob takes its box from the layout rather than from the x, y, width and
            // height passed in.
            const auto knobBounds = getSliderLayout (slider).sliderBounds.toFloat();
            g.setColour (Stylesheet::OUT_KNOB_FILL);
            g.fillEllipse (0.0f, 0.0f, knobBounds.getWidth(), knobBounds.getHeight());
            g.setColour (Stylesheet::OUT_KNOB_BORDER);
            // The border is inset by half its width s, so the s-wide line stays inside the box: at
            // s = 2 the circle shrinks by 1 px on each side.
            g.drawEllipse (knobBounds.getX() + s / 2.0f, knobBounds.getY() + s / 2.0f, knobBounds.getWidth() - s,
                           knobBounds.getHeight() - s, s);
            drawKnobPointer (g, outKnobIndicator, s / 2.0f, knobBounds.getCentre(), angle);
            break;
        }

        default:
            // Other modes get only the arcs, with no knob picture.
            drawArcs (g, *drubo, bounds, area.getCentre(), sliderPos, startAngle, endAngle);
            break;
    }
}

void Lnf::drawArcs (juce::Graphics& g, const DruboModuleSlider& slider, juce::Rectangle<float> bounds,
                    juce::Point<float> centre, float sliderPos, float startAngle, float endAngle)
{
    // The arcs lie on a circle as wide as the bounds; empty bounds draw nothing.
    const auto radius = bounds.getWidth() / 2.0f;
    if (radius <= 0.0f)
        return;

    // A 2 px line at scale 1, with rounded ends.
    const juce::PathStrokeType stroke (2.0f * slider.scaleFactor, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    trackArc.clear();
    // The full sweep from start to end angle forms the track under the value arc.
    trackArc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, startAngle, endAngle, true);
    g.setColour (arcTrackColour);
    g.strokePath (trackArc, stroke);

    // The value arc's two ends come from the mode, so it need not start at startAngle.
    const auto arc = Geometry::valueArc (slider.mode, startAngle, endAngle, sliderPos);
    valueArc.clear();
    valueArc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, arc.from, arc.to, true);
    // The mix knob has a fixed fill colour; other modes use the colour given by setRingColor.
    g.setColour (slider.mode == Geometry::mixKnob ? Stylesheet::MIX_KNOB_FILL
                                                  : slider.findColour (juce::Slider::backgroundColourId));
    g.strokePath (valueArc, stroke);
}

void Lnf::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                            float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    auto* drubo = dynamic_cast<DruboModuleSlider*> (&slider);
    // Unlike the rotary drawing, a foreign slider here is skipped without an assertion.
    if (drubo == nullptr)
        return;

    const auto s = drubo->scaleFactor;
    const auto bounds = floatBox (x, y, width, height);

    if (style == juce::Slider::TwoValueHorizontal)
    {
        g.drawImage (twoWayBackground, bounds, juce::RectanglePlacement::stretchToFit);
        // The master range uses a fixed fill; other range modes use the ring colour.
        g.setColour (drubo->mode == Geometry::masterRange ? Stylesheet::TWO_WAY_FILL
                                                          : slider.findColour (juce::Slider::backgroundColourId));
        // The fill spans the two thumbs' positions, with corners rounded by 4 px at scale 1.
        g.fillRoundedRectangle (Geometry::rangeFill (bounds, minSliderPos, maxSliderPos, s), 4.0f * s);
        return;
    }

    // Every other linear style draws nothing.
    if (style != juce::Slider::LinearBarVertical)
        return;

    if (drubo->mode == Geometry::gainFader)
    {
        // The 0 dB marks beside the gain bar.
        const auto zeroPos = slider.getPositionOfValue (0.0);
        g.setColour (Stylesheet::MAIN_METER_BG);
        g.fillRect (19.0f * s, zeroPos, 4.0f * s, s);
        g.fillRect (34.0f * s, zeroPos, 4.0f * s, s);
    }
    else
    {
        // The mic track is a strip 2 px wide at scale 1, centred across the bounds and running
        // their full height.
        g.drawImage (micSliderTrack, { bounds.getX() + (bounds.getWidth() - 2.0f * s) / 2.0f, bounds.getY(), 2.0f * s, bounds.getHeight() },
                     juce::RectanglePlacement::centred);
    }

    // The thumb is drawn last so it sits on the track; this override must call it itself.
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void Lnf::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                 float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    auto* drubo = dynamic_cast<DruboModuleSlider*> (&slider);
    if (drubo == nullptr)
        return;

    const auto s = drubo->scaleFactor;
    const auto bounds = floatBox (x, y, width, height);

    if (drubo->mode == Geometry::micFader)
    {
        // The hover picture is used while the pointer is over the handle or a drag is running.
        const auto& handle = slider.isMouseOverOrDragging() ? micHandleHover : micHandleNormal;
        // The square's side is half the picture's height times the scale: a 40 px picture at scale
        // 1 gives 20 px.
        const auto side = (float) handle.getHeight() * 0.5f * s;
        const auto bar = getSliderLayout (slider).sliderBounds.toFloat();
        // The handle's top comes from the value position and the extent of the layout's slider
        // box.
        const auto top = Geometry::micHandleTop (sliderPos, bar.getY(), bar.getBottom(), s);
        g.drawImage (handle, { bounds.getX() + (bounds.getWidth() - side) / 2.0f, top, side, side }, juce::RectanglePlacement::centred);
    }
    else if (drubo->mode == Geometry::gainFader)
    {
        g.setColour (Stylesheet::MAIN_SLIDER_THUMB);
        // The gain thumb is a bar 33 wide and 6 high times the scale, centred on sliderPos: at
        // scale 1 and sliderPos 100 it spans y 97 to 103.
        g.fillRoundedRectangle (bounds.getX() + (bounds.getWidth() - 33.0f * s) / 2.0f, sliderPos - 3.0f * s, 33.0f * s,
                                6.0f * s, 3.0f * s);
    }
}
