#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

// The parameter side of a control bound to N host parameters of a parameter tree: it hears every
// change of them, from any thread, and moves the control on the message thread; it writes values
// and change gestures to them. Parameter i belongs to the control's part i (for a two-value
// slider: 0 the low thumb, 1 the high thumb). A derived class stops listening with
// removeListeners() in its destructor.
template <int N>
class MultiAttachedControlBase : public juce::AudioProcessorValueTreeState::Listener,
                                 public juce::AsyncUpdater
{
public:
    MultiAttachedControlBase (juce::AudioProcessorValueTreeState& parameterTree, juce::Array<juce::String> ids)
        : state (parameterTree),
          parameterIDs (std::move (ids))
    {
        jassert (parameterIDs.size() == N);
        for (int i = 0; i < N; ++i)
        {
            state.addParameterListener (parameterIDs[i], this);
            lastValues[(size_t) i].store (0.0f);
        }
    }

    ~MultiAttachedControlBase() override = default;

    void removeListeners()
    {
        for (int i = 0; i < N; ++i)
            state.removeParameterListener (parameterIDs[i], this);
    }

    // Writes a plain value to parameter i, notifying the host and the listeners, unless the
    // parameter already holds it. A parameter the tree does not hold is skipped.
    void setNewDenormalisedValue (int index, float plainValue)
    {
        auto* parameter = state.getParameter (parameterIDs[index]);
        if (parameter == nullptr)
            return;

        const auto normalised = state.getParameterRange (parameterIDs[index]).convertTo0to1 (plainValue);
        if (parameter->getValue() != normalised)
            parameter->setValueNotifyingHost (normalised);
    }

    // Hands every parameter's current value to the control, the last index first.
    void sendInitialUpdate()
    {
        for (int i = N - 1; i >= 0; --i)
            if (auto* value = state.getRawParameterValue (parameterIDs[i]))
                parameterChanged (parameterIDs[i], value->load());
    }

    // A gesture on every parameter, the last index first; with an undo manager each starts a new
    // transaction.
    void beginParameterChange()
    {
        for (int i = N - 1; i >= 0; --i)
            if (auto* parameter = state.getParameter (parameterIDs[i]))
            {
                if (state.undoManager != nullptr)
                    state.undoManager->beginNewTransaction();
                parameter->beginChangeGesture();
            }
    }

    void endParameterChange()
    {
        for (int i = N - 1; i >= 0; --i)
            if (auto* parameter = state.getParameter (parameterIDs[i]))
                parameter->endChangeGesture();
    }

    // Any thread. Off the message thread only the value is stored and the control is moved later,
    // from the message loop; there it moves at once. Either way the control is set from every
    // parameter's latest value, so a pending change of one parameter is never lost to a change
    // of another.
    void parameterChanged (const juce::String& parameterID, float newValue) override
    {
        const auto index = indexOf (parameterID);
        if (index < 0)
        {
            jassertfalse; // not one of ours
            return;
        }

        lastValues[(size_t) index].store (newValue);

        if (! juce::MessageManager::existsAndIsCurrentThread())
        {
            triggerAsyncUpdate();
            return;
        }

        // Cancelled before the values are read: a change stored meanwhile triggers anew.
        cancelPendingUpdate();
        setValue (index, newValue);
    }

    void handleAsyncUpdate() override
    {
        for (int i = N - 1; i >= 0; --i)
            setValue (i, getLastValue (i));
    }

    // Moves the control's part for parameter index (message thread).
    virtual void setValue (int index, float plainValue) = 0;

    // The latest plain value received for parameter i; 0 until one arrives.
    float getLastValue (int index) const noexcept { return lastValues[(size_t) index].load(); }

protected:
    int indexOf (const juce::String& parameterID) const
    {
        for (int i = N - 1; i >= 0; --i)
            if (parameterIDs[i] == parameterID)
                return i;
        return -1;
    }

    juce::AudioProcessorValueTreeState& state;
    juce::Array<juce::String> parameterIDs;
    // Written by whichever thread changes a parameter, read on the message thread.
    std::array<std::atomic<float>, (size_t) N> lastValues;

private:
    JUCE_DECLARE_NON_COPYABLE (MultiAttachedControlBase)
};

// Binds a two-value slider to two parameters: the low thumb to the first, the high thumb to the
// second. A change of either parameter sets both thumbs from both parameters' latest values, so
// a pair that arrives one value at a time (a preset load) ends up shown as loaded whatever the
// order. Moving the slider writes only the thumb that moved, with a change gesture on both
// parameters around a drag; moves made with the right mouse button are not written.
class TwoThumbSliderAttachment : private MultiAttachedControlBase<2>,
                                 private juce::Slider::Listener
{
public:
    // Listens to the parameters at once but leaves the slider alone until initialize().
    TwoThumbSliderAttachment (juce::AudioProcessorValueTreeState& parameterTree, const juce::String& lowParameterID,
                              const juce::String& highParameterID, juce::Slider& slider);
    ~TwoThumbSliderAttachment() override;

    // Once the slider is in a two-value style: gives it the parameters' range (from the low
    // parameter's start to the high parameter's end, with the high one's step and skew), shows
    // the current values and starts listening to it.
    void initialize();

private:
    void setValue (int index, float plainValue) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    // Takes in the slider's present thumbs: writes the ones that moved since the last look, or
    // only notes them when they must not be written.
    void takeSliderChange (bool write);

    juce::Slider& slider;
    // Read and written on the message thread only (off it the base stores the value and posts),
    // so no lock guards it: one taken here and inside the parameters' listener locks, in either
    // order, could deadlock against them.
    bool ignoreCallbacks = false;
    // What the thumbs showed after the last change seen, to tell which thumb a change moved.
    double shownLow = 0.0;
    double shownHigh = 0.0;
    // The drag in progress began with the right mouse button.
    bool rightButtonDrag = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoThumbSliderAttachment)
};
