/*
 * Runs the module and main level meters one frame at a time. Each frame reads the shared level
 * record, turns both channels into held peaks and smoothed positions, builds a FrameView in whole
 * pixels, and repaints only when that view differs from the one last painted. MainMeter keeps
 * SmallMeter's stepping and painting and overrides the source pair, the scale and the view, adding
 * a red part above 0 dB and a readout. The frame tick and both hold timers all go through
 * timerCallback, which does nothing while the preset browser covers the meter.
 */
#include "GUI/Meters/Meters.h"

#include "GUI/Meters/MeterScale.h"
#include "GUI/PresetBrowserCover.h"
#include "GUI/Stylesheet.h"

#include <cmath>

namespace
{
// The follower's coefficient for 200 ms at 60 frames a second: 31.87 % of the way per frame.
const double frameCoefficient = 1.0 - std::exp (-4.605 / 12.0);

PeakFollower frameFollower()
{
    // Both channels start from this same setting, and after the 12 frames of 200 ms only e^-4.605,
    // about 1 %, of a step is left.
    return { 0.0, 60.0, 200.0, frameCoefficient, frameCoefficient, 0.0, -4.605, 0, 0.0 };
}

// The meters of panels right of this fraction of the content's width lie under the open browser.
constexpr float meterCoveredFraction = 0.35f;
} // namespace

// --- SmallMeter -----------------------------------------------------------------------------

SmallMeter::SmallMeter (MeterSource& meterSource)
    : source (meterSource),
      leftFollower (frameFollower()),
      rightFollower (frameFollower()),
      range (MeterScale::smallMeterRange())
{
    // Not opaque: the bars are rounded and apart, and the panel face must show around them. The
    // X11 peer clears what it repaints, so an opaque meter would leave black there.
    setOpaque (false);
    // The framework no longer clips painting to the bounds, so every fill here must stay inside
    // the component.
    setPaintingIsUnclipped (true);
}

SmallMeter::~SmallMeter()
{
    stopTimer (leftHoldTimer);
    stopTimer (rightHoldTimer);
}

void SmallMeter::setFillColor (juce::Colour colour)
{
    fillColour = colour;
}

SmallMeter::ChannelView SmallMeter::getChannel (int channel) const
{
    // Index 0 is the left channel and any other index the right.
    if (channel == 0)
        return { heldLeft, (float) leftFollower.state, leftBar, leftPeakLine };
    return { heldRight, (float) rightFollower.state, rightBar, rightPeakLine };
}

void SmallMeter::stepChannels (float leftValue, float rightValue, const juce::NormalisableRange<float>& scale,
                               float topDb, bool renewOnEqual)
{
    // The fields are references, so the loop writes each channel's hold, line and follower back
    // into the members.
    struct Channel
    {
        float value;
        float& held;
        juce::Rectangle<float>& bar;
        juce::Rectangle<float>& line;
        PeakFollower& follower;
        int holdTimer;
    };
    Channel channels[] { { leftValue, heldLeft, leftBar, leftPeakLine, leftFollower, leftHoldTimer },
                         { rightValue, heldRight, rightBar, rightPeakLine, rightFollower, rightHoldTimer } };

    for (auto& c : channels)
    {
        const auto position = MeterScale::levelToPosition (c.value, scale, topDb);

        // Silence renewing a hold of silence would change nothing but restart its timer.
        if (position > c.held || (renewOnEqual && position == c.held && position > 0.0f))
        {
            c.held = position;
            // Silence holds no line: one at the very bottom would read as a trace of level.
            c.line = position > 0.0f ? MeterScale::peakLine (c.bar, position, scaleFactor) : juce::Rectangle<float>();
            // Each new or renewed peak restarts that channel's two-second hold.
            startTimer (c.holdTimer, peakHoldTime);
        }

        // The follower's own state, not this local copy, is what getChannel reports as the shown
        // position.
        double moving = position;
        c.follower.process (moving);
    }
}

void SmallMeter::fillBarPart (juce::Graphics& g, juce::Rectangle<float> bar, juce::Rectangle<int> part, juce::Colour colour) const
{
    juce::Graphics::ScopedSaveState state (g);
    // Clipping the whole rounded bar to the part keeps the rounded corners at the bar's ends,
    // while the part's top edge stays straight.
    g.reduceClipRegion (part);
    g.setColour (colour);
    g.fillRoundedRectangle (bar, cornerSize);
}

void SmallMeter::paintEmptyBars (juce::Graphics& g) const
{
    g.setColour (Stylesheet::SMALL_METER_BG);
    g.fillRoundedRectangle (leftBar, cornerSize);
    g.fillRoundedRectangle (rightBar, cornerSize);
}

bool SmallMeter::FrameView::Bar::operator== (const Bar& other) const noexcept
{
    return lit == other.lit && over == other.over && line == other.line && lineColour == other.lineColour;
}

void SmallMeter::stepLevels()
{
    // A switched-off module reads silence.
    const auto enabled = isEnabled();
    // The scale ends at 0 dB, and an equal peak does not renew the hold, so a steady level lets it
    // expire.
    stepChannels (enabled ? (float) source.outL : 0.0f, enabled ? (float) source.outR : 0.0f, range, 0.0f, false);
}

bool SmallMeter::advanceFrame()
{
    stepLevels();
    // Before the first paint there is no view to compare against, so the first frame always
    // repaints.
    return ! paintedView.has_value() || frameView() != *paintedView;
}

SmallMeter::FrameView SmallMeter::frameView() const
{
    FrameView view;
    view.fill = fillColour;
    for (int i = 0; i < 2; ++i)
    {
        const auto channel = getChannel (i);
        auto& bar = view.bars[(size_t) i];
        bar.lit = MeterScale::barPart (channel.bar, 0.0f, channel.shown);
        if (! channel.peakLine.isEmpty())
            bar.line = channel.peakLine.toNearestInt();
        bar.lineColour = fillColour;
    }
    return view;
}

void SmallMeter::paintBars (juce::Graphics& g, const FrameView& view)
{
    // The painted view is stored so that advanceFrame compares against what is actually on screen.
    paintedView = view;
    paintEmptyBars (g);

    const std::array<juce::Rectangle<float>, 2> bars { leftBar, rightBar };
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& parts = view.bars[i];
        // The red part and the peak line are filled after the lit part, so they draw over it.
        fillBarPart (g, bars[i], parts.lit, view.fill);
        if (! parts.over.isEmpty())
            fillBarPart (g, bars[i], parts.over, Stylesheet::MAIN_METER_PEAK);
        if (! parts.line.isEmpty())
            fillBarPart (g, bars[i], parts.line, parts.lineColour);
    }
}

void SmallMeter::paint (juce::Graphics& g)
{
    paintBars (g, frameView());
}

void SmallMeter::resized()
{
    const auto bars = MeterScale::smallMeterBars (getWidth(), getHeight());
    leftBar = bars.left;
    rightBar = bars.right;
    cornerSize = bars.cornerSize;
}

void SmallMeter::endHolds()
{
    stopTimer (leftHoldTimer);
    stopTimer (rightHoldTimer);
    heldLeft = heldRight = 0.0f;
    leftPeakLine = rightPeakLine = {};
}

void SmallMeter::timerCallback (int timerID)
{
    // A hold timer that fires while the meter is covered is not stopped, so its line stays until
    // the timer fires again once uncovered.
    if (isUnderOpenPresetBrowser (*this, meterCoveredFraction))
        return;

    switch (timerID)
    {
        case frameTimer:
            if (advanceFrame())
                repaint();
            break;
        case leftHoldTimer:
            heldLeft = 0.0f;
            leftPeakLine = {};
            // Stopping the timer here makes each hold a single shot until the next peak restarts
            // it.
            stopTimer (leftHoldTimer);
            break;
        case rightHoldTimer:
            heldRight = 0.0f;
            rightPeakLine = {};
            stopTimer (rightHoldTimer);
            break;
        default:
            break;
    }
}

// --- MainMeter ------------------------------------------------------------------------------

MainMeter::MainMeter (MeterSource& meterSource, Mode meterMode, const juce::NormalisableRange<float>& gainRange)
    : SmallMeter (meterSource),
      valueRange (gainRange),
      mode (meterMode),
      zeroPosition (valueRange.convertTo0to1 (0.0f)),
      font (Stylesheet::getNexaRegular())
{
    // An alpha of 0x99 lets the panel show through the lit bars.
    setFillColor (Stylesheet::GRAY_800.withAlpha ((juce::uint8) 0x99));
    setOpaque (false);
}

MainMeter::~MainMeter() = default;

juce::String MainMeter::getReadout() const
{
    // The readout shows the higher of the two channels' held peaks.
    return MeterScale::readoutText (std::max (heldLeft, heldRight), valueRange);
}

void MainMeter::stepLevels()
{
    const auto input = mode == Input;
    // The fader range's end is the top, so levels above 0 dB stay visible. Renewing on an equal
    // peak keeps a steady level's readout and line held.
    stepChannels (input ? (float) source.inL : (float) source.outL, input ? (float) source.inR : (float) source.outR,
                  valueRange, valueRange.end, true);
}

SmallMeter::FrameView MainMeter::frameView() const
{
    FrameView view;
    view.fill = fillColour;
    view.readout = getReadout();
    for (int i = 0; i < 2; ++i)
    {
        const auto channel = getChannel (i);
        auto& bar = view.bars[(size_t) i];
        // With zeroPosition 0.8 and shown 0.9, the lit part runs from 0 to 0.8 and the red part
        // from 0.8 to 0.9.
        const auto upToZero = std::min (channel.shown, zeroPosition);
        bar.lit = MeterScale::barPart (channel.bar, 0.0f, upToZero);
        if (channel.shown > upToZero)
            bar.over = MeterScale::barPart (channel.bar, upToZero, channel.shown);
        if (! channel.peakLine.isEmpty())
            bar.line = channel.peakLine.toNearestInt();
        // The peak line turns red once the held peak is above 0 dB.
        bar.lineColour = channel.held > zeroPosition ? Stylesheet::MAIN_METER_PEAK : fillColour;
    }
    return view;
}

void MainMeter::paint (juce::Graphics& g)
{
    const auto view = frameView();

    g.setColour (Stylesheet::LABEL_COLOR);
    g.setFont (font);
    // The readout is drawn first, then the bars, in the area that resized worked out.
    g.drawFittedText (view.readout, textArea, juce::Justification::centred, 1);

    paintBars (g, view);
}

void MainMeter::resized()
{
    const auto layout = MeterScale::mainMeterLayout (getWidth(), getHeight(), scaleFactor);
    textArea = layout.textArea;
    leftBar = layout.bars.left;
    rightBar = layout.bars.right;
    cornerSize = layout.bars.cornerSize;
    // The font is rebuilt at 13 points times the scale whenever the layout changes.
    font = font.withPointHeight (13.0f * scaleFactor);
}
