/*
 * Builds the editor's content: the master controls bound to their parameters, the preset bar and
 * browser, the help line, the meters, and one module panel per type with a shadow behind it, all
 * placed from design coordinates scaled to the current size. The module order is a property of the
 * parameter state: resized and updateGUI put each panel in the slot of its position, a panel drag
 * writes a new order under the processor's order lock, and the state listener moves the panels (or
 * shows the changed mark) when that property changes, hopping to the message thread when the
 * change comes from another one. The destructor removes the presenters, the state listener and the
 * panels' mouse listeners that the constructor installs.
 */
#include "PluginEditor/QuarvoEditorComponent.h"

#include "GUI/EmbeddedPictures.h"
#include "GUI/ImageDrawing.h"
#include "GUI/Stylesheet.h"
#include "PluginEditor/EditorAlert.h"
#include "PluginEditor/ModulePanels.h"
#include "PluginProcessor/ModuleOrder.h"
#include "PluginProcessor/PluginProcessor.h"

#include <cstdint>
#include <optional>

namespace
{
namespace design = ContentLayout::design;
using Type = PelboDspEffect::Type;

juce::AudioProcessorValueTreeState& parameterTree (QuarvoAudioProcessor& processor)
{
    // Every button and attachment in the constructor binds to this one tree.
    return *processor.getParameterManager().getAPVTS();
}

// The four looks of a master button, each picture twice the button's size at scale 1 and fitted
// into the whole button.
void dress (FourStateButton& button, const char* off, const char* offHover, const char* on, const char* onHover,
            const juce::String& help)
{
    button.offImage = EmbeddedPictures::image (off);
    button.offHoverImage = EmbeddedPictures::image (offHover);
    button.onImage = EmbeddedPictures::image (on);
    button.onHoverImage = EmbeddedPictures::image (onHover);
    button.helpText = help;
}
} // namespace

QuarvoEditorComponent::QuarvoEditorComponent (QuarvoAudioProcessor& owner)
    : processor (owner),
      state (parameterTree (owner).state),
      bypassButton ("Bypass Button", &parameterTree (owner), "master_bypass"),
      safetyButton ("Safety Button", &parameterTree (owner), "master_safety"),
      smoothButton ("Smoothing Button", &parameterTree (owner), "master_smooth"),
      linkButton ("Gain Link", &parameterTree (owner), "master_gain_link"),
      saveDialog (owner),
      inputAttachment (parameterTree (owner), "master_input", inputSlider),
      cutAttachment (parameterTree (owner), "master_locut", "master_hicut", cutSlider),
      mixAttachment (parameterTree (owner), "master_drywetmix", mixSlider),
      outputAttachment (parameterTree (owner), "master_output", outputSlider),
      presetWindow (owner.getPresetManager(), owner.getFavoritesManager()),
      presetCombo (owner.getPresetManager(), owner.getFavoritesManager(), presetWindow),
      inputMeter (owner, MainMeter::Input, owner.getParameterRecord ("master_input").range),
      outputMeter (owner, MainMeter::Output, owner.getParameterRecord ("master_output").range)
{
    // The background is kept at its own size here and rescaled in resized; the two logos are drawn
    // as they are.
    background = EmbeddedPictures::image ("BG_png");
    productLogo = EmbeddedPictures::image ("Hovrintarmelnexaedit_1_png");
    brandLogo = EmbeddedPictures::image ("Vorlix_Audio_png");

    dress (bypassButton, "Bypass_Button_Inactive_png", "Bypass_Button_Inactive_Hover_png", "Bypass_Button_Active_png",
           "Bypass_Button_Active_Hover_png", Stylesheet::BYPASS_STR);
    addAndMakeVisible (bypassButton);
    // The save button carries its own pictures and help text, so it is not dressed.
    addAndMakeVisible (saveButton);
    dress (smoothButton, "btn_smooth_inactive_png", "btn_smooth_inactive_hover_png", "btn_smooth_active_png",
           "btn_smooth_active_hover_png", Stylesheet::SMOOTHING_STR);
    addAndMakeVisible (smoothButton);
    dress (safetyButton, "btn_safety_inactive_png", "btn_safety_inactive_hover_png", "btn_safety_active_png",
           "btn_safety_active_hover_png", Stylesheet::SAFETY_STR);
    addAndMakeVisible (safetyButton);
    // A save button click opens the dialog, and its alerts appear inside this content.
    saveDialog.connect (saveButton);
    saveDialog.setAlertParent (this);
    dress (linkButton, "Link_Inactive_png", "Link_Inactive_Hover_png", "Link_Active_png", "Link_Active_Hover_png",
           Stylesheet::LINK_GAIN_STR);
    addAndMakeVisible (linkButton);

    addAndMakeVisible (presetCombo);

    // Each meter behind its fader, both at the back.
    inputSlider.setMode (SliderGeometry::gainFader);
    addAndMakeVisible (inputSlider, 0);
    // Inserted at index 0 after its fader, the meter goes below it.
    addAndMakeVisible (inputMeter, 0);
    inputSlider.helpText = Stylesheet::IN_GAIN_STR;

    mixSlider.setMode (SliderGeometry::mixKnob);
    mixSlider.helpText = Stylesheet::MIX_STR;
    addAndMakeVisible (mixSlider);

    outputSlider.setMode (SliderGeometry::gainFader);
    outputSlider.helpText = Stylesheet::OUT_GAIN_STR;
    addAndMakeVisible (outputSlider, 0);
    addAndMakeVisible (outputMeter, 0);

    // Both thumbs write their value as the low cut's record does: "440Hz", "1.5kHz".
    cutSlider.setMode (SliderGeometry::masterRange);
    cutAttachment.initialize();
    // The record's text converter is copied into the lambda by value, so the slider formats
    // without looking up the record again.
    cutSlider.textFromValueFunction = [toText = processor.getParameterRecord ("master_locut").floatToText] (double v)
    { return toText ((float) v, 100); };
    addAndMakeVisible (cutSlider);

    // The help line hears every move inside the content.
    addAndMakeVisible (helpText);
    // Put behind every other child, so each control and panel lies over the help line.
    helpText.toBack();
    addMouseListener (&helpText, true);

    // Panel i is made for type i, which is what panelForEntry relies on when it indexes the array
    // by a type number.
    for (int type = 0; type < QuarvoAudioProcessor::numModules; ++type)
        modulePanels.add (createModulePanel (processor, static_cast<Type> (type)));

    for (auto* panel : modulePanels)
    {
        addAndMakeVisible (panel);
        // Each shadow is owned by moduleShadows, shares shadowImages, and is placed just below its
        // own panel in z-order.
        auto* shadow = moduleShadows.add (std::make_unique<ModuleShadow> (shadowImages, *panel));
        addAndMakeVisible (shadow);
        shadow->toBehind (panel);
    }

    // In front of everything, and kept there: a panel that comes to the front under the pointer
    // must not cover the open browser.
    addChildComponent (presetWindow);
    presetWindow.setAlwaysOnTop (true);

    setWantsKeyboardFocus (true);
    state.addListener (this);

    // Without nested children, a panel's own surface reaches mouseDown and mouseDrag here, while
    // its inner controls do not.
    for (auto* panel : modulePanels)
        panel->addMouseListener (this, false);

    // Not buffered to an image: the panels are, and the content's own drawing is one copy of the
    // background where a repaint needs it. A cache of the whole content would be copied through
    // the meters' scattered regions at every frame, which costs the renderer more than that.


    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &outputMeter, &inputMeter, &linkButton, &cutSlider, &inputSlider, &outputSlider, &bypassButton, &safetyButton,
             &smoothButton, &mixSlider })
        control->addMouseListener (this, false);

    // The mark starts from the state as it stands; later changes arrive through the listener.
    presetCombo.setIsChanged ((bool) state.getProperty (QuarvoAudioProcessor::hasChangedId, false));

    // The presenter holds this, so the destructor removes it before the content goes.
    processor.getSaveFailureNotices().setPresenter ([this] (const juce::String& message)
    {
        EditorAlert::show (this, "Not saved", message, { "OK" }, nullptr);
    });

    // A preset the arrows pass over, or a clicked one, that does not load is said, not ignored.
    owner.getPresetManager().setLoadFailureHandler ([this] (const juce::String& message)
    {
        EditorAlert::show (this, "Preset not loaded", message, { "OK" }, nullptr);
    });
}

QuarvoEditorComponent::~QuarvoEditorComponent()
{
    // The presenters are cleared first, so no later failure aims an alert at a component being
    // destroyed.
    processor.getSaveFailureNotices().setPresenter (nullptr);
    processor.getPresetManager().setLoadFailureHandler (nullptr);
    EditorAlert::closeAllInside (*this);
    state.removeListener (this);
    for (auto* panel : modulePanels)
        panel->removeMouseListener (this);
    removeMouseListener (&helpText);
}

//==============================================================================
bool QuarvoEditorComponent::presetWindowIsVisible() const
{
    return presetWindow.isVisible();
}

juce::Rectangle<int> QuarvoEditorComponent::slotAt (int position) const
{
    // An out-of-range position gives an empty rectangle; before the first resized, moduleSlots is
    // empty, so every position gets one.
    return juce::isPositiveAndBelow (position, (int) moduleSlots.size()) ? moduleSlots[(size_t) position] : juce::Rectangle<int>();
}

DruboModuleComponent* QuarvoEditorComponent::panelForEntry (const juce::var& entry) const
{
    const auto type = (int) entry;
    // A type outside 0 to modulePanels.size() - 1 gives nullptr, and callers then skip that entry.
    return juce::isPositiveAndBelow (type, modulePanels.size()) ? modulePanels[type] : nullptr;
}

DruboModuleComponent* QuarvoEditorComponent::panelOf (const juce::Component* component) const
{
    for (auto* panel : modulePanels)
        if (panel == component)
            return panel;
    return nullptr;
}

void QuarvoEditorComponent::updateGUI()
{
    const auto order = processor.getOrderArray();
    // Entries without a panel are skipped while the position still counts up, so each panel keeps
    // its own slot.
    for (int position = 0; position < order.size(); ++position)
        if (auto* panel = panelForEntry (order[position]))
            panel->setBoundsAnimated (slotAt (position));
}

//==============================================================================
void QuarvoEditorComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto isOrder = property == QuarvoAudioProcessor::processorOrderId;
    const auto isChangedMark = property == QuarvoAudioProcessor::hasChangedId;
    if (! isOrder && ! isChangedMark)
        return;

    // Read where the change was made, shown on the message thread.
    const auto changed = (bool) tree.getProperty (QuarvoAudioProcessor::hasChangedId, false);

    // Off the message thread, only the bool values and a SafePointer are captured; a content
    // deleted before the call runs is skipped.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([content = juce::Component::SafePointer<QuarvoEditorComponent> (this), isOrder, changed]
                                         {
                                             if (content == nullptr)
                                                 return;
                                             if (isOrder)
                                                 content->updateGUI();
                                             else
                                                 content->showChangedMark (changed);
                                         });
        return;
    }

    if (isOrder)
        updateGUI();
    else
        showChangedMark (changed);
}

void QuarvoEditorComponent::valueTreeRedirected (juce::ValueTree& tree)
{
    // A new tree may change both properties at once, so each update is run.
    valueTreePropertyChanged (tree, QuarvoAudioProcessor::processorOrderId);
    valueTreePropertyChanged (tree, QuarvoAudioProcessor::hasChangedId);
}

void QuarvoEditorComponent::showChangedMark (bool changed)
{
    presetCombo.setIsChanged (changed);
}

//==============================================================================
void QuarvoEditorComponent::mouseDown (const juce::MouseEvent&)
{
    // Any press on the content, one of its panels or a listed control closes the preset browser.
    presetWindow.setVisible (false);
}

void QuarvoEditorComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Only a panel's own surface: the content does not hear the controls inside a panel.
    if (auto* panel = panelOf (e.eventComponent))
        reorderForDrag (*panel);
}

void QuarvoEditorComponent::reorderForDrag (DruboModuleComponent& panel)
{
    std::optional<std::uint32_t> current;
    {
        // The order is read and converted under the read lock so that a write cannot change it
        // halfway.
        const juce::ScopedReadLock lock (processor.getOrderLock());
        current = ModuleOrder::fromVar (juce::var (processor.getOrderArray()));
    }

    // An order that is not one of the five modules each once is never rewritten from here.
    if (! current.has_value())
        return;

    SlotReorder::Order order {};
    // The packed order is split into one module type per slot.
    for (int slot = 0; slot < SlotReorder::numSlots; ++slot)
        order[(size_t) slot] = ModuleOrder::typeInSlot (*current, slot);

    // The new order comes from where the dragged panel's centre now lies among the slots; an
    // unchanged order writes nothing, so listeners hear only real moves.
    const auto moved = SlotReorder::orderAfterDrag (order, moduleSlots, SlotReorder::centreOf (panel.getBounds()), (int) panel.getType());
    if (moved == order)
        return;

    // A new array object: an array edited in place would compare equal to itself and tell nobody.
    const juce::ScopedWriteLock lock (processor.getOrderLock());
    state.setProperty (QuarvoAudioProcessor::processorOrderId, ModuleOrder::toVar (ModuleOrder::pack (moved)), nullptr);
}

//==============================================================================
void QuarvoEditorComponent::paint (juce::Graphics& g)
{
    // High quality for the logos drawn below; the black fill shows wherever the background does
    // not cover.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.fillAll (juce::Colours::black);

    drawImageAtWithinClip (g, scaledBackground, {});

    const auto productLogoArea = ContentLayout::placeExactly (design::productLogo, getWidth(), getHeight());
    // A logo is drawn only when its area meets the clip, so repaints of other regions, such as the
    // meters', skip it.
    for (const auto& [logo, area] : { std::pair (&brandLogo, brandLogoArea), std::pair (&productLogo, productLogoArea) })
        if (g.clipRegionIntersects (area.getSmallestIntegerContainer()))
            g.drawImage (*logo, area, juce::RectanglePlacement::centred);
}

void QuarvoEditorComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // Once per size: the window lays the content out twice for every new size.
    if (width > 0 && height > 0 && background.isValid()
        && (scaledBackground.getWidth() != width || scaledBackground.getHeight() != height))
        scaledBackground = rescaledOntoClear (background, width, height, juce::Graphics::mediumResamplingQuality);

    // Each child gets its design rectangle scaled to the current width and height.
    const auto place = [width, height] (juce::Component& child, juce::Rectangle<float> designBounds)
    { child.setBounds (ContentLayout::place (designBounds, width, height)); };

    place (presetCombo, design::presetBar);
    place (presetWindow, design::presetBrowser);
    place (helpText, design::helpLine);
    place (saveButton, design::saveButton);
    place (inputSlider, design::inputFader);
    // Each meter shares its fader's bounds and lies behind it.
    place (inputMeter, design::inputFader);
    place (outputSlider, design::outputFader);
    place (outputMeter, design::outputFader);
    place (linkButton, design::linkButton);
    place (cutSlider, design::cutSlider);
    place (mixSlider, design::mixSlider);
    place (smoothButton, design::smoothButton);
    place (safetyButton, design::safetyButton);
    place (bypassButton, design::bypassButton);

    // The slots are recomputed for each size, and panels are placed in them directly, while
    // updateGUI animates them.
    moduleSlots = ContentLayout::slots (width, height);

    const auto order = processor.getOrderArray();
    for (int position = 0; position < order.size(); ++position)
        if (auto* panel = panelForEntry (order[position]))
            panel->placeInSlot (slotAt (position));

    // Cached for paint, which reads it on every repaint.
    brandLogoArea = ContentLayout::placeExactly (design::brandLogo, width, height);
}
