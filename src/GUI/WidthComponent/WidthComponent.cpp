/*
 * Builds the Width module's panel on the shared standard module base, handing it the Balance and
 * Bass Mono knobs and the wider small-knob row. The correlation display reads the processor's
 * correlation through a lambda and sits on the advanced page. The mode combo's index decides the
 * name and help text of the first large knob and the first small knob, both at construction and on
 * each change. The advanced page also gets four scale labels, painted in a font whose height
 * resized() keeps in step with the scale.
 */
#include "GUI/WidthComponent/WidthComponent.h"

#include "GUI/Stylesheet.h"
#include "PluginProcessor/PluginProcessor.h"

namespace
{
constexpr int monoMode = 3;
// In design units, between the "-1" label (x 15 to 28) and the "+1" label (x 132 to 145): the
// display runs from x 36 to 124.
const juce::Rectangle<float> correlationArea { 36.0f, 175.0f, 88.0f, 9.0f };
// Wider than the other panels' small knobs; the middle x 57.5 gives 58 at scale 1, 115 at scale 2.
const std::array<juce::Rectangle<float>, 3> widthSmallKnobRow { { { 8.0f, 346.0f, 45.0f, 41.0f },
                                                                  { 57.5f, 346.0f, 45.0f, 41.0f },
                                                                  { 107.0f, 346.0f, 45.0f, 41.0f } } };
} // namespace

const std::array<WidthComponent::ScaleLabel, 4> WidthComponent::scaleLabels { {
    { "L", { 43.0f, 232.0f, 6.0f, 11.0f }, true },
    { "R", { 110.0f, 232.0f, 8.0f, 11.0f }, true },
    { "-1", { 15.0f, 171.0f, 13.0f, 15.0f }, false },
    { "+1", { 132.0f, 171.0f, 13.0f, 15.0f }, false },
} };

WidthComponent::StereoKnobText WidthComponent::stereoKnobText (int modeIndex)
{
    if (modeIndex == monoMode)
        return { "Mono", "Reduces the width of the audio." };
    return { "Stereo", "Increases the width of the stereo image." };
}

WidthComponent::WidthComponent (Type moduleType, juce::AudioProcessorValueTreeState& parameters,
                                const ParameterManager::ParamData& power, const ParameterManager::ParamData& advanced,
                                const ParameterManager::ParamData& multibandMode, const ParameterManager::ParamData& multi,
                                QuarvoAudioProcessor& owner)
    : StandardModuleComponent (
        moduleType, parameters, power, advanced, multibandMode, multi, owner,
        { { { "Balance", "width_balance", SliderGeometry::wideCentredKnob, Stylesheet::WIDTH_BALANCE_STR,
              PanelGeometry::wideKnobColumn[0] },
            { "Bass Mono", "bass_mono", SliderGeometry::wideKnob, Stylesheet::WIDTH_BASSMONO_STR, PanelGeometry::wideKnobColumn[1] } },
          widthSmallKnobRow }),
      correlationMeter ([&owner] { return owner.getCorrelation(); })
{
    correlationMeter.helpText = Stylesheet::WIDTH_GONIOMETER_STR;
    addControl (correlationMeter, correlationArea, Page::advanced);
    // The display is added after the multiband button, so it would otherwise sit above it; the
    // button is raised again without taking focus.
    multiButton.toFront (false);

    labelFont = Stylesheet::getNexaRegular();

    // The knobs' label follows the mode from the start, and on every change after.
    modeCombo.onChange = [this]
    {
        applyMode();
        repaint();
    };
    applyMode();

    initialUpdate();
}

WidthComponent::~WidthComponent() = default;

void WidthComponent::applyMode()
{
    // With nothing selected the index is -1, which gives the "Stereo" text.
    const auto text = stereoKnobText (modeCombo.getSelectedItemIndex());
    for (auto* knob : { &getLargeKnob (0), &getSmallKnob (0) })
    {
        knob->setName (text.name);
        knob->helpText = text.helpText;
    }
}

void WidthComponent::setRingColor (juce::Colour colour)
{
    StandardModuleComponent::setRingColor (colour);
    // The colour is part of what the meter compares between frames, so its next tick repaints the
    // dot.
    correlationMeter.dotColour = colour;
}

void WidthComponent::paint (juce::Graphics& g)
{
    StandardModuleComponent::paint (g);
    if (! isAdvanced)
        return;

    // A disabled mode combo halves every label, so a dimmed label ends near 0.502 × 0.5 ≈ 0.25
    // alpha.
    const auto opacity = modeCombo.isEnabled() ? 1.0f : 0.5f;
    g.setFont (labelFont);
    for (const auto& label : scaleLabels)
    {
        const auto alpha = label.dimmed ? 0x80 / 255.0f : 1.0f;
        g.setColour (Stylesheet::LABEL_COLOR.withAlpha (alpha * opacity));
        g.drawFittedText (label.text, toPanel (label.area), juce::Justification::centred, 1, 0.0f);
    }
}

void WidthComponent::resized()
{
    StandardModuleComponent::resized();
    // The font is taken once in the constructor, and each layout only rescales it: 10 pt at scale
    // 1, 20 pt at scale 2.
    labelFont = labelFont.withPointHeight (10.0f * scaleFactor);
}
