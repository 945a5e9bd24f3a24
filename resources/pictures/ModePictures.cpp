/*
 * Draws the twenty mode pictures, one per Mode value, each a small diagram of what that mode does
 * to a sound. modePicture is the only function outside the anonymous namespace. It takes a set of
 * inks from the mode's module accent, fills a rounded tile, shrinks the canvas bounds to an inner
 * area and calls the painter found at the mode's index in a fixed table. Every painter takes the
 * same Graphics, inner area and inks, and builds its strokes from shared helpers for stroking,
 * dashing, filling, sines and traced curves. Most offsets are fixed in screen units, so the
 * drawings assume an area near the 72 x 42 size named below. Painters that scatter marks use a
 * seeded juce::Random, so each run gives the same pixels.
 */
#include "Look.h"
#include "Painters.h"

#include <cmath>

// The mode pictures show what each mode does to the sound. They sit in the 72 x 42 picture
// area of a module panel's main page, on a tile tinted with the module's lighter accent; the
// line work is in its darker accent, what the mode takes away in a paler one.
namespace pictures
{
namespace
{
using juce::Colour;
using juce::Path;
using juce::Point;
using juce::Rectangle;

constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// The three colours a painter draws with, made once per picture by inksOf and passed by reference
// to the painter.
struct Inks
{
    Colour strong;  // what the mode makes
    Colour soft;    // what it starts from
    Colour tint;    // the tile
};

// Modes are declared four to a module, so integer division gives the module index: degrade to
// washed give 0, tube to fuzz give 1, and slap gives 19 / 4 = 4.
int moduleOf (Mode mode) { return (int) mode / 4; }

// The strong ink is the first accent colour darkened by half and the soft ink is the same colour
// at 55% alpha. The tile is the second accent colour at 20% alpha, so only the tile uses the
// second colour.
Inks inksOf (Mode mode)
{
    const auto accent = look::accent (moduleOf (mode));
    return { accent.first.darker (0.5f), accent.first.withAlpha (0.55f), accent.second.withAlpha (0.2f) };
}

// Strokes always get rounded caps. Joints default to curved, and the staircase and fuzz pictures
// pass mitered to keep their square corners sharp.
void strokeWith (juce::Graphics& g, const Path& path, float thickness, Colour colour,
                 juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved)
{
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, joint, juce::PathStrokeType::rounded));
}

void dashed (juce::Graphics& g, const Path& path, float thickness, Colour colour, float dash = 1.6f, float gap = 1.4f)
{
    Path dashes;
    const float lengths[] = { dash, gap };
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
        .createDashedStroke (dashes, path, lengths, 2);
    g.setColour (colour);
    g.fillPath (dashes);
}

void fill (juce::Graphics& g, const Path& path, Colour colour)
{
    g.setColour (colour);
    g.fillPath (path);
}

Path rounded (Rectangle<float> area, float corner)
{
    Path path;
    path.addRoundedRectangle (area, corner);
    return path;
}

// A single straight line as a path, so it can go through strokeWith or dashed like any curve.
Path segment (Point<float> from, Point<float> to)
{
    Path path;
    path.startNewSubPath (from);
    path.lineTo (to);
    return path;
}

// A sine across an area: periods cycles, amplitude half the area's height.
float sineAt (Rectangle<float> area, float periods, float x, float phase = 0.0f)
{
    // The angle runs from phase at the left edge to phase plus periods times 2π at the right edge.
    // With one period and no phase, a point a quarter of the way across gives sin(π/2) = 1, the
    // crest.
    return std::sin ((x - area.getX()) / area.getWidth() * periods * twoPi + phase);
}

Path sine (Rectangle<float> area, float periods, float phase = 0.0f)
{
    // Screen y grows downward, so the value is subtracted from the centre line: a sine of 1 lands
    // on the area's top edge and -1 on its bottom edge.
    return curve (area.getX(), area.getRight(), [=] (float x) {
        return area.getCentreY() - sineAt (area, periods, x, phase) * area.getHeight() * 0.5f;
    });
}

// A path through a parametric curve for t across [from, to].
template <typename Function>
Path traced (float from, float to, int steps, Function&& pointAt)
{
    // Samples steps + 1 points joined by straight segments, and the last one falls exactly on to.
    // More steps give a smoother curve, as the 900 steps of the spring coil do.
    Path path;
    path.startNewSubPath (pointAt (from));
    for (int i = 1; i <= steps; ++i)
        path.lineTo (pointAt (from + (to - from) * (float) i / (float) steps));
    return path;
}

// --- Format: digital degradation ----------------------------------------------------------

void degrade (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // A sine and the staircase that few bits and a coarse clock leave of it.
    strokeWith (g, sine (area, 1.0f), 1.0f, ink.soft);

    // There are twelve held samples, each rounded to thirds of the full swing, so round(s × 3) / 3
    // can give seven levels from -1 to 1.
    constexpr int steps = 12;
    constexpr float levels = 3.0f;
    Path stairs;
    const auto stepWidth = area.getWidth() / (float) steps;
    for (int i = 0; i < steps; ++i)
    {
        const auto x = area.getX() + stepWidth * (float) i;
        // Each step holds the sine at its own midpoint. The first midpoint, at 1/24 of the width,
        // reads sin(15°) ≈ 0.26; times 3 that is 0.78, which rounds to 1, so the first step sits
        // at one third.
        const auto value = std::round (sineAt (area, 1.0f, x + stepWidth * 0.5f) * levels) / levels;
        const auto y = area.getCentreY() - value * area.getHeight() * 0.5f;
        // The first point starts the path. Each later point draws the vertical jump from the
        // previous step's end, and the next line draws the flat run.
        if (i == 0)
            stairs.startNewSubPath (x, y);
        else
            stairs.lineTo (x, y);
        stairs.lineTo (x + stepWidth, y);
    }
    strokeWith (g, stairs, 1.6f, ink.strong, juce::PathStrokeType::mitered);
}

void resample (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // The signal kept only at a lower rate: samples on stems, the curve between them lost.
    strokeWith (g, sine (area, 1.25f, 0.3f), 1.0f, ink.soft);
    g.setColour (ink.soft);
    // The zero line is the base of the sample stems.
    g.drawLine ({ area.getX(), area.getCentreY(), area.getRight(), area.getCentreY() }, 0.6f);

    constexpr int samples = 9;
    for (int i = 0; i < samples; ++i)
    {
        // Samples are spread evenly from 2 units inside the left edge to 2 inside the right edge:
        // i = 0 sits at x + 2 and i = 8 at right − 2.
        const auto x = area.getX() + 2.0f + (area.getWidth() - 4.0f) * (float) i / (float) (samples - 1);
        const auto y = area.getCentreY() - sineAt (area, 1.25f, x, 0.3f) * area.getHeight() * 0.5f;
        // Each sample is a stem from the zero line to the curve, with a dot on its end.
        strokeWith (g, segment ({ x, area.getCentreY() }, { x, y }), 1.1f, ink.strong);
        fill (g, circle ({ x, y }, 1.8f), ink.strong);
    }
}

void flatten (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // Struck notes with sharp attacks, and the same notes with their attacks levelled.
    const auto attack = [area] (float x) {
        // The envelope never drops below 0.22 and reaches 1 at 4% and at 52% of the width. Each
        // hit decays by a factor of e^9 over a full width. At t = 0.5 the first hit has fallen to
        // about 0.016, which gives about 0.23.
        const auto t = (x - area.getX()) / area.getWidth();
        const auto hit = [] (float since) { return since < 0.0f ? 0.0f : std::exp (-since * 9.0f); };
        return 0.22f + 0.78f * juce::jmax (hit (t - 0.04f), hit (t - 0.52f));
    };
    // The carrier's period is fixed at 2π / 0.6 ≈ 10.5 units along x and does not depend on the
    // area's width.
    const auto carrier = [area] (float x) { return std::sin ((x - area.getX()) * 0.6f); };
    const auto half = area.getHeight() * 0.5f;

    // The soft ink's 0.55 alpha multiplied by 1.3 gives about 0.72, stronger than the other soft
    // lines, so the struck notes stay readable under the levelled wave.
    strokeWith (g, curve (area.getX(), area.getRight(), [&] (float x) { return area.getCentreY() - carrier (x) * attack (x) * half; }, 0.2f),
                1.0f, ink.soft.withMultipliedAlpha (1.3f));
    // The levelled wave keeps a constant 0.42 of the half-height, and the two dashed guides drawn
    // next mark that ceiling at ±0.42.
    strokeWith (g, curve (area.getX(), area.getRight(), [&] (float x) { return area.getCentreY() - carrier (x) * 0.42f * half; }, 0.2f),
                1.3f, ink.strong);
    for (auto sign : { -1.0f, 1.0f })
        dashed (g, segment ({ area.getX(), area.getCentreY() - sign * 0.42f * half },
                            { area.getRight(), area.getCentreY() - sign * 0.42f * half }),
                0.6f, ink.strong.withAlpha (0.45f));
}

void washed (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // A tone smeared and buried in hiss: blurred copies and a scatter of noise.
    juce::Random noise (19);
    for (int i = 0; i < 60; ++i)
    {
        // Each of the 60 specks gets a uniform position inside the area and a radius between 0.35
        // and 0.7.
        const Point<float> at (area.getX() + noise.nextFloat() * area.getWidth(), area.getY() + noise.nextFloat() * area.getHeight());
        fill (g, circle (at, 0.35f + noise.nextFloat() * 0.35f), ink.soft.withMultipliedAlpha (0.9f));
    }

    // Trimming 5 units from the top and the bottom makes the smeared sines swing 5 units less than
    // the full area would allow.
    const auto inner = area.reduced (0.0f, 5.0f);
    for (int copy = 0; copy < 5; ++copy)
    {
        // The five copies shift by −2.6, −1.3, 0, 1.3 and 2.6 units. Only the middle copy (copy 2)
        // is drawn strongly, at 0.85 alpha; the others are faint at 0.22.
        const auto shift = ((float) copy - 2.0f) * 1.3f;
        strokeWith (g, sine (inner.translated (shift, 0.0f), 1.5f), 1.3f, ink.strong.withAlpha (copy == 2 ? 0.85f : 0.22f));
    }
}

// --- Dirt: saturation ---------------------------------------------------------------------

void tube (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // A clean wave goes into the valve and leaves with rounded, warm tops.
    const auto centreX = area.getCentreX();
    Path glass;
    // Only the two top corners are rounded, with a radius of half the 17-unit width. The bulb
    // therefore has a semicircular top and a square bottom where the socket meets it.
    glass.addRoundedRectangle (centreX - 8.5f, area.getY(), 17.0f, 26.5f, 8.5f, 8.5f, true, true, false, false);
    fill (g, glass, juce::Colours::white.withAlpha (0.55f));
    strokeWith (g, glass, 1.2f, ink.strong);

    // The socket runs from 26.5 to 31 units below the top, and the three pins continue from 31
    // down to 33.5.
    fill (g, rounded ({ centreX - 9.5f, area.getY() + 26.5f, 19.0f, 4.5f }, 1.2f), ink.strong);
    for (auto pin : { -5.0f, 0.0f, 5.0f })
        strokeWith (g, segment ({ centreX + pin, area.getY() + 31.0f }, { centreX + pin, area.getY() + 33.5f }), 1.0f, ink.strong);

    strokeWith (g, rounded ({ centreX - 4.5f, area.getY() + 7.0f, 9.0f, 13.0f }, 1.0f), 0.9f, ink.strong);
    Path filament;
    filament.startNewSubPath (centreX - 2.4f, area.getY() + 22.0f);
    // The filament zigzags in six strokes of 0.96 units sideways each, alternating between 10 and
    // 18 units down, and ends 5.76 units right of where it starts.
    for (int i = 0; i < 6; ++i)
        filament.lineTo (centreX - 2.4f + 0.96f * (float) (i + 1), area.getY() + ((i % 2) == 0 ? 10.0f : 18.0f));
    strokeWith (g, filament, 0.8f, Stylesheet::ORANGE_02.darker (0.1f));

    const auto left = Rectangle<float> (area.getX(), area.getCentreY() - 7.0f, 17.0f, 14.0f);
    // Two 17 x 14 wave boxes sit flush with the area's left and right edges, one on each side of
    // the valve.
    const auto right = left.withX (area.getRight() - 17.0f);
    strokeWith (g, sine (left, 1.5f), 1.0f, ink.soft);
    strokeWith (g, curve (right.getX(), right.getRight(), [&] (float x) {
                    // Dividing by tanh(2.6) keeps the shaped wave's peak at exactly 1 while
                    // rounding its tops. A clean value of 0.5 becomes about 0.862 / 0.989 ≈ 0.87.
                    return right.getCentreY() - std::tanh (2.6f * sineAt (right, 1.5f, x)) / std::tanh (2.6f) * right.getHeight() * 0.5f;
                }),
                1.5f, ink.strong);
}

void tape (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // Two reels, the tape running over the head between them.
    const Point<float> supply (area.getX() + 13.0f, area.getY() + 12.0f);
    const Point<float> takeUp (area.getRight() - 13.0f, area.getY() + 12.0f);
    const float reel = 11.5f;

    // The supply reel's pack of tape (radius 8.5) is drawn larger than the take-up reel's (radius
    // 5.5), under the rings of equal radius 11.5 drawn later.
    fill (g, circle (supply, 8.5f), ink.soft.withMultipliedAlpha (0.75f));
    fill (g, circle (takeUp, 5.5f), ink.soft.withMultipliedAlpha (0.75f));

    Path run;
    // The tape leaves the outer left edge of the supply pack, runs down to the bottom corners and
    // along past the head, then rises to the outer right edge of the take-up pack.
    run.startNewSubPath (supply.x - 8.5f, supply.y);
    run.lineTo (area.getX() + 4.0f, area.getBottom() - 3.0f);
    run.lineTo (area.getRight() - 4.0f, area.getBottom() - 3.0f);
    run.lineTo (takeUp.x + 5.5f, takeUp.y);
    strokeWith (g, run, 1.1f, ink.strong);
    fill (g, rounded ({ area.getCentreX() - 4.5f, area.getBottom() - 5.0f, 9.0f, 4.0f }, 1.2f), ink.strong);

    for (auto centre : { supply, takeUp })
    {
        strokeWith (g, circle (centre, reel), 1.3f, ink.strong);
        fill (g, circle (centre, 2.4f), ink.strong);
        for (int hole = 0; hole < 3; ++hole)
        {
            // The three holes are 120° apart, turned 0.5 radians from the start. The (sin, −cos)
            // offset makes angle 0 point straight up, and angles increase clockwise on screen.
            const auto angle = (float) hole * twoPi / 3.0f + 0.5f;
            strokeWith (g, circle (centre + Point<float> (std::sin (angle), -std::cos (angle)) * 6.2f, 1.9f), 0.8f, ink.strong);
        }
    }
}

void rectify (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // The lower halves of the wave folded up: every half-wave now pushes the same way.
    const auto baseline = area.getY() + area.getHeight() * 0.62f;
    const auto amplitude = area.getHeight() * 0.5f;
    g.setColour (ink.soft);
    g.drawLine ({ area.getX(), baseline, area.getRight(), baseline }, 0.6f);
    // The original wave is dashed at 0.62 of the half-height, so it spans from 31% to 93% of the
    // height and stays inside the area.
    dashed (g, curve (area.getX(), area.getRight(), [&] (float x) { return baseline - sineAt (area, 2.0f, x) * amplitude * 0.62f; }),
            0.9f, ink.soft);
    strokeWith (g, curve (area.getX(), area.getRight(), [&] (float x) { return baseline - std::abs (sineAt (area, 2.0f, x)) * amplitude * 1.1f; }),
                1.5f, ink.strong);
}

void fuzz (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // Driven into hard clipping: square tops with a buzz on them.
    const auto half = area.getHeight() * 0.5f;
    strokeWith (g, sine (area, 1.5f), 0.9f, ink.soft);
    strokeWith (g, curve (area.getX(), area.getRight(), [&] (float x) {
                    // A gain of 4 saturates wherever the sine exceeds 0.25 in size. The buzz is
                    // added only on those clipped stretches, and the tops reach at most 0.78 +
                    // 0.09 = 0.87 of the half-height.
                    const auto driven = 4.0f * sineAt (area, 1.5f, x);
                    const auto clipped = juce::jlimit (-1.0f, 1.0f, driven);
                    const auto buzz = std::abs (driven) > 1.0f ? 0.09f * std::sin (x * 5.5f) : 0.0f;
                    return area.getCentreY() - (clipped * 0.78f + buzz) * half;
                }, 0.15f),
                1.5f, ink.strong, juce::PathStrokeType::mitered);
}

// --- ReAmp: speakers and rooms ------------------------------------------------------------

void cone (juce::Graphics& g, Point<float> centre, float radius, const Inks& ink)
{
    // Every cone is a white face, an outer ring, a ring at 62% of the radius and a solid dust cap
    // at 26%.
    fill (g, circle (centre, radius), juce::Colours::white.withAlpha (0.6f));
    strokeWith (g, circle (centre, radius), 1.1f, ink.strong);
    strokeWith (g, circle (centre, radius * 0.62f), 0.7f, ink.soft);
    fill (g, circle (centre, radius * 0.26f), ink.strong);
}

void device (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // A phone's tiny speaker: small, bright and thin.
    const auto body = Rectangle<float> (17.0f, area.getHeight()).withCentre ({ area.getCentreX() - 8.0f, area.getCentreY() });
    fill (g, rounded (body, 3.2f), juce::Colours::white.withAlpha (0.6f));
    strokeWith (g, rounded (body, 3.2f), 1.3f, ink.strong);
    // The screen is the body inset by 2.3 at the sides and 4.5 at the top and bottom, with a
    // further 1.5 trimmed from its bottom above the bar.
    fill (g, rounded (body.reduced (2.3f, 4.5f).withTrimmedBottom (1.5f), 0.8f), ink.soft.withMultipliedAlpha (0.55f));
    strokeWith (g, segment ({ body.getCentreX() - 2.0f, body.getBottom() - 2.6f }, { body.getCentreX() + 2.0f, body.getBottom() - 2.6f }), 0.9f,
                ink.strong);

    const Point<float> source (body.getRight() + 1.5f, body.getBottom() - 6.0f);
    for (int ring = 0; ring < 3; ++ring)
    {
        const auto radius = 5.0f + 5.0f * (float) ring;
        Path arc;
        // JUCE measures arc angles clockwise from twelve o'clock, so 0.22π to 0.62π sweeps the
        // right-hand side through three o'clock. The three radii are 5, 10 and 15, and their
        // alphas fade 0.9, 0.65 and 0.4.
        arc.addCentredArc (source.x, source.y, radius, radius, 0.0f, pi * 0.22f, pi * 0.62f, true);
        strokeWith (g, arc, 1.2f, ink.strong.withAlpha (0.9f - 0.25f * (float) ring));
    }
}

void cabinet (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // A guitar cabinet with two large cones behind its grille.
    const auto box = Rectangle<float> (48.0f, area.getHeight()).withCentre (area.getCentre());
    fill (g, rounded (box, 2.5f), ink.soft.withMultipliedAlpha (0.35f));
    strokeWith (g, rounded (box, 2.5f), 1.3f, ink.strong);
    // Cones of radius 9 placed 11.5 units either side of centre span 2 × (11.5 + 9) = 41 units,
    // inside the 48-unit box.
    for (auto side : { -1.0f, 1.0f })
        cone (g, { box.getCentreX() + side * 11.5f, box.getCentreY() + 0.5f }, 9.0f, ink);
    // Each corner protector is a 4 x 4 square, centred 7% of the way from its box corner towards
    // the box centre.
    for (auto corner : { box.getTopLeft(), box.getTopRight(), box.getBottomLeft(), box.getBottomRight() })
        fill (g, rounded (Rectangle<float> (4.0f, 4.0f).withCentre (corner + (box.getCentre() - corner) * 0.07f), 0.8f), ink.strong);
}

void monitors (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // A pair of studio monitors, tweeter over woofer.
    for (auto side : { -1.0f, 1.0f })
    {
        // Two 21-wide boxes centred 14.5 units either side of centre span 50 units, with an 8-unit
        // gap between them.
        const auto box = Rectangle<float> (21.0f, area.getHeight()).withCentre ({ area.getCentreX() + side * 14.5f, area.getCentreY() });
        fill (g, rounded (box, 2.2f), juce::Colours::white.withAlpha (0.5f));
        strokeWith (g, rounded (box, 2.2f), 1.3f, ink.strong);
        // The tweeter sits 7 units below the box top and the woofer 10.5 units above its bottom.
        cone (g, { box.getCentreX(), box.getY() + 7.0f }, 3.2f, ink);
        cone (g, { box.getCentreX(), box.getBottom() - 10.5f }, 7.4f, ink);
    }
}

void vintage (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // An old valve radio: arched cabinet, cloth grille, dial and two knobs.
    const auto body = Rectangle<float> (46.0f, area.getHeight()).withCentre (area.getCentre());
    Path cabinetShape;
    // The corners are half the body's width wide and 42% of its height tall on the top two corners
    // only, which gives the arched top and square base.
    cabinetShape.addRoundedRectangle (body.getX(), body.getY(), body.getWidth(), body.getHeight(), body.getWidth() * 0.5f,
                                      body.getHeight() * 0.42f, true, true, false, false);
    fill (g, cabinetShape, juce::Colours::white.withAlpha (0.5f));
    strokeWith (g, cabinetShape, 1.3f, ink.strong);

    Path grille;
    const auto cloth = Rectangle<float> (body.getX() + 7.0f, body.getY() + 5.0f, body.getWidth() - 14.0f, body.getHeight() * 0.52f);
    grille.addRoundedRectangle (cloth.getX(), cloth.getY(), cloth.getWidth(), cloth.getHeight(), cloth.getWidth() * 0.5f,
                                cloth.getHeight() * 0.6f, true, true, false, false);
    fill (g, grille, ink.soft.withMultipliedAlpha (0.35f));
    {
        // The save state restores the clip when this block ends, so the grille lines are cut to
        // the grille's arch but the outline and dial drawn after them are not.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (grille);
        for (float y = cloth.getY() + 1.8f; y < cloth.getBottom(); y += 2.2f)
            strokeWith (g, segment ({ cloth.getX(), y }, { cloth.getRight(), y }), 0.6f, ink.strong.withAlpha (0.55f));
    }
    strokeWith (g, grille, 0.9f, ink.strong);

    const auto dial = Rectangle<float> (body.getX() + 11.0f, body.getBottom() - 8.5f, body.getWidth() - 22.0f, 4.5f);
    strokeWith (g, rounded (dial, 1.0f), 0.8f, ink.strong);
    // The dial needle stands 62% of the way across the dial window.
    strokeWith (g, segment ({ dial.getX() + dial.getWidth() * 0.62f, dial.getY() + 0.6f }, { dial.getX() + dial.getWidth() * 0.62f, dial.getBottom() - 0.6f }),
                0.9f, Stylesheet::RED_01.darker (0.3f));
    for (auto x : { body.getX() + 5.5f, body.getRight() - 5.5f })
        fill (g, circle ({ x, dial.getCentreY() }, 2.3f), ink.strong);
}

// --- Width: stereo image ------------------------------------------------------------------

void haas (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // The same sound in both channels, one a few milliseconds late.
    const auto burst = [] (Rectangle<float> where) {
        // A burst is a half-sine envelope over three cycles, so it starts and ends at the row's
        // centre line.
        return curve (where.getX(), where.getRight(), [where] (float x) {
            const auto t = (x - where.getX()) / where.getWidth();
            return where.getCentreY() - std::sin (t * pi) * std::sin (t * 3.0f * twoPi) * where.getHeight() * 0.5f;
        }, 0.2f);
    };
    // The rows leave an 8-unit margin on the left for the 6-wide L and R labels. Each row is 42%
    // of the height, one at the top and one at the bottom of the area.
    const auto leftRow = Rectangle<float> (area.getX() + 8.0f, area.getY(), area.getWidth() - 8.0f, area.getHeight() * 0.42f);
    const auto rightRow = leftRow.withY (area.getBottom() - leftRow.getHeight());
    // The right channel's burst starts 13 units after the left one. The dashed markers and the
    // arrow at mid-height span that gap.
    const float start = leftRow.getX() + 6.0f, delay = 13.0f, length = 22.0f;

    for (auto row : { leftRow, rightRow })
        strokeWith (g, segment ({ row.getX(), row.getCentreY() }, { row.getRight(), row.getCentreY() }), 0.6f, ink.soft);
    strokeWith (g, burst ({ start, leftRow.getY(), length, leftRow.getHeight() }), 1.4f, ink.strong);
    strokeWith (g, burst ({ start + delay, rightRow.getY(), length, rightRow.getHeight() }), 1.4f, ink.strong);

    for (auto x : { start, start + delay })
        dashed (g, segment ({ x, leftRow.getY() }, { x, rightRow.getBottom() }), 0.6f, ink.strong.withAlpha (0.5f));
    const auto midY = area.getCentreY();
    // The arrow shaft stops 1 unit short of each marker, and the triangle head's tip sits half a
    // unit before the later marker.
    strokeWith (g, segment ({ start + 1.0f, midY }, { start + delay - 1.0f, midY }), 0.8f, ink.strong);
    Path head;
    head.addTriangle (start + delay - 0.5f, midY, start + delay - 2.8f, midY - 1.5f, start + delay - 2.8f, midY + 1.5f);
    fill (g, head, ink.strong);

    text (g, "L", { area.getX(), leftRow.getY(), 6.0f, leftRow.getHeight() }, 7.0f, ink.strong);
    text (g, "R", { area.getX(), rightRow.getY(), 6.0f, rightRow.getHeight() }, 7.0f, ink.strong);
}

void midSide (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // A mid/side pair: the forward-facing mid pattern over the sideways figure-of-eight.
    const float size = 8.0f, lobe = 9.5f;
    // With size 8 and lobe 9.5 the origin sits 8 − 3.25 + 0.5 = 5.25 below the centre. The
    // cardioid then reaches 16 above it (10.75 above centre) and the side lobes 9.5 below it
    // (14.75 below centre).
    const Point<float> origin (area.getCentreX(), area.getCentreY() + size - (2.0f * size - lobe) * 0.5f + 0.5f);
    for (auto side : { -1.0f, 1.0f })
    {
        // Each side lobe is a circle of radius 9.5 centred 9.5 units to one side, so the two lobes
        // touch at the origin.
        const auto figure = circle (origin.translated (side * lobe, 0.0f), lobe);
        fill (g, figure, ink.soft.withMultipliedAlpha (0.45f));
        strokeWith (g, figure, 1.0f, ink.soft);
    }
    const auto cardioid = traced (0.0f, twoPi, 120, [&] (float angle) {
        // The radius size × (1 + cos a) is 16 at a = 0, straight up, and falls to 0 at a = π, back
        // at the origin, so the pattern points forward and has its null at the pickup point.
        const auto radius = size * (1.0f + std::cos (angle));
        return Point<float> (origin.x + radius * std::sin (angle), origin.y - radius * std::cos (angle));
    });
    strokeWith (g, cardioid, 1.5f, ink.strong);
    fill (g, circle (origin, 1.7f), ink.strong);
}

void detune (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // Two copies a little apart in pitch drifting in and out of step.
    strokeWith (g, sine (area, 3.5f), 1.1f, ink.soft);
    strokeWith (g, sine (area, 3.0f), 1.5f, ink.strong);
}

void mono (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // Left and right folded into one centre channel.
    const Point<float> meet (area.getCentreX() + 2.0f, area.getCentreY());
    // The two inputs start 3 units in from the area's top-left and bottom-left corners.
    for (auto from : { area.getTopLeft().translated (3.0f, 3.0f), area.getBottomLeft().translated (3.0f, -3.0f) })
    {
        Path input;
        input.startNewSubPath (from);
        // The control points make each input leave its corner and enter the meeting point
        // horizontally.
        input.cubicTo (from.translated (14.0f, 0.0f), meet.translated (-12.0f, 0.0f), meet);
        strokeWith (g, input, 1.2f, ink.soft);
        fill (g, circle (from, 1.8f), ink.soft);
    }
    strokeWith (g, segment (meet, { area.getRight() - 4.0f, meet.y }), 2.0f, ink.strong);
    Path head;
    // The arrowhead's tip touches the area's right edge. It is 5 units long and 6 tall, covering
    // the last unit of the shaft that stops at right − 4.
    head.addTriangle (area.getRight(), meet.y, area.getRight() - 5.0f, meet.y - 3.0f, area.getRight() - 5.0f, meet.y + 3.0f);
    fill (g, head, ink.strong);
    fill (g, circle (meet, 2.0f), ink.strong);
}

// --- Space: reverbs and delay -------------------------------------------------------------

void hall (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // A large room's answer to a click: early reflections, then a long, dense, fading tail.
    const auto floor = area.getBottom() - 1.0f;
    const auto top = area.getY() + 1.0f;
    strokeWith (g, segment ({ area.getX(), floor }, { area.getRight(), floor }), 0.6f, ink.soft);
    strokeWith (g, segment ({ area.getX() + 3.0f, floor }, { area.getX() + 3.0f, top }), 1.6f, ink.strong);

    // The fixed seed keeps the tail's pattern the same on every run, as for the hiss in washed.
    juce::Random scatter (7);
    const auto tailStart = area.getX() + 8.0f;
    // Bars are spaced every 1.25 units from 8 units in until half a unit before the right edge.
    for (float x = tailStart; x < area.getRight() - 0.5f; x += 1.25f)
    {
        // The tail falls by a factor of e over every 17 units: 17 units in it is at 0.37 of its
        // start. Each bar is then scaled by a random 0.45 to 1.0.
        const auto decay = std::exp (-(x - tailStart) / 17.0f);
        const auto height = (floor - top) * 0.8f * decay * (0.45f + 0.55f * scatter.nextFloat());
        strokeWith (g, segment ({ x, floor }, { x, floor - height }), 0.7f, ink.strong.withAlpha (0.75f));
    }
    // The dashed envelope sits at 0.82 of the height, just above the 0.8 ceiling of the bars, so
    // it outlines the tallest ones.
    dashed (g, curve (tailStart, area.getRight(), [&] (float x) { return floor - (floor - top) * 0.82f * std::exp (-(x - tailStart) / 17.0f); }),
            0.7f, ink.soft);
}

void plate (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // A thin steel sheet hung in a frame, rippling from its driver.
    strokeWith (g, rounded (area, 1.5f), 0.8f, ink.soft);
    // The sheet is a skewed quadrilateral. Each corner is pulled a different distance from the
    // area's matching corner, so the plate looks hung at an angle.
    const Point<float> corners[] { { area.getX() + 9.0f, area.getY() + 7.5f }, { area.getRight() - 11.0f, area.getY() + 4.0f },
                                   { area.getRight() - 8.0f, area.getBottom() - 7.0f }, { area.getX() + 11.0f, area.getBottom() - 3.5f } };
    // The anchors are listed in the same clockwise order as the sheet's corners, so anchor i wires
    // to corner i.
    const Point<float> anchors[] { area.getTopLeft(), area.getTopRight(), area.getBottomRight(), area.getBottomLeft() };

    Path sheet;
    sheet.addQuadrilateral (corners[0].x, corners[0].y, corners[1].x, corners[1].y, corners[2].x, corners[2].y, corners[3].x, corners[3].y);
    fill (g, sheet, ink.soft.withMultipliedAlpha (0.45f));
    for (int i = 0; i < 4; ++i)
        strokeWith (g, segment (anchors[i], corners[i]), 0.6f, ink.soft);
    strokeWith (g, sheet, 1.2f, ink.strong);

    // The ripples centre on the midpoint of the diagonal from corner 0 to corner 2.
    const auto centre = (corners[0] + corners[2]) * 0.5f;
    // This clip lasts to the end of the function, so all the ripples are cut to the sheet's
    // outline.
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (sheet);
    for (int ring = 1; ring <= 4; ++ring)
    {
        Path ripple;
        // Ring n is an ellipse 9n wide and 5.4n tall, tilted −0.08 radians about the centre. Its
        // alpha drops by 0.15 per ring, from 0.6 down to 0.15.
        const auto r = 4.5f * (float) ring;
        ripple.addEllipse (Rectangle<float> (r * 2.0f, r * 1.2f).withCentre (centre));
        ripple.applyTransform (juce::AffineTransform::rotation (-0.08f, centre.x, centre.y));
        strokeWith (g, ripple, 0.8f, ink.strong.withAlpha (0.75f - 0.15f * (float) ring));
    }
    fill (g, circle (centre, 1.5f), ink.strong);
}

void spring (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // A coil stretched between two mounts, as in a guitar amplifier's reverb tank.
    const auto left = area.getX() + 6.0f;
    const auto right = area.getRight() - 6.0f;
    const auto turns = 8.5f;
    // The horizontal distance the coil advances per turn. With loop at 62% of it, each turn swings
    // back past the previous one and the loops overlap.
    const auto pitch = (right - left) / turns;
    const auto loop = pitch * 0.62f;
    const auto height = area.getHeight() * 0.36f;

    // At t = 0 the coil is at (left, top of swing), where the lead-in wire drawn next meets it. At
    // t = 8.5 × 2π, sin is 0 and cos is −1, so it ends exactly at right, at the bottom of its
    // swing.
    const auto coil = traced (0.0f, turns * twoPi, 900, [&] (float t) {
        return Point<float> (left + pitch * t / twoPi + loop * std::sin (t), area.getCentreY() - height * std::cos (t));
    });
    strokeWith (g, segment ({ area.getX() + 3.5f, area.getCentreY() - height }, { left, area.getCentreY() - height }), 1.2f, ink.strong);
    strokeWith (g, coil, 1.1f, ink.strong);
    // The two mounts are 3.5 units wide and extend 4 units beyond the coil's swing at the top and
    // the bottom.
    for (auto x : { area.getX(), area.getRight() - 3.5f })
        fill (g, rounded ({ x, area.getCentreY() - height - 4.0f, 3.5f, height * 2.0f + 8.0f }, 1.0f), ink.strong);
}

void slap (juce::Graphics& g, Rectangle<float> area, const Inks& ink)
{
    // One sound thrown back by a near wall: a few distinct, quieter repeats.
    const auto floor = area.getBottom() - 1.0f;
    strokeWith (g, segment ({ area.getX(), floor }, { area.getRight(), floor }), 0.6f, ink.soft);

    const float heights[] { 1.0f, 0.58f, 0.32f, 0.17f };
    // Four bars spread from x + 4 to right − 4 leave three equal gaps.
    const auto spacing = (area.getWidth() - 8.0f) / 3.0f;
    const auto full = area.getHeight() - 3.0f;
    for (int i = 0; i < 4; ++i)
    {
        const auto x = area.getX() + 4.0f + spacing * (float) i;
        // Each bar is 3.4 wide and stands on the floor at its share of the full height. Its alpha
        // falls 1, 0.82, 0.64, 0.46 along with its height.
        const auto bar = Rectangle<float> (3.4f, full * heights[i]).withBottomY (floor).withCentre ({ x, floor - full * heights[i] * 0.5f });
        fill (g, rounded (bar, 1.2f), ink.strong.withAlpha (1.0f - 0.18f * (float) i));

        // Only the first three bars send a dashed bounce, each arcing from 1.5 above its own top
        // to 1.5 above the next bar's top.
        if (i < 3)
        {
            Path bounce;
            const auto fromTop = floor - full * heights[i] - 1.5f;
            bounce.startNewSubPath (x + 2.5f, fromTop);
            bounce.quadraticTo (x + spacing * 0.5f, fromTop - 4.0f, x + spacing - 2.5f, floor - full * heights[i + 1] - 1.5f);
            dashed (g, bounce, 0.7f, ink.strong.withAlpha (0.6f), 1.2f, 1.1f);
        }
    }
}
} // namespace

// Fills the whole canvas with the mode's tinted tile and draws the mode's diagram on top of it.
void modePicture (Canvas& c, Mode mode)
{
    auto& g = c.g();
    const auto ink = inksOf (mode);

    Path tile;
    // Insetting by half a unit keeps the tile's antialiased edge inside the canvas.
    tile.addRoundedRectangle (c.bounds().reduced (0.5f), 5.0f);
    g.setColour (ink.tint);
    g.fillPath (tile);

    // The picture is drawn 6 units in from the sides and 5 from the top and bottom. On the 72 x 42
    // area named above, that leaves 60 x 32 for the painters.
    const auto area = c.bounds().reduced (6.0f, 5.0f);
    using Painter = void (*) (juce::Graphics&, Rectangle<float>, const Inks&);
    // The order must match the Mode enum exactly, since the mode's number indexes this array:
    // twenty entries, four per module.
    static constexpr Painter painters[] { degrade, resample, flatten, washed, tube,    tape,    rectify, fuzz,   device, cabinet,
                                          monitors, vintage, haas,   midSide, detune, mono,   hall,    plate,   spring, slap };
    painters[(int) mode](g, area, ink);
}
} // namespace pictures
