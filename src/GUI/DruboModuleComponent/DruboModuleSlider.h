#pragma once

#include "GUI/DruboModuleComponent/Scalable.h"
#include "GUI/DruboModuleComponent/SliderGeometry.h"
#include "GUI/HelpEmitter.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The one slider of the editor: every knob, fader and range bar. Its mode (SliderGeometry::Mode)
// chooses the framework style, the pictures, the geometry, the value arc, the label and the help
// text. The label shows the slider's name, and its value while the pointer is over it (and a
// little after). Shift gives a fine drag; a command-click returns it to its default value.
class DruboModuleSlider : public juce::Slider,
                          public Scalable,
                          public juce::Timer,
                          public HelpEmitter
{
public:
    // Draws every mode; meant for DruboModuleSlider only.
    class DruboSliderLnf : public juce::LookAndFeel_V4
    {
    public:
        DruboSliderLnf();

        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                               float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
        void drawLinearSliderBackground (juce::Graphics&, int, int, int, int, float, float, float,
                                         juce::Slider::SliderStyle, juce::Slider&) override
        {
        }
        void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                    float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                    juce::Slider&) override;
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
        int getSliderThumbRadius (juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    private:
        void drawArcs (juce::Graphics&, const DruboModuleSlider&, juce::Rectangle<float> sliderBounds,
                       juce::Point<float> centre, float sliderPosProportional, float startAngle, float endAngle);

        // Cleared and refilled on every knob, so painting does not allocate them anew.
        juce::Path trackArc, valueArc;

        juce::Image mixKnob, mixKnobIndicator, whiteKnob, whiteKnobIndicator, twoWayBackground, outKnobIndicator,
            micHandleHover, micHandleNormal, micSliderTrack;
    };

    explicit DruboModuleSlider (const juce::String& name);
    ~DruboModuleSlider() override;

    // Stores the mode and applies its framework style.
    void setMode (int newMode);

    // The accent colour of the value arcs and of the module range bar.
    void setRingColor (juce::Colour colour);

    // What the label shows now: the name, or the value while "show_value" is set. Range sliders
    // answer "Lo" and "Hi", or their two values.
    juce::String getLabelText();
    juce::String getLowLabelText();
    juce::String getHighLabelText();
    bool isShowingValue() const;

    // Range sliders explain the thumb nearer the pointer; the others their stored text.
    juce::String getHelpText() const override;
    // The same for a pointer at x in the slider's own coordinates.
    juce::String getHelpTextAt (float x) const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    bool isFineDragging() const noexcept { return fineDrag; }
    float getDragLength() const noexcept { return dragLength; }

    // The drawing mode (SliderGeometry::Mode). Owners may write it directly for the knob modes;
    // for the range modes they then set the two-value style themselves.
    int mode = SliderGeometry::mainKnob;

private:
    bool hasTwoValueStyle() const;

    const juce::Identifier showValueKey { "show_value" };
    float hoverDelay = 100.0f;
    float dragLength = 250.0f;
    float fineDragLength = 1000.0f;
    bool fineDrag = false;
    DruboSliderLnf lookAndFeel;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DruboModuleSlider)
};
