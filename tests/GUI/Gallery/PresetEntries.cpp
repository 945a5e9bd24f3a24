/*
 * Provides the gallery's preset library and its entries for the preset bar, the favourite star and
 * the save button. PresetLibrary writes each path of presetPaths below a temporary root, each a
 * copy of one processor state. It then builds Preferences, a PresetManager and a FavoritesManager
 * over that root and stars the starredPaths. Stage::presetLibrary makes the library on first use
 * and hands the same one to every entry. Entry makers build components from it, and state
 * callbacks load a preset, mark it changed, move the pointer, hover or press.
 */
#include "GUI/Gallery/PresetLibrary.h"
#include "GUI/PresetComponent/FavoriteButton.h"
#include "GUI/PresetComponent/PresetCombo.h"
#include "GUI/PresetComponent/PresetLayout.h"
#include "PluginEditor/PresetSaving.h"

// The gallery's entries for the preset bar, the favourite star and the save button.
namespace gallery
{
// A function-local static, built once on first call, so the returned reference stays valid; the
// last name is long so that an entry can show it overflowing the bar.
const juce::StringArray& Stage::PresetLibrary::presetPaths()
{
    static const juce::StringArray paths { "Basic/BA Default.kqp",  "Basic/Bright.kqp",       "Basic/Clean Lift.kqp",
                                           "Basic/Crushed Radio.kqp", "Basic/Warm Tape.kqp", "Drums/Lofi Hats.kqp",
                                           "Drums/Room Kick.kqp",   "Drums/Snare Crunch.kqp", "Keys/Dusty Rhodes.kqp",
                                           "Keys/Toy Piano.kqp",    "Keys/Wobbly Organ.kqp",  "Vocals/Megaphone.kqp",
                                           "Vocals/Phone Call.kqp", "Vocals/Tiny Room.kqp",   "User/My Sound.kqp",
                                           "User/A Rather Long Preset Name That Will Not Fit.kqp" };
    return paths;
}

const juce::StringArray& Stage::PresetLibrary::starredPaths()
{
    // Each of these must also be in presetPaths, since plant writes only those files.
    static const juce::StringArray paths { "Basic/Bright.kqp", "Keys/Dusty Rhodes.kqp", "User/My Sound.kqp" };
    return paths;
}

// createDirectory makes each category folder; replaceWithData overwrites existing files, so
// planting twice leaves the same contents. The browser picture test plants into the processor's
// real preset root with this.
void Stage::PresetLibrary::plant (const juce::File& presetRoot, const juce::MemoryBlock& state)
{
    for (const auto& path : presetPaths())
    {
        const auto file = presetRoot.getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (state.getData(), state.getSize());
    }
}

// The files are planted before the manager is made over root, and favourites hears
// presetListChanged before the stars are set.
Stage::PresetLibrary::PresetLibrary()
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    plant (root, state);

    // The preferences file lives in the temporary home, not in the user's settings.
    preferences = std::make_unique<Preferences> ((home / "settings.pref").getFullPathName(), nullptr);
    presets = std::make_unique<PresetManager> (processor, processor.apvts(), *preferences, root, ".kqp", nullptr);
    processor.setPresetManager (presets.get());
    favourites = std::make_unique<FavoritesManager> (*preferences, *presets);
    favourites->presetListChanged();

    for (const auto& path : starredPaths())
        favourites->setFavorite (presets->createPresetFromFile (root.getChildFile (path)), true);
}

// Teardown runs in reverse: favourites, built on *presets, goes first, and the processor's pointer
// is cleared before the manager it points at is destroyed.
Stage::PresetLibrary::~PresetLibrary()
{
    favourites.reset();
    processor.setPresetManager (nullptr);
    presets.reset();
}

void Stage::PresetLibrary::load (const juce::String& relativePath)
{
    const auto loaded = presets->loadPreset (presets->createPresetFromFile (root.getChildFile (relativePath)));
    // jassert checks only in debug builds; ignoreUnused keeps release builds free of an
    // unused-variable warning.
    jassert (loaded);
    juce::ignoreUnused (loaded);
}

Stage::PresetLibrary& Stage::presetLibrary()
{
    // Made lazily, and once per Stage, so a preset loaded by one state stays current for the next.
    if (library == nullptr)
        library = std::make_shared<PresetLibrary>();
    return *library;
}

namespace
{
const juce::Colour headerGround (0xffe9e9e9); // the editor's ground behind the header

std::function<std::unique_ptr<juce::Component> (Stage&)> presetBar()
{
    return [] (Stage& stage) -> std::unique_ptr<juce::Component>
    {
        auto& library = stage.presetLibrary();
        // browserStandIn is an empty component, given where the bar expects the browser it shows
        // and hides.
        return std::make_unique<PresetCombo> (*library.presets, *library.favourites, library.browserStandIn);
    };
}

// The bar on a preset, changed or not, with the pointer somewhere on it (in design units).
std::function<void (juce::Component&, Stage&)> showing (const char* relativePath, bool changed = false,
                                                       std::optional<juce::Point<float>> pointer = {})
{
    // Captures by value, including the path pointer, which only ever points at string literals
    // here. A null path clears the current preset by setting it to PresetManager::Invalid.
    return [=] (juce::Component& c, Stage& stage)
    {
        auto& library = stage.presetLibrary();
        if (relativePath != nullptr)
            library.load (relativePath);
        else
            library.presets->setCurrentPreset ({}, PresetManager::Invalid.toString());

        // A reference dynamic_cast throws std::bad_cast if the component is not a PresetCombo.
        auto& bar = dynamic_cast<PresetCombo&> (c);
        bar.setIsChanged (changed);
        if (pointer.has_value())
        {
            // Design units times the bar's scale give local pixels, e.g. onTheName (150, 12) at
            // scale 2 becomes (300, 24), which is then mapped into the window's content
            // coordinates.
            const auto local = *pointer * bar.scaleFactor;
            stage.window().move (stage.window().content().getLocalPoint (&c, local));
        }
    };
}

std::function<std::unique_ptr<juce::Component> (Stage&)> star (const char* relativePath)
{
    return [=] (Stage& stage) -> std::unique_ptr<juce::Component>
    {
        auto& library = stage.presetLibrary();
        // A null path gives noPreset, the fileless preset whose star the entry shows disabled.
        const auto preset = relativePath != nullptr ? library.presets->createPresetFromFile (library.root.getChildFile (relativePath))
                                                    : PresetManager::noPreset();
        return std::make_unique<FavoriteButton> (preset, *library.favourites);
    };
}

std::function<void (juce::Component&, Stage&)> pointerOver()
{
    return [] (juce::Component& c, Stage& stage) { stage.hover (c); };
}

std::function<void (juce::Component&, Stage&)> pressed()
{
    // Pressing is shown by setting the button's state directly, with no pointer involved.
    return [] (juce::Component& c, Stage&) { dynamic_cast<juce::Button&> (c).setState (juce::Button::buttonDown); };
}

// The save button at its size, as the editor scales it (it is no Scalable: the content sizes it).
struct ScaledSaveButton : juce::Component, Scalable
{
    ScaledSaveButton() { addAndMakeVisible (button); }
    // The SaveButton fills the wrapper, so the size the stage gives the wrapper is the button's
    // size.
    void resized() override { button.setBounds (getLocalBounds()); }
    SaveButton button;
};

std::function<void (juce::Component&, Stage&)> saveButtonIn (juce::Button::ButtonState state)
{
    return [=] (juce::Component& c, Stage& stage)
    {
        auto& button = dynamic_cast<ScaledSaveButton&> (c).button;
        // The over state comes from hovering the pointer on the button; the other states are set
        // directly.
        if (state == juce::Button::buttonOver)
            stage.hover (button);
        else
            button.setState (state);
    };
}
} // namespace

std::vector<Entry> presetEntries()
{
    // The centre of the previous arrow in a 273 x 25 bar, the same design size as the bar entries.
    const auto previousArrow = PresetLayout::previousArrowArea (273, 25).toFloat().getCentre();
    const juce::Point<float> onTheName { 150.0f, 12.0f };

    // Each entry gives a title, a note, a design size, a maker, its named states and an optional
    // backdrop; an empty state callback draws the component as made.
    return {
        { "PresetCombo", "The preset bar at the top of the editor: arrows, star, name, magnifier. A click on the name opens the browser.",
          { 273, 25 }, presetBar(),
          { { "current preset", showing ("Basic/BA Default.kqp") },
            { "changed since loaded", showing ("Basic/BA Default.kqp", true) },
            { "a favourite, pointer on the name", showing ("Basic/Bright.kqp", false, onTheName) } },
          headerGround },
        { "PresetCombo, edge cases", "The previous arrow lit under the pointer; no current preset file; a name wider than the bar.",
          { 273, 25 }, presetBar(),
          { { "pointer at the previous arrow", showing ("Basic/Bright.kqp", false, previousArrow) },
            { "no preset file: star disabled", showing (nullptr) },
            { "a name too long for the bar", showing ("User/A Rather Long Preset Name That Will Not Fit.kqp", true) } },
          headerGround },
        { "FavoriteButton", "The star of the bar and of every browser row; drawn 12 x 10.83 in its 24 x 24 square.", { 24, 24 },
          star ("Basic/Warm Tape.kqp"),
          { { "off", {} }, { "off, pointer over it", pointerOver() }, { "off, pressed", pressed() } } },
        { "FavoriteButton, a favourite", "The same star on a starred preset.", { 24, 24 }, star ("Basic/Bright.kqp"),
          { { "on", {} }, { "on, pointer over it", pointerOver() }, { "on, pressed", pressed() } } },
        { "FavoriteButton, No Preset", "A preset without a file cannot be starred: the star is disabled and dimmed.", { 24, 24 },
          star (nullptr), { { "disabled", {} }, { "disabled, pointer over it", pointerOver() } } },
        { "SaveButton", "Left of the preset bar; opens the save dialog in the user preset folder.", { 34, 34 },
          [] (Stage&) -> std::unique_ptr<juce::Component> { return std::make_unique<ScaledSaveButton>(); },
          { { "normal", saveButtonIn (juce::Button::buttonNormal) },
            { "pointer over it (half opacity)", saveButtonIn (juce::Button::buttonOver) },
            { "pressed", saveButtonIn (juce::Button::buttonDown) } },
          headerGround },
    };
}
} // namespace gallery
