#pragma once

#include "PluginProcessor/PluginProcessor.h"
#include "support/DesktopWindows.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace benchsupport
{
// Whether there is a display to open the editor on (xvfb-run -a gives one); without one the
// benchmark is skipped with the reason. X errors are then taken as the app takes them.
inline bool desktopIsReady (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("no display: run under xvfb-run -a");
        return false;
    }
    testsupport::tolerateXErrorsAsTheAppDoes();
    return true;
}

// A processor whose editor opens at scale 1.
inline std::unique_ptr<QuarvoAudioProcessor> processorAtScaleOne()
{
    auto processor = std::make_unique<QuarvoAudioProcessor>();
    processor->getPreferences().setProperty ("scale_fac_id", 1.0);
    return processor;
}
} // namespace benchsupport
