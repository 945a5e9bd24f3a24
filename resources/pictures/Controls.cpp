/*
 * Paints the control pictures of the editor onto a Canvas, working in units: knobs, bar tracks and
 * handles, toggles, list icons, speakers, the sub-page switch and the rack buttons. Some painters
 * size their shapes from the canvas's width or height; others place shapes at fixed unit
 * coordinates and so need a canvas large enough to hold them. Helpers in the unnamed namespace
 * build the shared paths (chevron, star, microphone, sine wave) and the shaded fills and outlines.
 * Where a shadow is cast, it is drawn before the face, so the face covers the shadow's inner part.
 */
#include "Look.h"
#include "Painters.h"

#include "GUI/InfoIcon.h"

namespace pictures
{
namespace
{
using juce::Colour;
using juce::Path;
using juce::Point;
using juce::Rectangle;

// It uses a plain PathStrokeType, so its joints and ends are not rounded as stroke's are.
void hairlineAround (juce::Graphics& g, const Path& shape, Colour colour = look::hairline, float thickness = 0.6f)
{
    g.setColour (colour);
    g.strokePath (shape, juce::PathStrokeType (thickness));
}

// A vertical gradient over an area, lighter at the top.
void fillShaded (juce::Graphics& g, const Path& shape, Colour top, Colour bottom)
{
    // The gradient runs over the shape's own bounds, so it goes from the shape's top to its bottom
    // wherever the shape sits on the canvas.
    const auto area = shape.getBounds();
    g.setGradientFill (juce::ColourGradient (top, area.getX(), area.getY(), bottom, area.getX(), area.getBottom(), false));
    g.fillPath (shape);
}

// An open path with its point at the middle of the left edge; it is stroked, not filled.
Path chevronLeft (Rectangle<float> area)
{
    Path path;
    path.startNewSubPath (area.getRight(), area.getY());
    path.lineTo (area.getX(), area.getCentreY());
    path.lineTo (area.getRight(), area.getBottom());
    return path;
}

Path starShape (Point<float> centre, float outer, float inner)
{
    Path path;
    // JUCE's addStar takes the inner radius before the outer one, hence the swapped order against
    // this function's parameters.
    path.addStar (centre, 5, inner, outer);
    return path;
}

// A microphone: a capsule on a cradle and a short stand, centred on a point, height about 2.3 r.
Path microphone (Point<float> centre, float size)
{
    // The capsule is 0.46 by 0.8 of size and centred 0.32 of size above the point, so its top lies
    // 0.72 of size above the point.
    const auto capsule = Rectangle<float> (size * 0.46f, size * 0.8f).withCentre (centre.translated (0.0f, -size * 0.32f));
    Path path;
    path.addRoundedRectangle (capsule, size * 0.23f);
    // The cradle: the lower half of a ring around the capsule's lower end.
    const auto cradleY = centre.y - size * 0.28f;
    // JUCE measures angles clockwise from twelve o'clock, so halfPi to 1.5 pi sweeps from three
    // o'clock through six to nine: the lower half of the ring.
    path.addCentredArc (centre.x, cradleY, size * 0.42f, size * 0.42f, 0.0f,
                        juce::MathConstants<float>::halfPi, juce::MathConstants<float>::pi * 1.5f, true);
    // The stem hangs from the arc's lowest point down to a base bar 0.52 of size wide, 0.42 of
    // size below the point.
    path.startNewSubPath (centre.x, cradleY + size * 0.42f);
    path.lineTo (centre.x, centre.y + size * 0.42f);
    path.startNewSubPath (centre.x - size * 0.26f, centre.y + size * 0.42f);
    path.lineTo (centre.x + size * 0.26f, centre.y + size * 0.42f);
    return path;
}

Path sineWave (Rectangle<float> area, float periods)
{
    return curve (area.getX(), area.getRight(), [&] (float x) {
        // The phase is zero at the left edge and covers periods whole turns across the width. With
        // an amplitude of half the height, the wave touches the area's top and bottom. The minus
        // sign makes the first half period rise, because y grows downward.
        const auto phase = (x - area.getX()) / area.getWidth() * periods * juce::MathConstants<float>::twoPi;
        return area.getCentreY() - std::sin (phase) * area.getHeight() * 0.5f;
    });
}

void speakerCone (juce::Graphics& g, Point<float> centre, float radius)
{
    // The ring is 0.22 of the radius thick and centred on the disc's edge, so half of it falls
    // outside the radius; the centre dot is 0.32 of the radius.
    g.setColour (Stylesheet::ORANGE_01);
    g.fillPath (circle (centre, radius));
    stroke (g, circle (centre, radius), radius * 0.22f, Stylesheet::ORANGE_02);
    g.setColour (Stylesheet::ORANGE_02);
    g.fillPath (circle (centre, radius * 0.32f));
}
} // namespace

// --- Knobs --------------------------------------------------------------------------------

void knobBody (Canvas& c, bool dark)
{
    auto& g = c.g();
    const auto centre = c.bounds().getCentre();
    // The radius comes from the width alone, leaving 5 % of the width free on each side; on a
    // canvas taller than wide, the knob stays sized by its width.
    const auto radius = c.width() * 0.45f;
    const auto base = dark ? Stylesheet::MIX_KNOB_FILL : Colour (0xfffafafa);

    // A skirt lit from above with a shallow dished cap: reads as a turned knob when flat-lit.
    const auto skirt = circle (centre, radius);
    fillShaded (g, skirt, dark ? base.brighter (0.28f) : Colour (0xffffffff), dark ? base.darker (0.35f) : Colour (0xffe4e4e4));
    // At radius - 0.3 the 0.6-thick line spans radius - 0.6 to radius, so it lies inside the
    // skirt's edge.
    hairlineAround (g, circle (centre, radius - 0.3f), juce::Colours::black.withAlpha (dark ? 0.35f : 0.13f));

    const auto cap = circle (centre, radius * 0.8f);
    // The cap's gradient runs against the skirt's, darker at the top on the dark knob and lighter
    // at the bottom on the light one, which gives the dished look.
    fillShaded (g, cap, dark ? base.darker (0.12f) : Colour (0xffeeeeee), dark ? base.brighter (0.1f) : Colour (0xfffdfdfd));
    hairlineAround (g, cap, dark ? juce::Colours::white.withAlpha (0.07f) : juce::Colours::white, 0.5f);
}

void knobPointer (Canvas& c, bool onDarkKnob)
{
    // The picture's bottom edge sits on the knob's centre; the mark covers the outer part of the
    // cap, from 0.36 to 0.7 of the knob's radius as the slider scales it.
    const auto w = c.width();
    const auto h = c.height();
    Path mark;
    mark.startNewSubPath (w * 0.5f, h * 0.3f);
    mark.lineTo (w * 0.5f, h * 0.64f);
    // The round ends reach half the thickness, 0.375 of the width, beyond each end of the line.
    stroke (c.g(), mark, w * 0.75f, onDarkKnob ? Stylesheet::BRIGHT_TEXT : Stylesheet::MIX_KNOB_FILL);
}

void outputKnobPointer (Canvas& c)
{
    const auto w = c.width();
    Path mark;
    // Fixed unit positions, 1.7 to 5.2 from the top. Because the stroke is as wide as the canvas,
    // the round ends make the mark a pill that touches both sides.
    mark.startNewSubPath (w * 0.5f, 1.7f);
    mark.lineTo (w * 0.5f, 5.2f);
    stroke (c.g(), mark, w, Stylesheet::LABEL_COLOR);
}

// --- Bars and handles ---------------------------------------------------------------------

void rangeBarTrack (Canvas& c)
{
    auto& g = c.g();
    // A corner radius of half the height rounds the ends fully.
    const auto bar = roundedRect (c.bounds(), c.height() * 0.5f);
    g.setColour (look::track);
    g.fillPath (bar);
    // The offset points down, so the shade is darkest along the top edge.
    c.innerShadow (bar, look::recessShade, 0.7f, { 0.0f, 0.6f });
}

void micTrack (Canvas& c)
{
    c.g().setColour (Stylesheet::SMALL_METER_BG);
    // Here the radius is half the width, so the track stands upright with round ends.
    c.g().fillPath (roundedRect (c.bounds(), c.width() * 0.5f));
}

void micHandle (Canvas& c, bool hovered)
{
    auto& g = c.g();
    const auto centre = c.bounds().getCentre();
    // A fixed 9.5-unit puck at the canvas centre, so the canvas must be at least 19 units plus its
    // shadow each way.
    const auto puck = circle (centre, 9.5f);

    c.dropShadow (puck, look::restingShadow, 1.1f, { 0.0f, 1.0f });
    g.setColour (hovered ? Stylesheet::ORANGE_02 : look::cardFace);
    g.fillPath (puck);
    // At 9.2 the 0.6 line spans 8.9 to 9.5, inside the puck's edge.
    hairlineAround (g, circle (centre, 9.2f), juce::Colours::black.withAlpha (hovered ? 0.12f : 0.1f));
    stroke (g, microphone (centre.translated (0.0f, 0.6f), 6.2f), 1.1f, hovered ? juce::Colours::white : Stylesheet::LABEL_COLOR);
}

// --- Page switch, mode selector, lists ----------------------------------------------------

void toggleTrack (Canvas& c)
{
    auto& g = c.g();
    // Reducing by 0.25 on each side leaves a height of height - 0.5, and half of that rounds the
    // ends fully.
    const auto track = roundedRect (c.bounds().reduced (0.25f), (c.height() - 0.5f) * 0.5f);
    g.setColour (Colour (0xffd3d3d3));
    g.fillPath (track);
    // The shade's alpha becomes about 0.13 * 1.3 = 0.17, darker than the range bar's.
    c.innerShadow (track, look::recessShade.withMultipliedAlpha (1.3f), 0.7f, { 0.0f, 0.5f });
}

void toggleDot (Canvas& c)
{
    auto& g = c.g();
    const auto centre = c.bounds().getCentre();
    // The dot sits 0.2 above the centre while its shadow drops 0.35, so the shadow shows mostly
    // below it.
    const auto dot = circle (centre.translated (0.0f, -0.2f), 4.1f);
    c.dropShadow (dot, juce::Colours::black.withAlpha (0.32f), 0.45f, { 0.0f, 0.35f });
    fillShaded (g, dot, juce::Colours::white, Colour (0xfff1f1f1));
    hairlineAround (g, dot, juce::Colours::black.withAlpha (0.1f), 0.4f);
}

void stepArrow (Canvas& c, bool hovered)
{
    // The chevron fits the canvas less 1.2 units on each side, so its ends and point keep room for
    // the 1.15 line's round caps.
    const auto area = c.bounds().reduced (1.2f, 1.2f).withTrimmedLeft (0.1f);
    stroke (c.g(), chevronLeft (area), 1.15f, hovered ? Stylesheet::BUTTON_TXT_INACTIVE : Colour (0xffababab));
}

void modeDot (Canvas& c, bool selected)
{
    // The pictures are one pixel wider than high; the dot is the round part, centred.
    const auto radius = c.height() * 0.5f - 0.02f;
    c.g().setColour (selected ? Stylesheet::LABEL_COLOR : Colour (0xffc3c3c3));
    c.g().fillPath (circle (c.bounds().getCentre(), radius));
}

void checkmark (Canvas& c)
{
    Path tick;
    // Fixed coordinates: with the 0.6 half-thickness, the tick reaches 8.1 units across and 6.4
    // down.
    tick.startNewSubPath (1.0f, 3.8f);
    tick.lineTo (3.1f, 5.8f);
    tick.lineTo (7.5f, 1.1f);
    stroke (c.g(), tick, 1.2f, Colour (0xff2c2c2c));
}

void resetIcon (Canvas& c)
{
    auto& g = c.g();
    const auto centre = c.bounds().getCentre();
    const auto radius = 3.7f;
    // The arc turns clockwise from 0.3 pi (54 degrees) to 0.97 of a full turn (about 349 degrees),
    // leaving a gap near twelve o'clock.
    const auto from = juce::MathConstants<float>::pi * 0.3f;
    const auto to = juce::MathConstants<float>::twoPi * 0.97f;

    Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    stroke (g, arc, 1.2f, Stylesheet::LABEL_COLOR);

    // The head points along the turn at the arc's end.
    const Point<float> tip (centre.x + radius * std::sin (to), centre.y - radius * std::cos (to));
    const Point<float> along (std::cos (to), std::sin (to));
    const Point<float> across (-along.y, along.x);
    Path head;
    head.addTriangle (tip + along * 1.9f, tip - along * 0.6f + across * 1.7f, tip - along * 0.6f - across * 1.7f);
    g.setColour (Stylesheet::LABEL_COLOR);
    g.fillPath (head);
}

void searchIcon (Canvas& c)
{
    const Colour ink (0xff8a8a8a);
    stroke (c.g(), circle ({ 5.4f, 5.4f }, 3.6f), 1.25f, ink);
    Path handle;
    // The handle starts about 3.82 units from the lens centre, inside the ring's outer edge at 3.6
    // + 0.625, so the two strokes join without a gap.
    handle.startNewSubPath (8.1f, 8.1f);
    handle.lineTo (11.2f, 11.2f);
    stroke (c.g(), handle, 1.6f, ink);
}

void categoryArrow (Canvas& c)
{
    Path arrow;
    arrow.addTriangle (1.4f, 1.4f, 4.8f, 4.0f, 1.4f, 6.6f);
    c.g().setColour (Stylesheet::LABEL_COLOR);
    c.g().fillPath (arrow);
    // Stroking the filled triangle with round joins softens its corners and grows it by 0.4 all
    // round.
    stroke (c.g(), arrow, 0.8f, Stylesheet::LABEL_COLOR);
}

void dividerLine (Canvas& c)
{
    const Colour rule (0xffd2d2d2);
    // The colour is transparent at both ends and fully opaque from 12 % to 88 % of the width; the
    // rectangle fills the whole canvas, so the canvas's height is the line's thickness.
    juce::ColourGradient fade (rule.withAlpha (0.0f), 0.0f, 0.0f, rule.withAlpha (0.0f), c.width(), 0.0f, false);
    fade.addColour (0.12, rule);
    fade.addColour (0.88, rule);
    c.g().setGradientFill (fade);
    c.g().fillRect (c.bounds());
}

void favouriteStar (Canvas& c, bool on, bool hovered)
{
    auto& g = c.g();
    // The star is centred a little below the middle (0.53 of the height), with points 4.8 units
    // out and notches 2.05 in.
    const auto star = starShape ({ c.width() * 0.5f, c.height() * 0.53f }, 4.8f, 2.05f);
    if (on)
    {
        const auto ink = hovered ? Colour (0xff7d7d7d) : Stylesheet::MIX_KNOB_FILL;
        g.setColour (ink);
        g.fillPath (star);
        // Stroking in the same ink rounds and slightly widens the filled star's points.
        stroke (g, star, 0.7f, ink);
    }
    else
    {
        stroke (g, star, 0.85f, hovered ? Stylesheet::LABEL_COLOR : look::faintInk);
    }
}

void infoSign (Canvas& c)
{
    // InfoIcon is asked for an image at the canvas's width in pixels, not units, and placeImage
    // copies it one pixel to one pixel from the top-left.
    c.placeImage (InfoIcon::render (c.image().getWidth()), {});
}

// --- ReAmp pictures -----------------------------------------------------------------------

void speaker (Canvas& c, Speaker kind)
{
    auto& g = c.g();
    const auto large = kind == Speaker::large;
    // Every kind except large uses the small box, off included. For the large box, the woofer's
    // centre lies 0.45 * 17.6 = 7.92 above the bottom (y 13.28) with radius 5.28, and the tweeter
    // sits at 0.8 + 0.21 * 20.4, about 5.08.
    const auto box = large ? Rectangle<float> (3.2f, 0.8f, 17.6f, 20.4f) : Rectangle<float> (3.9f, 0.8f, 10.7f, 15.4f);
    const auto cabinet = roundedRect (box, large ? 2.0f : 1.6f);
    const auto wooferCentre = Point<float> (box.getCentreX(), box.getBottom() - box.getWidth() * 0.45f);
    const auto wooferRadius = box.getWidth() * (large ? 0.3f : 0.31f);
    const auto tweeterCentre = Point<float> (box.getCentreX(), box.getY() + box.getHeight() * (large ? 0.21f : 0.22f));

    // The off speaker is outlines only, crossed by a slash from bottom-left to top-right, and
    // returns before any fill.
    if (kind == Speaker::off)
    {
        stroke (g, cabinet, 0.9f, look::faintInk);
        stroke (g, circle (wooferCentre, wooferRadius), 0.9f, look::faintInk);
        stroke (g, circle (tweeterCentre, 1.1f), 0.8f, look::faintInk);
        Path slash;
        slash.startNewSubPath (1.6f, c.height() - 1.2f);
        slash.lineTo (c.width() - 1.6f, 1.2f);
        stroke (g, slash, 1.1f, Colour (0xff8c8c8c));
        return;
    }

    g.setColour (look::cardFace);
    g.fillPath (cabinet);
    stroke (g, cabinet, 0.9f, Stylesheet::LABEL_COLOR);
    speakerCone (g, wooferCentre, wooferRadius);
    g.setColour (Stylesheet::ORANGE_02);
    g.fillPath (circle (tweeterCentre, large ? 1.9f : 1.25f));
}

void subPageHalf (Canvas& c, SubPage side, bool lit)
{
    auto& g = c.g();
    const auto mic = side == SubPage::mic;
    // Both segments are 48 by 16 units. A corner radius of 8 is half the height, so the rounded
    // corners form a full half circle; which corners round depends on the side.
    const auto segment = mic ? Rectangle<float> (32.0f, 4.0f, 48.0f, 16.0f) : Rectangle<float> (0.0f, 4.0f, 48.0f, 16.0f);

    Path shape;
    shape.addRoundedRectangle (segment.getX(), segment.getY(), segment.getWidth(), segment.getHeight(), 8.0f, 8.0f,
                               mic, ! mic, mic, ! mic);

    const auto ink = lit ? juce::Colours::white : Stylesheet::LABEL_COLOR;
    if (lit)
    {
        g.setColour (Stylesheet::ORANGE_02);
        g.fillPath (shape);
    }
    else
    {
        g.setColour (look::cardFace);
        g.fillPath (shape);
        const auto edge = segment.reduced (0.3f);
        Path inner;
        inner.addRoundedRectangle (edge.getX(), edge.getY(), edge.getWidth(), edge.getHeight(), 7.7f, 7.7f, mic, ! mic, mic, ! mic);
        hairlineAround (g, inner, juce::Colours::black.withAlpha (0.12f));
    }

    const juce::String label (mic ? "Mic" : "Signal");
    const auto textHeight = 9.0f;
    const auto textWidth = font (textHeight).getStringWidthFloat (label);
    const auto glyphWidth = 4.6f;
    const auto gap = 2.6f;
    // The glyph, gap and text are centred as one group: a text 20 units wide gives 4.6 + 2.6 + 20
    // = 27.2, so left is 13.6 before the segment's centre.
    const auto left = segment.getCentreX() - (glyphWidth + gap + textWidth) * 0.5f;
    const Point<float> glyphCentre (left + glyphWidth * 0.5f, segment.getCentreY());

    if (mic)
        stroke (g, microphone (glyphCentre.translated (0.0f, 0.4f), 4.6f), 0.85f, ink);
    else
        stroke (g, sineWave (Rectangle<float> (glyphWidth, 4.2f).withCentre (glyphCentre), 1.0f), 0.9f, ink);

    // The text box is 2 units wider than the measured text, so fitting it on one line does not
    // squeeze it.
    text (g, label, { left + glyphWidth + gap, segment.getY(), textWidth + 2.0f, segment.getHeight() }, textHeight, ink,
          juce::Justification::centredLeft);
}

// --- Rack buttons -------------------------------------------------------------------------

void rackButton (Canvas& c, ButtonGlyph glyph, bool on, bool hovered)
{
    auto& g = c.g();
    const auto round = glyph == ButtonGlyph::link;
    // Only the link glyph gets a round face, inset 3 units; the others get a rounded rectangle
    // inset 4 with corners of 5.
    const auto area = c.bounds().reduced (round ? 3.0f : 4.0f);
    const auto face = round ? circle (area.getCentre(), area.getHeight() * 0.5f) : roundedRect (area, 5.0f);

    // A button that is on casts a darker, tighter and closer shadow than one at rest, so it looks
    // pressed in.
    if (on)
        c.dropShadow (face, juce::Colours::black.withAlpha (0.2f), 0.6f, { 0.0f, 0.45f });
    else
        c.dropShadow (face, look::restingShadow, 1.0f, { 0.0f, 0.9f });

    auto faceColour = on ? Stylesheet::BUTTON_ACTIVE : Stylesheet::BUTTON_INACTIVE;
    if (hovered)
        faceColour = on ? faceColour.brighter (0.18f) : faceColour.darker (0.09f);
    fillShaded (g, face, faceColour.brighter (on ? 0.06f : 0.03f), faceColour.darker (on ? 0.05f : 0.02f));
    hairlineAround (g, face, juce::Colours::black.withAlpha (on ? 0.2f : 0.1f));

    auto ink = on ? Stylesheet::BUTTON_TXT_ACTIVE : Stylesheet::BUTTON_TXT_INACTIVE;
    // The ink darkens on hover only while the button is off.
    if (hovered && ! on)
        ink = ink.darker (0.4f);
    const auto centre = area.getCentre();

    switch (glyph)
    {
        case ButtonGlyph::bypass:
            text (g, "Bypass", area.translated (0.0f, 0.3f), 11.5f, ink);
            break;

        case ButtonGlyph::safety:
        {
            // A shield: the limiter keeps the output from harm.
            Path shield;
            // The shield is symmetric about centre.x: 10.8 units wide, from 6.4 above the centre
            // to 6.8 below it, with the tick drawn inside.
            shield.startNewSubPath (centre.x, centre.y - 6.4f);
            shield.quadraticTo (centre.x + 3.0f, centre.y - 4.6f, centre.x + 5.4f, centre.y - 4.6f);
            shield.lineTo (centre.x + 5.4f, centre.y - 0.4f);
            shield.cubicTo (centre.x + 5.4f, centre.y + 3.6f, centre.x + 2.4f, centre.y + 5.8f, centre.x, centre.y + 6.8f);
            shield.cubicTo (centre.x - 2.4f, centre.y + 5.8f, centre.x - 5.4f, centre.y + 3.6f, centre.x - 5.4f, centre.y - 0.4f);
            shield.lineTo (centre.x - 5.4f, centre.y - 4.6f);
            shield.quadraticTo (centre.x - 3.0f, centre.y - 4.6f, centre.x, centre.y - 6.4f);
            shield.closeSubPath();
            stroke (g, shield, 1.3f, ink);

            Path tick;
            tick.startNewSubPath (centre.x - 2.4f, centre.y + 0.3f);
            tick.lineTo (centre.x - 0.6f, centre.y + 2.1f);
            tick.lineTo (centre.x + 2.6f, centre.y - 1.7f);
            stroke (g, tick, 1.3f, ink);
            break;
        }

        case ButtonGlyph::smooth:
        {
            // A jagged line calmed into a smooth one.
            const auto wave = Rectangle<float> (15.0f, 6.5f).withCentre (centre.translated (0.0f, 2.2f));
            stroke (g, sineWave (wave, 1.5f), 1.5f, ink);
            Path jagged;
            jagged.startNewSubPath (wave.getX(), centre.y - 3.6f);
            for (int i = 1; i <= 6; ++i)
                jagged.lineTo (wave.getX() + wave.getWidth() * (float) i / 6.0f, centre.y - 3.6f + ((i % 2) != 0 ? -1.6f : 1.6f));
            stroke (g, jagged, 0.9f, ink.withMultipliedAlpha (0.45f));
            break;
        }

        case ButtonGlyph::link:
        {
            // Two chain links along the diagonal.
            for (auto side : { -1.0f, 1.0f })
            {
                Path ring;
                // A corner radius of 2.3 is half the 4.6 height, so the ends are round. Rotating
                // by -pi/4 tilts the long axis toward the upper right, and the offsets of (-2.3,
                // 2.3) and (2.3, -2.3) put the links about 6.5 apart along that diagonal, so the
                // 8.6-long rings overlap.
                ring.addRoundedRectangle (Rectangle<float> (8.6f, 4.6f).withCentre ({ 0.0f, 0.0f }), 2.3f);
                ring.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::pi * 0.25f)
                                         .translated (centre + Point<float> (side * 2.3f, -side * 2.3f)));
                stroke (g, ring, 1.3f, ink);
            }
            break;
        }

        case ButtonGlyph::save:
        {
            Path arrow;
            // A downward arrow into a tray: the shaft runs from 6 above the centre to 1.8 below,
            // the head's arms reach 3.2 to each side, and the open tray is 11.2 wide and spans 1.4
            // to 5.6 below the centre.
            arrow.startNewSubPath (centre.x, centre.y - 6.0f);
            arrow.lineTo (centre.x, centre.y + 1.8f);
            arrow.startNewSubPath (centre.x - 3.2f, centre.y - 1.4f);
            arrow.lineTo (centre.x, centre.y + 1.8f);
            arrow.lineTo (centre.x + 3.2f, centre.y - 1.4f);
            arrow.startNewSubPath (centre.x - 5.6f, centre.y + 1.4f);
            arrow.lineTo (centre.x - 5.6f, centre.y + 5.6f);
            arrow.lineTo (centre.x + 5.6f, centre.y + 5.6f);
            arrow.lineTo (centre.x + 5.6f, centre.y + 1.4f);
            stroke (g, arrow, 1.4f, ink);
            break;
        }
    }
}
} // namespace pictures
