#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Common/PeakFollower.h"
#include "GUI/DruboModuleComponent/Scalable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The small two-bar meter of a module panel: the output peaks of its module's level record,
// left and right, with a smooth rise and fall and a peak line held for two seconds. It redraws
// 60 times a second, except while the preset browser covers it; inside a disabled panel it reads
// silence.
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

    // 0 redraws, 1 and 2 end the left and the right peak hold.
    void timerCallback (int timerID) override;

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

protected:
    // One frame of both channels: each value's position on the scale, the peak hold (renewed by a
    // higher position, or an equal one too when renewOnEqual), then the motion. Returns the
    // positions to show.
    std::array<float, 2> stepChannels (float leftValue, float rightValue, const juce::NormalisableRange<float>& scale,
                                       float topDb, bool renewOnEqual);

    // Fills the rounded bar clipped to a part of it.
    void fillBarPart (juce::Graphics&, juce::Rectangle<float> bar, juce::Rectangle<int> part, juce::Colour) const;
    void paintEmptyBars (juce::Graphics&) const;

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

    // What the readout shows for the peaks held now.
    juce::String getReadout() const;
    juce::Rectangle<int> getTextArea() const noexcept { return textArea; }
    float getZeroPosition() const noexcept { return zeroPosition; }
    const juce::Font& getFont() const noexcept { return font; }

private:
    juce::NormalisableRange<float> valueRange;
    Mode mode;
    juce::Rectangle<int> textArea;
    float zeroPosition;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMeter)
};
