#pragma once

#include "GUI/DruboModuleComponent/Scalable.h"
#include "GUI/FrameClock.h"
#include "GUI/HelpEmitter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <optional>

// The stereo correlation display of the Width panel's advanced page: a thin scale with a tick at
// its centre and a dot between -1 (left end, opposite phase) and +1 (right end, equal channels).
// It samples the processor's smoothed value at every frame while it is on screen and adds no
// smoothing of its own; it redraws only when the dot would stand elsewhere than at its last paint.
class CorrelationMeter : public juce::Component,
                         public Scalable,
                         public HelpEmitter
{
public:
    // Reads the value at every paint, on the message thread; the source outlives the display.
    explicit CorrelationMeter (std::function<double()> readValue);
    // The same on an atomic value, read with relaxed loads.
    explicit CorrelationMeter (const std::atomic<double>& value);

    // The text the panel stores, not the framework component's own.
    using HelpEmitter::getHelpText;

    void paint (juce::Graphics&) override;
    void resized() override {}
    // A frame, with the window's refresh while the display is on screen.
    void timerCallback();
    const FrameTicker& getFrameTicker() const noexcept { return frames.getTicker(); }

    // Whether a paint now would draw other pixels than the last one did.
    bool frameChanged() const;

    // Set by the panel to its accent colour; transparent until then.
    juce::Colour dotColour { 0x00000000 };

    // Where the dot stands on the track, 0 (left end) to 1 (right end): the value's place
    // between -1 and +1. A value past either end stays at that end, one that is no number at
    // the centre, so the dot never leaves the track; a disabled display shows the centre.
    static float dotPosition (double value, bool enabled) noexcept;

    // The tick and the dot for a display of this width at this scale with the dot at t.
    struct Geometry
    {
        juce::Rectangle<float> tick;
        juce::Rectangle<float> dot;
    };
    static Geometry geometry (int width, float scale, float t) noexcept;

    static constexpr int framePeriodMs = 22;

private:
    // What a paint draws: the dot's place on the track, its colour and the size.
    struct FrameView
    {
        float t;
        juce::Colour dot;
        float scale;
        juce::Rectangle<int> bounds;
        bool operator== (const FrameView& o) const noexcept { return t == o.t && dot == o.dot && scale == o.scale && bounds == o.bounds; }
    };
    FrameView frameView() const;

    std::function<double()> value;
    juce::Image background;
    std::optional<FrameView> paintedView;
    ShownFrames frames { *this, framePeriodMs, [this] { timerCallback(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorrelationMeter)
};
