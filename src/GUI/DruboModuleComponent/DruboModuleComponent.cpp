/*
 * Forms the base of a module panel. It binds the power, advanced, multiband mode and multi
 * switches to their parameters and listens to those parameters and to the state tree, reposting
 * any change that arrives off the message thread. Power and multiband state decide which children
 * are enabled, and the page, power and order decide which cached, rescaled background face is
 * drawn. The panel can be dragged and glides back to its slot on release. Listeners are added in
 * the constructor and removed in the destructor, and a derived panel calls initialUpdate once its
 * own parts exist.
 */
#include "GUI/DruboModuleComponent/DruboModuleComponent.h"

#include "GUI/EmbeddedPictures.h"
#include "GUI/ImageDrawing.h"
#include "GUI/Stylesheet.h"
#include "PluginProcessor/ParameterTable.h"
#include "PluginProcessor/PluginProcessor.h"

#include <algorithm>

namespace
{
// Opacity given to every child that is shown as disabled.
constexpr float disabledAlpha = 0.4f;
// Read as a parameter value: above 0.5, the IR module's advanced page shows the microphone
// picture.
const juce::Identifier showMicId { "ir_show_mic" };
} // namespace

// The meter source for the module type is dereferenced, so the processor must have one for every
// type that builds a panel.
DruboModuleComponent::DruboModuleComponent (Type moduleType, juce::AudioProcessorValueTreeState& parameters,
                                            const ParameterManager::ParamData& power,
                                            const ParameterManager::ParamData& advanced,
                                            const ParameterManager::ParamData& multibandMode,
                                            const ParameterManager::ParamData& multi, QuarvoAudioProcessor& owner)
    : type (moduleType),
      processor (owner),
      apvts (parameters),
      powerParam (power),
      advancedParam (advanced),
      advancedToggle (parameters, advanced),
      multibandModeParam (multibandMode),
      multiParam (multi),
      smallMeter (*owner.getMeterSource (moduleType))
{
    using ButtonAttachment = juce::ButtonParameterAttachment;
    // These three buttons get attachments here, while the advanced toggle gets its parameter
    // through its own constructor.
    powerAttachment = attachToParameter<ButtonAttachment> (powerParam.paramID, powerButton);
    multibandModeAttachment = attachToParameter<ButtonAttachment> (multibandModeParam.paramID, multibandModeButton);
    multiAttachment = attachToParameter<ButtonAttachment> (multiParam.paramID, multiButton);

    bgPanel = EmbeddedPictures::image ("BG_Panel_png");
    bgPanelAdvanced = EmbeddedPictures::image ("BG_Panel_Advanced_png");
    mainBgShadows = EmbeddedPictures::image ("Main_BG_Shadows_png");

    resetButton.setName ("Reset");
    resetButton.helpText = Stylesheet::INIT_STR;
    const auto resetIcon = EmbeddedPictures::image ("Reset_Button_png");
    // The same icon serves normal, hover and pressed, at opacities 1, 0.3 and 0.5, with a hit-test
    // alpha threshold of 0.
    resetButton.setImages (false, true, true, resetIcon, 1.0f, juce::Colours::transparentWhite, resetIcon, 0.3f,
                           juce::Colours::transparentWhite, resetIcon, 0.5f, juce::Colours::transparentWhite, 0.0f);

    powerShadow = EmbeddedPictures::image ("Power_Shadow_png");
    outKnobShadow = EmbeddedPictures::image ("Out_Knob_Shadow_png");
    reampMicShadow = EmbeddedPictures::image ("Reamp_Mic_Shadow_png");

    // Acts on the double click only (the button's own rule), and then at once.
    resetButton.setTriggeredOnMouseDown (true);
    // Restores the defaults of every parameter of this module type.
    resetButton.onClick = [this] { processor.resetModuleParamsToDefault (type); };
    addAndMakeVisible (resetButton);

    // The module's accent pair becomes the lit colours of all three switches.
    const auto accent = Stylesheet::getModuleAccent ((int) type);
    for (auto* button : { &powerButton, &multiButton, &multibandModeButton })
        button->onColours = { accent.first, accent.second };
    // The Space module has a shadow strip of its own for its advanced page, and every other type
    // shares the three-knob strip.
    advancedShadow = EmbeddedPictures::image (type == Type::Space ? "Space_Advanced_Shadow_png" : "ThreeKnob_Advanced_Final_png");

    powerButton.helpText = Stylesheet::MOD_ON_OFF_STR;
    addAndMakeVisible (powerButton);

    advancedToggle.onStateChange = [this] { repaint(); };
    advancedToggle.helpText = Stylesheet::ADV_SWITCH_STR;
    addAndMakeVisible (advancedToggle);

    multiButton.helpText = Stylesheet::MULTI_ON_OFF_STR;
    addAndMakeVisible (multiButton);
    // The multi button is visible only on the advanced page; this matches the toggle at
    // construction, and parameterChanged keeps the two in step afterwards.
    multiButton.setVisible (advancedToggle.getToggleState());

    multibandModeButton.helpText = Stylesheet::MULTI_MODE_STR;

    // Registers for the four switch parameters, plus the whole state tree for a change of
    // processor order; the destructor undoes both.
    for (const auto* record : { &powerParam, &advancedParam, &multibandModeParam, &multiParam })
        apvts.addParameterListener (record->paramID, this);
    apvts.state.addListener (this);

    titleFont = Stylesheet::getNexaRegular();
    addAndMakeVisible (smallMeter);

    // The panel paints into a cached image, so it is only redrawn after a repaint call.
    setBufferedToImage (true);
}

// Collects the parameter state and a module type's four switch records, looked up by ids built
// from the type and each suffix, in the order the constructor takes them.
DruboModuleComponent::SwitchRecords DruboModuleComponent::switchRecordsOf (QuarvoAudioProcessor& processor, Type type)
{
    const auto record = [&] (const char* suffix) -> const ParameterManager::ParamData&
    { return processor.getParameterRecord (ParameterTable::moduleParameterId ((int) type, suffix)); };
    return { *processor.getParameterManager().getAPVTS(), record ("_power"), record ("_advanced"), record ("_multiband_mode"),
             record ("_multi") };
}

DruboModuleComponent::~DruboModuleComponent()
{
    // Listeners come off first, so no change can reach a panel being destroyed; a running glide is
    // cancelled without jumping to its end.
    apvts.state.removeListener (this);
    for (const auto* record : { &powerParam, &advancedParam, &multibandModeParam, &multiParam })
        apvts.removeParameterListener (record->paramID, this);
    animator.cancelAllAnimations (false);
}

//==============================================================================
void DruboModuleComponent::setRingColor (juce::Colour colour)
{
    smallMeter.setFillColor (colour);
}

// The mode texts serve both the panel's mode-image help and the combo.
void DruboModuleComponent::setHelpTexts (const juce::String& moduleText, const std::array<juce::String, 4>& modeTexts)
{
    moduleHelpText = moduleText;
    modeHelpTexts = modeTexts;
    modeCombo.setModeHelpTexts (modeTexts);
}

// Brings the panel into line with each switch's current value by passing it through
// parameterChanged, exactly as a change would.
void DruboModuleComponent::initialUpdate()
{
    for (const auto* record : { &powerParam, &advancedParam, &multibandModeParam, &multiParam })
        parameterChanged (record->paramID, processor.getParameterManager().getValue (record->paramID));
}

void DruboModuleComponent::registerMultibandEditor (juce::Component& editor)
{
    multibandEditors.emplace_back (&editor);
    // Applied at once, so a new editor matches the current power and multiband state.
    setIsPowered (isPowered);
}

bool DruboModuleComponent::isMultibandOn() const
{
    // The stored value rounded to an integer; anything non-zero counts as on.
    return juce::roundToInt (processor.getParameterManager().getValue (multiParam.paramID)) != 0;
}

void DruboModuleComponent::setIsPowered (bool powered)
{
    isPowered = powered;
    // Band controls need both conditions: the module powered and multiband on.
    const auto bandsOn = powered && isMultibandOn();

    auto isMultibandEditor = [this] (const juce::Component* child)
    {
        return std::any_of (multibandEditors.begin(), multibandEditors.end(),
                            [child] (const auto& editor) { return editor.getComponent() == child; });
    };

    for (auto* child : getChildren())
    {
        if (child == &powerButton)
            continue; // the module can always be switched back on

        // For example, powered with multi off leaves ordinary children enabled but disables the
        // mode button and the multiband editors.
        const auto enable = (child == &multibandModeButton || isMultibandEditor (child)) ? bandsOn : powered;
        child->setEnabled (enable);

        // The page switch goes by its effective state, which includes the panel's parents.
        const auto looksEnabled = child == &advancedToggle ? child->isEnabled() : enable;
        // Disabled children are shown at 0.4 opacity.
        child->setAlpha (looksEnabled ? 1.0f : disabledAlpha);
    }

    repaint();
}

//==============================================================================
void DruboModuleComponent::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Parameter listeners can be called from any thread; the call is reposted to the message
    // thread, and the SafePointer drops it if the panel has been deleted in the meantime.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync (
            [panel = juce::Component::SafePointer<DruboModuleComponent> (this), parameterID, newValue]
            {
                if (panel != nullptr)
                    panel->parameterChanged (parameterID, newValue);
            });
        return;
    }

    // Every switch is boolean: the value rounded to an integer, non-zero being on.
    const auto on = juce::roundToInt (newValue) != 0;

    if (parameterID == powerParam.paramID)
    {
        setIsPowered (on);
    }
    else if (parameterID == advancedParam.paramID)
    {
        toggleAdvancedPanel (on);
        // The multi button follows the page, so it is shown on the advanced page only.
        multiButton.setVisible (on);
    }
    else if (parameterID == multibandModeParam.paramID)
    {
        toggleMultibandMode (on);
    }
    else if (parameterID == multiParam.paramID)
    {
        // A change of multi re-runs the power rule with the stored power value, since band
        // controls depend on both.
        setIsPowered (juce::roundToInt (processor.getParameterManager().getValue (powerParam.paramID)) != 0);
    }
}

void DruboModuleComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Only the processor order matters here, because the background frame depends on the module's
    // position in it.
    if (property == QuarvoAudioProcessor::processorOrderId)
        repaintOnMessageThread();
}

void DruboModuleComponent::valueTreeRedirected (juce::ValueTree&)
{
    // A redirected tree may hold a different order, so the panel is repainted.
    repaintOnMessageThread();
}

void DruboModuleComponent::repaintOnMessageThread()
{
    // Tree callbacks may arrive on any thread, and repaint is only ever called on the message
    // thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        repaint();
        return;
    }

    juce::MessageManager::callAsync ([panel = juce::Component::SafePointer<DruboModuleComponent> (this)]
                                     {
                                         if (panel != nullptr)
                                             panel->repaint();
                                     });
}

//==============================================================================
juce::String DruboModuleComponent::getHelpText() const
{
    // The pointer's screen position is converted to panel coordinates, so the help text follows
    // the pointer without needing a mouse event.
    return helpTextAt (getLocalPoint (nullptr, juce::Desktop::getMousePosition()));
}

juce::String DruboModuleComponent::helpTextAt (juce::Point<int> point) const
{
    // The layout's help areas choose the text, and anywhere else gives an empty string.
    switch (PanelGeometry::helpAreaAt (layout, point))
    {
        case PanelGeometry::HelpArea::title: return moduleHelpText;
        case PanelGeometry::HelpArea::modeImage: return PanelGeometry::modeHelpText (modeHelpTexts, modeCombo.getSelectedItemIndex());
        case PanelGeometry::HelpArea::none: break;
    }
    return {};
}

//==============================================================================
void DruboModuleComponent::attachModeSelector (const ParameterManager::ParamData& modeParam)
{
    addAndMakeVisible (modeCombo);
    // Repainting on a change redraws the mode image for the new selection.
    modeCombo.onChange = [this] { repaint(); };
    // Item ids start at 1, since a combo box item id must be non-zero.
    modeCombo.addItemList (modeParam.choices, 1);

    // Made once the items exist, so it selects the current mode itself.
    modeAttachment = attachToParameter<juce::ComboBoxParameterAttachment> (modeParam.paramID, modeCombo);
}

void DruboModuleComponent::paintModeImage (juce::Graphics& g)
{
    // The mode image appears on the main page only.
    if (isAdvanced)
        return;

    const auto index = modeCombo.getSelectedItemIndex();
    // With no selection the index is -1, and a mode without a picture is skipped, so no image is
    // read out of range.
    if (! juce::isPositiveAndBelow (index, (int) modeImages.size()))
        return;

    // Drawn at half opacity while the combo is disabled; the opacity is reset afterwards for the
    // rest of the paint.
    g.setOpacity (modeCombo.isEnabled() ? 1.0f : 0.5f);
    g.drawImage (modeImages[(size_t) index], layout.modeImage, juce::RectanglePlacement::centred);
    g.setOpacity (1.0f);
}

//==============================================================================
int DruboModuleComponent::getBackgroundFrame() const
{
    // The frame comes from the processor order and this module's type.
    return PanelGeometry::backgroundFrame (processor.getOrderArray(), (int) type);
}

const juce::Image& DruboModuleComponent::scaledBackground (Face face, const juce::Image& source, juce::Rectangle<int> sourceArea)
{
    // Each face has its own cache, rebuilt only when the panel size or source area changes, so
    // repeated paints reuse it.
    auto& cached = scaledFaces[(size_t) face];
    const auto width = getWidth();
    const auto height = getHeight();
    // An empty panel or an invalid picture leaves the cache as it was, and that older image,
    // possibly empty, is returned.
    if (width > 0 && height > 0 && source.isValid()
        && (cached.sourceArea != sourceArea || cached.image.getWidth() != width || cached.image.getHeight() != height))
    {
        // At the pictures' own size (scale 2) this shares the picture's pixels, copying nothing.
        cached = { sourceArea, rescaledOntoClear (source.getClippedImage (sourceArea), width, height, juce::Graphics::mediumResamplingQuality) };
    }
    return cached.image;
}

const juce::Image& DruboModuleComponent::currentBackground()
{
    // Picks this panel's frame out of a strip of frames, by the strip's size and the order-based
    // frame index.
    const auto frameOf = [this] (const juce::Image& strip)
    { return PanelGeometry::frameSource (strip.getWidth(), strip.getHeight(), getBackgroundFrame()); };

    // Main page: powered shows the frame of the shaded strip, unpowered the whole flat picture.
    // Advanced page: unpowered is flat, an IR module with microphones shown gets the microphone
    // picture, and anything else gets the frame of its advanced shadow strip.
    if (! isAdvanced)
        return isPowered ? scaledBackground (Face::mainShaded, mainBgShadows, frameOf (mainBgShadows))
                         : scaledBackground (Face::mainFlat, bgPanel, bgPanel.getBounds());
    if (! isPowered)
        return scaledBackground (Face::advancedFlat, bgPanelAdvanced, bgPanelAdvanced.getBounds());
    if (type == Type::IR && processor.getParameterManager().getValue (showMicId.toString()) > 0.5f)
        return scaledBackground (Face::microphones, reampMicShadow, reampMicShadow.getBounds());
    return scaledBackground (Face::advancedShaded, advancedShadow, frameOf (advancedShadow));
}

void DruboModuleComponent::paint (juce::Graphics& g)
{
    // The background is drawn at the origin, limited to the clip region.
    drawImageAtWithinClip (g, currentBackground(), {});

    g.setFont (titleFont);

    // The power shadow appears only while the module is powered.
    if (isPowered)
        g.drawImage (powerShadow, layout.powerShadow, juce::RectanglePlacement::centred);
    g.drawImage (outKnobShadow, layout.outKnobShadow, juce::RectanglePlacement::centred);

    g.setColour (Stylesheet::HEADLINE_LABEL);
    g.drawText (getName(), layout.title.toNearestInt(), juce::Justification::topLeft, false);
}

void DruboModuleComponent::resized()
{
    // Child bounds, the drawn pictures and the help areas all come from this layout, so it must be
    // computed before any of them is used.
    layout = PanelGeometry::layout (getWidth(), getHeight(), scaleFactor);

    advancedToggle.setBounds (layout.advancedToggle);
    resetButton.setBounds (layout.reset);
    smallMeter.setBounds (layout.meter);
    powerButton.setBounds (layout.power);
    multiButton.setBounds (layout.multi);
    multibandModeButton.setBounds (layout.multibandMode);

    // The title scales with the window: 16 points at scale 1, 24 at 1.5.
    titleFont = titleFont.withPointHeight (16.0f * scaleFactor);
}

//==============================================================================
void DruboModuleComponent::mouseDown (const juce::MouseEvent& e)
{
    dragger.startDraggingComponent (this, e);
}

void DruboModuleComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Dragged freely, with no constrainer on where the panel may go.
    dragger.dragComponent (this, e, nullptr);
}

void DruboModuleComponent::mouseUp (const juce::MouseEvent&)
{
    // Once the button is up, the panel glides back to its slot, which setBoundsAnimated may have
    // changed during the drag.
    if (! isMouseButtonDown())
        glideTo (originalBounds);
}

void DruboModuleComponent::setOriginalBounds (juce::Rectangle<int> slot)
{
    // Only records the slot; the panel does not move.
    originalBounds = slot;
}

void DruboModuleComponent::placeInSlot (juce::Rectangle<int> slot)
{
    // Any glide in progress stops first, so it cannot pull the panel away from the slot
    // afterwards.
    animator.cancelAnimation (this, false);
    originalBounds = slot;
    setBounds (slot);
}

void DruboModuleComponent::setBoundsAnimated (juce::Rectangle<int> slot)
{
    originalBounds = slot;
    // While the panel is held, only the slot changes, and the release glides it there.
    if (! isMouseButtonDown())
        glideTo (slot);
}

void DruboModuleComponent::glideTo (juce::Rectangle<int> slot)
{
    // Ends at full opacity, using the panel's duration and speeds and moving the component itself
    // rather than a proxy.
    animator.animateComponent (this, slot, 1.0f, (int) animationDuration, false, animationStartSpeed, animationEndSpeed);
}
