#include "PluginEditor/QuarvoEditorComponent.h"

#include "GUI/EmbeddedPictures.h"
#include "PluginEditor/ModulePanels.h"
#include "PluginProcessor/PluginProcessor.h"

namespace
{
// The slot row in fractions of the 982 x 520 design: five panels of 160 x 426 with gaps of 4.
constexpr float slotAreaX = 16.0f / 982.0f;
constexpr float slotAreaY = 57.0f / 520.0f;
constexpr float slotAreaWidth = 816.0f / 982.0f;
constexpr float slotAreaHeight = 426.0f / 520.0f;
} // namespace

QuarvoEditorComponent::QuarvoEditorComponent (QuarvoAudioProcessor& owner)
    : processor (owner)
{
    background = EmbeddedPictures::image ("BG_png");

    for (int type = 0; type < QuarvoAudioProcessor::numModules; ++type)
    {
        auto* panel = modulePanels.add (createModulePanel (processor, static_cast<PelboDspEffect::Type> (type)));
        addAndMakeVisible (panel);
    }

    setBufferedToImage (true);
}

QuarvoEditorComponent::~QuarvoEditorComponent() = default;

void QuarvoEditorComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    // Only the part that is repainted: the software renderer clips a whole image line by line,
    // which for the full background would cost more than the meters' small repaints themselves.
    const auto area = g.getClipBounds().getIntersection (scaledBackground.getBounds());
    if (! area.isEmpty())
        g.drawImageAt (scaledBackground.getClippedImage (area), area.getX(), area.getY());
}

void QuarvoEditorComponent::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (getWidth() > 0 && getHeight() > 0 && background.isValid())
        scaledBackground = background.rescaled (getWidth(), getHeight(), juce::Graphics::mediumResamplingQuality);

    auto area = juce::Rectangle<float> (slotAreaX * w, slotAreaY * h, slotAreaWidth * w, slotAreaHeight * h);
    const auto slotWidth = area.getWidth() * 160.0f / 816.0f;
    const auto gap = 4.0f * area.getWidth() / 816.0f;

    juce::Array<juce::Rectangle<int>> slots;
    for (int i = 0; i < QuarvoAudioProcessor::numModules; ++i)
    {
        slots.add (area.removeFromLeft (slotWidth).toNearestInt());
        area.removeFromLeft (gap);
    }

    const auto order = processor.getOrderArray();
    for (int position = 0; position < order.size(); ++position)
    {
        const auto type = (int) order[position];
        if (juce::isPositiveAndBelow (type, modulePanels.size()))
        {
            auto* panel = modulePanels[type];
            const auto slot = slots[position];
            panel->setBounds (slot);
            panel->setOriginalBounds (slot);
        }
    }
}
