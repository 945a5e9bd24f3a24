#pragma once

#include "GUI/ControlWindow.h"
#include "PRM/FavoritesManager.h"
#include "PRM/PresetTestFixture.h"

#include <memory>

namespace guitest
{
// A preset library with its favourites on disk below the test HOME, and a window to put the
// preset bar and browser in. Presets are written first, then the managers are made.
class PresetBrowserFixture : public testsupport::PresetFixture
{
protected:
    void SetUp() override { ASSERT_TRUE (window.isOpen()) << "no display: window tests run under Xvfb"; }

    void createManagers()
    {
        createManager();
        favourites = std::make_unique<FavoritesManager> (*preferences, *presets);
        // As the first reload of the preferences would: the favourites know the library.
        favourites->presetListChanged();
    }

    void load (const juce::String& relativePath) { ASSERT_TRUE (presets->loadPreset (preset (relativePath))); }

    // Lets the library's posted notices and the browser's deferred refreshes run.
    static void settle() { testsupport::drainMessageLoop(); }

    ControlWindow window { { 10, 10, 500, 450 } };
    std::unique_ptr<FavoritesManager> favourites;
};
} // namespace guitest
