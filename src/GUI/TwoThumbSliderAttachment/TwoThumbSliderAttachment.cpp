#include "GUI/TwoThumbSliderAttachment/TwoThumbSliderAttachment.h"

namespace
{
constexpr int lowThumb = 0;
constexpr int highThumb = 1;
} // namespace

TwoThumbSliderAttachment::TwoThumbSliderAttachment (juce::AudioProcessorValueTreeState& parameterTree,
                                                    const juce::String& lowParameterID, const juce::String& highParameterID,
                                                    juce::Slider& attachedSlider)
    : MultiAttachedControlBase<2> (parameterTree, juce::Array<juce::String> { lowParameterID, highParameterID }),
      slider (attachedSlider)
{
}

TwoThumbSliderAttachment::~TwoThumbSliderAttachment()
{
    slider.removeListener (this);
    removeListeners();
    // A change heard while the listeners went must not reach the slider afterwards.
    cancelPendingUpdate();
}

void TwoThumbSliderAttachment::initialize()
{
    const auto style = slider.getSliderStyle();
    jassert (style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical);

    const auto low = state.getParameterRange (parameterIDs[lowThumb]);
    const auto high = state.getParameterRange (parameterIDs[highThumb]);
    jassert (high.end > low.start && high.interval >= 0.0f && high.skew > 0.0f);

    slider.setRange (low.start, high.end, high.interval);
    slider.setSkewFactor (high.skew, false);

    sendInitialUpdate();
    slider.addListener (this); // the framework adds a listener only once
}

void TwoThumbSliderAttachment::setValue (int index, float plainValue)
{
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);

    // Both thumbs from both parameters: a value stored for the other one but not yet shown is
    // shown now, and a low value above the high one is shown at the high one.
    const auto lowValue = (double) (index == lowThumb ? plainValue : getLastValue (lowThumb));
    const auto highValue = (double) (index == highThumb ? plainValue : getLastValue (highThumb));
    slider.setMinAndMaxValues (std::min (lowValue, highValue), highValue, juce::sendNotificationSync);

    shownLow = slider.getMinValue();
    shownHigh = slider.getMaxValue();
}

void TwoThumbSliderAttachment::sliderValueChanged (juce::Slider*)
{
    takeSliderChange (! juce::ModifierKeys::currentModifiers.isRightButtonDown());
}

void TwoThumbSliderAttachment::takeSliderChange (bool write)
{
    if (ignoreCallbacks)
        return;

    const auto low = slider.getMinValue();
    const auto high = slider.getMaxValue();
    const auto lowMoved = low != shownLow;
    const auto highMoved = high != shownHigh;
    shownLow = low;
    shownHigh = high;

    if (! write)
        return;

    // Only a thumb that moved is written: the other may show its parameter's value clamped
    // against this one, and writing that back would lose the parameter's own value.
    if (highMoved)
        setNewDenormalisedValue (highThumb, (float) high);
    if (lowMoved)
        setNewDenormalisedValue (lowThumb, (float) low);
}

void TwoThumbSliderAttachment::sliderDragStarted (juce::Slider*)
{
    rightButtonDrag = juce::ModifierKeys::currentModifiers.isRightButtonDown();
    beginParameterChange();
}

void TwoThumbSliderAttachment::sliderDragEnded (juce::Slider*)
{
    // A two-value slider reports its drags from the message loop, after the button is up: what
    // the drag did is taken in now, inside the gesture, and a right-button drag's last move is
    // dropped with the rest of it.
    takeSliderChange (! rightButtonDrag);
    rightButtonDrag = false;
    endParameterChange();
}
