#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Common/PeakFollower.h"
#include "GUI/DruboModuleComponent/Scalable.h"
#include "GUI/FrameClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

// The small two-bar meter of a module panel: the output peaks of its module's level record,
// left and right, with a smooth rise and fall and a peak line held for two seconds. It looks at
// its levels 60 times a second while it is on screen, except while the preset browser covers it,
// and redraws only when the new frame would differ from the last one drawn; inside a disabled
// panel it reads silence.
class SmallMeter : public juce::Component,
                   public juce::MultiTimer,
                   public Scalable
{
public:
    // The record is read, never written, and must outlive the meter.
    explicit SmallMeter (MeterSource& source);
    ~SmallMeter() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The colour of the lit parts and the peak lines, from the next frame on.
    virtual void setFillColor (juce::Colour colour);

    // 0 steps a frame (redrawn when it changed), 1 and 2 end the left and the right peak hold.
    // The frames come with the window's refresh while the meter is on screen.
    void timerCallback (int timerID) override;
    const FrameTicker& getFrameTicker() const noexcept { return frames.getTicker(); }

    // One frame of the level record: the peak holds and the bars' motion step once. Returns
    // whether the meter would now draw other pixels than at its last paint.
    bool advanceFrame();

    enum TimerId
    {
        frameTimer = 0,
        leftHoldTimer = 1,
        rightHoldTimer = 2
    };

    // One channel as the last frame left it: the held and the shown positions (0..1 on the
    // meter's scale), its bar and its peak line (empty while nothing is held).
    struct ChannelView
    {
        float held = 0.0f;
        float shown = 0.0f;
        juce::Rectangle<float> bar;
        juce::Rectangle<float> peakLine;
    };
    ChannelView getChannel (int channel) const;
    juce::Colour getFillColour() const noexcept { return fillColour; }
    float getCornerSize() const noexcept { return cornerSize; }

    // What a frame draws, in whole pixels: two frames with equal views draw the same pixels.
    struct FrameView
    {
        struct Bar
        {
            juce::Rectangle<int> lit;  // up to the level, or to 0 dB on a main meter
            juce::Rectangle<int> over; // above 0 dB on a main meter, in red
            juce::Rectangle<int> line; // the held peak, empty while nothing is held
            juce::Colour lineColour;
            bool operator== (const Bar&) const noexcept;
        };
        std::array<Bar, 2> bars;
        juce::Colour fill;
        juce::String readout;
        bool operator== (const FrameView& other) const noexcept { return bars == other.bars && fill == other.fill && readout == other.readout; }
        bool operator!= (const FrameView& other) const noexcept { return ! (*this == other); }
    };
    virtual FrameView frameView() const;

protected:
    // Reads the level record into the peak holds and the motion.
    virtual void stepLevels();

    // One frame of both channels: each value's position on the scale, the peak hold (renewed by a
    // higher position, or an equal one above the bottom too when renewOnEqual), then the motion.
    void stepChannels (float leftValue, float rightValue, const juce::NormalisableRange<float>& scale,
                       float topDb, bool renewOnEqual);

    // Fills the rounded bar clipped to a part of it.
    void fillBarPart (juce::Graphics&, juce::Rectangle<float> bar, juce::Rectangle<int> part, juce::Colour) const;
    void paintEmptyBars (juce::Graphics&) const;
    // The bars of a view: the empty bars, then each lit part, red part and peak line.
    void paintBars (juce::Graphics&, const FrameView&);

    float heldLeft = 0.0f;
    float heldRight = 0.0f;
    juce::Colour fillColour { juce::Colours::black };
    MeterSource& source;
    // Stepped once per frame: only the coefficients act, those of 200 ms at 60 steps a second.
    PeakFollower leftFollower;
    PeakFollower rightFollower;
    float cornerSize = 1.0f;
    juce::Rectangle<float> leftBar, rightBar;
    juce::Rectangle<float> leftPeakLine, rightPeakLine;
    int refreshRate = 60;    // frames per second
    int peakHoldTime = 2000; // ms
    juce::NormalisableRange<float> range;

private:
    // Off screen nothing runs; a hold that would have ended meanwhile ends now.
    void endHolds();

    // The view of the last paint; none before the first.
    std::optional<FrameView> paintedView;
    ShownFrames frames { *this, 1000 / refreshRate, [this] { timerCallback (frameTimer); },
                         [this] (bool shown) { if (! shown) endHolds(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallMeter)
};

// The editor's input or output meter: the processor's own input or output pair, on the dB
// scale of the matching gain fader, red above 0 dB, with the higher held peak written above
// the bars.
class MainMeter : public SmallMeter
{
public:
    enum Mode
    {
        Input = 0,
        Output = 1
    };

    MainMeter (MeterSource& source, Mode mode, const juce::NormalisableRange<float>& gainRange);
    ~MainMeter() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    FrameView frameView() const override;

    // What the readout shows for the peaks held now.
    juce::String getReadout() const;
    juce::Rectangle<int> getTextArea() const noexcept { return textArea; }
    float getZeroPosition() const noexcept { return zeroPosition; }
    const juce::Font& getFont() const noexcept { return font; }

protected:
    void stepLevels() override;

private:
    juce::NormalisableRange<float> valueRange;
    Mode mode;
    juce::Rectangle<int> textArea;
    float zeroPosition;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMeter)
};
