/*
 * Shows and edits five parameters, two crossovers and three band values, as columns and handles.
 * Values arrive through tree listeners on any thread and are normalised by applyValue into state.
 * paint and the mouse handlers work from the layout that MultiBandGeometry derives from that state
 * and from the size stored at resize. Edits go the other way: a handle is mapped to its parameter,
 * and the normalised drag position is converted back to a plain value. That value is written
 * through the manager inside a change gesture and returns through the listener to move the
 * drawing.
 */
#include "GUI/MultiBandComponent/MultiBandComponent.h"

#include "GUI/Stylesheet.h"
#include "PluginProcessor/ParameterTable.h"

namespace
{
namespace BandGeometry = MultiBandGeometry;

const juce::Colour columnFill (0x33ffffff);
const juce::Colour bottomStripFill (0x80ffffff);
constexpr float capCorner = 4.0f;
constexpr float textPointHeight = 11.0f;
// Passed to each parameter's floatToText as the longest value text to show.
constexpr int textMaxLength = 5;
} // namespace

std::array<juce::String, 5> MultiBandComponent::parameterIds (int moduleType, BandValues values)
{
    // Only the three band parameters differ between the two editors; the crossover ids are the
    // same for both.
    const juce::String band = values == BandValues::intensities ? "_band_intensity_" : "_makeup_";
    const auto id = [moduleType] (const juce::String& suffix) { return ParameterTable::moduleParameterId (moduleType, suffix); };
    // The order matches the constructor's arguments: low and high crossover, then low, mid and
    // high band.
    return { id ("_lofreq"), id ("_hifreq"), id (band + "lo"), id (band + "mid"), id (band + "hi") };
}

MultiBandComponent::MultiBandComponent (ParameterManager& parameterManager,
                                        const ParameterManager::ParamData& lowCrossover,
                                        const ParameterManager::ParamData& highCrossover,
                                        const ParameterManager::ParamData& lowBand,
                                        const ParameterManager::ParamData& midBand,
                                        const ParameterManager::ParamData& highBand)
    : bandHelpText (Stylesheet::MULTI_GAIN_STR),
      manager (parameterManager),
      tree (*parameterManager.getAPVTS()),
      records { &lowCrossover, &highCrossover, &lowBand, &midBand, &highBand }
{
    // Listening starts before the first read, so a change that lands in between is still
    // delivered; the read then seeds state with the current values.
    for (const auto* record : records)
        tree.addParameterListener (record->paramID, this);

    for (const auto* record : records)
        if (const auto* value = tree.getRawParameterValue (record->paramID))
            parameterChanged (record->paramID, value->load());

    textFont = Stylesheet::getNexaRegular();
    setRepaintsOnMouseActivity (true);
}

MultiBandComponent::~MultiBandComponent()
{
    // An editor destroyed in the middle of a drag still closes its host gesture.
    endGesture();
    for (const auto* record : records)
        tree.removeParameterListener (record->paramID, this);
}

juce::String MultiBandComponent::getHelpText() const
{
    // hoverRegion is set only by mouseMove and mouseExit, so the text follows the last move.
    switch (hoverRegion)
    {
        case BandGeometry::lowBand:
        case BandGeometry::midBand:
        case BandGeometry::highBand:
            return bandHelpText;
        case BandGeometry::lowCrossover:
        case BandGeometry::highCrossover:
            return Stylesheet::MULTI_FRQ_STR;
        default:
            return {};
    }
}

// --- Parameter changes ------------------------------------------------------------------------

void MultiBandComponent::parameterChanged (const juce::String& parameterID, float newValue)
{
    // On the message thread the value is applied at once, so a change made there shows without
    // waiting.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        applyValue (parameterID, newValue);
        return;
    }

    // From automation, a preset load or the host: the message thread reads the newest values
    // itself, so nothing is copied or allocated here, a later change never loses to an earlier
    // one, and nothing arrives once the editor is gone.
    triggerAsyncUpdate();
}

void MultiBandComponent::handleAsyncUpdate()
{
    // Re-reads all five atomics rather than only the one that changed, because several triggers
    // can collapse into one callback.
    for (const auto* record : records)
        if (const auto* value = tree.getRawParameterValue (record->paramID))
            applyValue (record->paramID, value->load());
}

float* MultiBandComponent::slotFor (Record record)
{
    // Maps each record to its normalised field in state; numRecords has no slot.
    switch (record)
    {
        case lowCrossoverRecord: return &state.lowCrossover;
        case highCrossoverRecord: return &state.highCrossover;
        case lowBandRecord: return &state.bandValues[0];
        case midBandRecord: return &state.bandValues[1];
        case highBandRecord: return &state.bandValues[2];
        case numRecords: break;
    }
    return nullptr;
}

void MultiBandComponent::applyValue (const juce::String& parameterID, float plainValue)
{
    for (int r = 0; r < numRecords; ++r)
    {
        // An unknown id changes nothing but still repaints. Example: for a linear range of -12 to
        // 12, a plain 6 is stored as 0.75.
        if (records[(size_t) r]->paramID == parameterID)
        {
            *slotFor ((Record) r) = tree.getParameterRange (parameterID).convertTo0to1 (plainValue);
            break;
        }
    }
    repaint();
}

// --- Mouse --------------------------------------------------------------------------------

const ParameterManager::ParamData& MultiBandComponent::recordOfHandle (int handle) const
{
    // Handles are counted from left to right: low band cap, low crossover, mid band cap, high
    // crossover, high band cap, so band b's cap is handle 2b. The handle must be in 0..4.
    static constexpr Record byHandle[] { lowBandRecord, lowCrossoverRecord, midBandRecord, highCrossoverRecord, highBandRecord };
    return *records[(size_t) byHandle[handle]];
}

void MultiBandComponent::setPlainValue (int handle, float plainValue)
{
    manager.setValue (recordOfHandle (handle).paramID, plainValue, true);
}

void MultiBandComponent::beginGesture (int handle)
{
    // Closing any open gesture first keeps at most one gesture open at a time.
    endGesture();
    gestureParameter = manager.getParam (recordOfHandle (handle).paramID);
    // A null parameter opens no gesture, and endGesture then has nothing to close.
    if (gestureParameter != nullptr)
        gestureParameter->beginChangeGesture();
}

void MultiBandComponent::endGesture()
{
    if (gestureParameter != nullptr)
        gestureParameter->endChangeGesture();
    gestureParameter = nullptr;
}

void MultiBandComponent::mouseMove (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const auto region = BandGeometry::regionAt (getLayout(), state, e.position);
    // Repaints only when the region changes, not on every move.
    if (region != hoverRegion)
    {
        hoverRegion = region;
        repaint();
    }
}

void MultiBandComponent::mouseExit (const juce::MouseEvent&)
{
    // No repaint is needed here, because setRepaintsOnMouseActivity repaints on exit.
    hoverRegion = BandGeometry::nothing;
}

void MultiBandComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const auto layout = getLayout();
    const auto handle = BandGeometry::handleAt (layout, e.getPosition());
    // A press off every handle starts no drag, so the following drag events do nothing.
    if (handle < 0)
        return;

    draggedHandle = handle;
    // The offset from the handle's centre keeps the handle from jumping to the pointer: press 3 px
    // right of the centre, drag to x = 50, and the centre goes to 47.
    dragOffset = e.position - layout.handles[(size_t) handle].getCentre();
    // Hosts record a drag as one change.
    beginGesture (handle);
}

void MultiBandComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || draggedHandle < 0)
        return;

    const auto centre = e.position - dragOffset;
    const bool isCrossover = draggedHandle == BandGeometry::lowCrossoverHandle || draggedHandle == BandGeometry::highCrossoverHandle;
    // Crossovers follow the centre's x across the width and bands follow its y through the layout;
    // both give normalised values.
    const auto normalised = isCrossover ? BandGeometry::crossoverAt ((float) getWidth(), centre.x) : BandGeometry::bandValueAt (getLayout(), centre.y);

    // The crossover parameters keep the bands apart themselves; the snapped value comes back
    // through parameterChanged.
    const auto& id = recordOfHandle (draggedHandle).paramID;
    // The same parameter's range converts the normalised value back to a plain one before it is
    // written.
    setPlainValue (draggedHandle, tree.getParameterRange (id).convertFrom0to1 (normalised));
}

void MultiBandComponent::mouseUp (const juce::MouseEvent&)
{
    dragOffset = {};
    draggedHandle = -1;
    // Ends the gesture even after a press that opened none, in which case endGesture does nothing.
    endGesture();
}

void MultiBandComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const auto handle = BandGeometry::handleAt (getLayout(), e.getPosition());
    // With no handle under the point, the handle still held from the press, if any, is the one
    // reset.
    if (handle >= 0)
        draggedHandle = handle;
    if (draggedHandle < 0)
        return;

    beginGesture (draggedHandle);
    // defaultValue is passed as a plain value, and the gesture wraps this single write so the host
    // records one change.
    setPlainValue (draggedHandle, recordOfHandle (draggedHandle).defaultValue);
    endGesture();
    // Leaves no handle dragged, as mouseUp does.
    draggedHandle = -1;
}

// --- Drawing ------------------------------------------------------------------------------

juce::String MultiBandComponent::valueText (Record record) const
{
    const auto& r = *records[(size_t) record];
    const auto* value = tree.getRawParameterValue (r.paramID);
    if (value == nullptr || r.floatToText == nullptr)
        return {};
    // Formats the current plain value from the tree, not the normalised state.
    return r.floatToText (value->load(), textMaxLength);
}

void MultiBandComponent::resized()
{
    state.width = (float) getWidth();
    state.height = (float) getHeight();
    state.scale = scaleFactor;
    // The layout is derived from state, so storing the size and scale here is what moves
    // everything after a resize.
    textFont = textFont.withPointHeight (textPointHeight * scaleFactor);
}

void MultiBandComponent::paint (juce::Graphics& g)
{
    const auto s = scaleFactor;
    const auto l = getLayout();

    g.setColour (columnFill);
    for (const auto& band : l.bands)
        g.fillRect (band);

    g.setColour (accentColour);
    // Accent lines one scale unit tall run along the top of each band, joined by the separators
    // between bands.
    g.fillRect (l.bands[0].withHeight (s));
    g.fillRect (BandGeometry::separator (l, s, false));
    g.fillRect (l.bands[1].withHeight (s));
    g.fillRect (BandGeometry::separator (l, s, true));
    g.fillRect (l.bands[2].withHeight (s));

    const auto hover = hoverRegion;
    // A crossover handle is shown while the pointer is over it or over either band beside it.
    if (hover == BandGeometry::lowBand || hover == BandGeometry::midBand || hover == BandGeometry::lowCrossover)
        g.fillEllipse (l.handles[BandGeometry::lowCrossoverHandle]);
    if (hover == BandGeometry::midBand || hover == BandGeometry::highBand || hover == BandGeometry::highCrossover)
        g.fillEllipse (l.handles[BandGeometry::highCrossoverHandle]);
    if (hover >= BandGeometry::lowBand && hover <= BandGeometry::highBand)
    {
        const auto band = hover - BandGeometry::lowBand;
        juce::Graphics::ScopedSaveState saved (g);
        // The clip to capClip lets only part of the band's rounded handle show, as a cap.
        g.reduceClipRegion (BandGeometry::capClip (l, s, band).toNearestInt());
        g.fillRoundedRectangle (l.handles[(size_t) (2 * band)], capCorner * s);
    }

    // Indexed by the hover region; the first entry is a placeholder that the range check below
    // never reads.
    static constexpr Record textRecords[] { numRecords, lowBandRecord, midBandRecord, highBandRecord, lowCrossoverRecord,
                                            highCrossoverRecord };
    if (hover > BandGeometry::nothing && hover <= BandGeometry::highCrossover)
    {
        g.setFont (textFont);
        g.drawFittedText (valueText (textRecords[hover]), BandGeometry::textArea (l, (BandGeometry::Region) hover),
                          juce::Justification::centredBottom, 1);
    }

    // A strip (int) s pixels tall, e.g. 1 at scale 1.5, capped at the component's height.
    const auto strip = juce::jmin (getHeight(), (int) s);
    g.setColour (bottomStripFill);
    g.fillRect (0, getHeight() - strip, getWidth(), strip);
}
