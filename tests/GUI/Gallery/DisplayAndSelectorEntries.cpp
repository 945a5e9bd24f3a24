#include "GUI/Gallery/Gallery.h"
#include "GUI/Meters/Meters.h"
#include "GUI/ModeComboBox/ModeComboBox.h"
#include "GUI/Stylesheet.h"
#include "GUI/WidthComponent/CorrelationMeter.h"

#include <atomic>
#include <cmath>

// The gallery's entries for the mode selector, the level meters and the correlation display.
namespace gallery
{
namespace
{
float gainOf (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

// --- Mode selector --------------------------------------------------------------------------

// The Dirt panel's selector, filled and explained as its panel does.
void dressAsDirtSelector (ModeComboBox& selector, Stage& stage)
{
    selector.addItemList (stage.record ("dirt_mode").choices, 1);
    selector.setModeHelpTexts (Stylesheet::DIRT_MODE_STRS);
    selector.setSelectedId (1, juce::dontSendNotification);
}

std::function<std::unique_ptr<juce::Component> (Stage&)> dirtSelector()
{
    return [] (Stage& stage) -> std::unique_ptr<juce::Component>
    {
        auto selector = std::make_unique<ModeComboBox> ("Dirt Mode");
        dressAsDirtSelector (*selector, stage);
        return selector;
    };
}

// The top of a panel with its selector, so that the list opened beside it is in the picture.
struct PanelTop : juce::Component, Scalable
{
    PanelTop() { addAndMakeVisible (selector); }
    void resized() override
    {
        selector.setBounds (juce::Rectangle<float> (13.0f, 0.0f, 160.0f, 42.0f)
                                .transformedBy (juce::AffineTransform::scale (scaleFactor))
                                .toNearestInt());
    }
    ModeComboBox selector { "Dirt Mode" };
};

juce::Component& selectorIn (juce::Component& c)
{
    if (auto* top = dynamic_cast<PanelTop*> (&c))
        return top->selector;
    return c;
}

// Selects a mode and puts the pointer at a point given in design units of the selector.
std::function<void (juce::Component&, Stage&)> modeWithPointer (int itemIndex, juce::Point<float> pointer = { -1, -1 },
                                                                 bool listOpen = false)
{
    return [=] (juce::Component& c, Stage& stage)
    {
        auto& selector = dynamic_cast<ModeComboBox&> (selectorIn (c));
        selector.setSelectedItemIndex (itemIndex, juce::dontSendNotification);
        if (listOpen)
        {
            selector.getPopup().setVisible (true);
            selector.getPopup().toFront (false);
        }
        if (pointer.x >= 0.0f)
        {
            auto& window = stage.window().content();
            const auto s = selector.scaleFactor;
            stage.window().move (window.getLocalPoint (&selector, pointer * s));
        }
    };
}

std::function<void (juce::Component&, Stage&)> switchedOffAt (int itemIndex)
{
    return [=] (juce::Component& c, Stage& stage)
    {
        modeWithPointer (itemIndex) (c, stage);
        Stage::disable (c);
    };
}

// A row of the open list under the pointer, in design units of the selector.
juce::Point<float> listRow (int row)
{
    return { 80.0f, 10.0f + 23.0f + 20.5f * ((float) row + 0.5f) };
}

// --- Meters ---------------------------------------------------------------------------------

// A meter with a level record of its own, as the module or the processor would hand it.
struct RecordHolder
{
    MeterSource record;
};

struct GallerySmallMeter : RecordHolder, SmallMeter
{
    GallerySmallMeter() : SmallMeter (record) { setFillColor (Stylesheet::RED_01); }
};

struct GalleryMainMeter : RecordHolder, MainMeter
{
    explicit GalleryMainMeter (const juce::NormalisableRange<float>& gainRange) : MainMeter (record, MainMeter::Output, gainRange) {}
};

// Steps frames as the meter's timer would, so the follower and the holds are where they would be.
void runFrames (juce::Component& meter, int frames)
{
    for (int i = 0; i < frames; ++i)
        dynamic_cast<SmallMeter&> (meter).advanceFrame();
}

// The output pair at a steady level (dB; below -100 is silence), after a peak if one is given.
std::function<void (juce::Component&, Stage&)> levels (float leftDb, float rightDb, float peakDb = -200.0f, bool off = false)
{
    return [=] (juce::Component& c, Stage&)
    {
        auto& source = dynamic_cast<RecordHolder&> (c).record;
        const auto set = [&source] (float l, float r)
        {
            source.outL = l < -100.0f ? 0.0f : gainOf (l);
            source.outR = r < -100.0f ? 0.0f : -gainOf (r); // the swing below zero counts as much
        };
        if (peakDb > -100.0f)
        {
            set (peakDb, peakDb);
            runFrames (c, 12);
        }
        if (off)
            Stage::disable (c);
        set (leftDb, rightDb);
        runFrames (c, 40);
    };
}

// --- Correlation display --------------------------------------------------------------------

struct GalleryCorrelationMeter : CorrelationMeter
{
    GalleryCorrelationMeter() : CorrelationMeter (value) { dotColour = Stylesheet::GREEN_02; }
    std::atomic<double> value { 0.0 };
};

std::function<void (juce::Component&, Stage&)> correlationOf (double v, bool off = false)
{
    return [=] (juce::Component& c, Stage&)
    {
        dynamic_cast<GalleryCorrelationMeter&> (c).value = v;
        if (off)
            Stage::disable (c);
    };
}
} // namespace

std::vector<Entry> selectorEntries()
{
    return {
        { "ModeComboBox", "Top of each panel: the mode's name, step arrows that wrap, a dot per mode. Here the Dirt modes.",
          { 160, 42 }, dirtSelector(),
          { { "Tube", modeWithPointer (0) },
            { "Rectify, pointer on the right arrow", modeWithPointer (2, { 149.0f, 16.0f }) },
            { "Fuzz, pointer on the left arrow", modeWithPointer (3, { 14.0f, 16.0f }) },
            { "module switched off", switchedOffAt (1) } } },
        { "ModeComboBox, list open", "A click on the name opens the list of modes beside the selector; a row picks a mode.",
          { 186, 146 },
          [] (Stage& stage) -> std::unique_ptr<juce::Component>
          {
              auto top = std::make_unique<PanelTop>();
              dressAsDirtSelector (top->selector, stage);
              return top;
          },
          { { "Tape selected", modeWithPointer (1, { -1, -1 }, true) },
            { "pointer over Fuzz", modeWithPointer (1, listRow (3), true) } } },
    };
}

std::vector<Entry> meterEntries()
{
    return {
        { "SmallMeter", "Top right of each panel: its module's output, left and right, in the panel colour.", { 5, 16 },
          [] (Stage&) -> std::unique_ptr<juce::Component> { return std::make_unique<GallerySmallMeter>(); },
          { { "silence", levels (-200.0f, -200.0f) },
            { "-18 dBFS", levels (-18.0f, -18.0f) },
            { "0 dBFS left, -6 right", levels (0.0f, -6.0f) },
            { "peak -3 held over -30", levels (-30.0f, -30.0f, -3.0f) },
            { "module switched off", levels (-6.0f, -6.0f, -3.0f, true) } } },
        { "MainMeter", "Master In and Out, under the gain faders: held peak above, red over 0 dB.", { 59, 244 },
          [] (Stage& stage) -> std::unique_ptr<juce::Component>
          { return std::make_unique<GalleryMainMeter> (stage.record ("master_output").range); },
          { { "silence", levels (-200.0f, -200.0f) },
            { "-18 dB", levels (-18.0f, -20.0f) },
            { "0 dB", levels (0.0f, 0.0f) },
            { "+6 dB left, +2 right", levels (6.0f, 2.0f) },
            { "peak +3 held over -12", levels (-12.0f, -12.0f, 3.0f) } },
          cardFace },
        { "CorrelationMeter", "Width advanced page: the dot runs from -1 (opposite phase) to +1 (equal channels).", { 88, 9 },
          [] (Stage&) -> std::unique_ptr<juce::Component> { return std::make_unique<GalleryCorrelationMeter>(); },
          { { "+1: mono", correlationOf (1.0) },
            { "0: unrelated", correlationOf (0.0) },
            { "0.6", correlationOf (0.6) },
            { "-1: opposite", correlationOf (-1.0) },
            { "module switched off", correlationOf (0.8, true) } } },
    };
}
} // namespace gallery
