#pragma once

#include "GUI/HelpEmitter.h"
#include "PRM/PresetManager.h"

class QuarvoAudioProcessor;

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The save button in the editor's header, left of the preset bar.
class SaveButton : public juce::ImageButton,
                   public HelpEmitter
{
public:
    // Named "Save Preset", with its three pictures (the hover one at half opacity) rescaled to
    // the button's size, every pixel taking clicks, and its help text.
    SaveButton();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveButton)
};

// The save dialog and what happens to the file it returns. The dialog opens in the user preset
// folder; the chosen file is saved as a preset through the library and becomes the current one.
// A name without the preset extension gets it, and a file outside the category folders of the
// preset root goes into "User" under its own name, so that every saved preset is listed; when
// either change lands on an existing file, the user is asked before it is replaced (the dialog
// only asked about the name it returned). A name no file can take is refused before anything is
// written, with what is wrong with it, and the dialog opens again for another. A failed save is
// reported with its reason and changes nothing.
class PresetSaveDialog
{
public:
    PresetSaveDialog (PresetManager& presets, const juce::File& presetRoot, const juce::File& userFolder, const juce::String& extension);
    // On the processor's library, its preset folders as they are now and its extension.
    explicit PresetSaveDialog (QuarvoAudioProcessor& processor);
    ~PresetSaveDialog();

    // Opens the dialog, unless a save is already under way (the dialog or a question after it is
    // open): a second click then does nothing.
    void open();
    bool isBusy() const noexcept { return busy; }

    // Makes a click on the button open the dialog.
    void connect (juce::Button& button);

    // Handles the file the dialog returned; an empty one (a cancelled dialog) saves nothing.
    void handleChosenFile (const juce::File& chosen);

    // Where a chosen file is saved: with the extension appended when it is missing, and in
    // "User" when it does not lie inside a category folder of the preset root.
    static juce::File targetFor (const juce::File& chosen, const juce::File& presetRoot, const juce::File& userFolder,
                                 const juce::String& extension);

    // The name the user typed, as far as the returned file shows it: the part of its path below
    // the deepest folder that exists or is a preset folder (the root or a category's, which a
    // save makes again when they were deleted). The dialog only lists folders that exist, so a
    // separator typed into the name shows as folders that do not.
    static juce::String typedNameOf (const juce::File& chosen, const juce::File& presetRoot);

    // What keeps a typed name from being a preset's file name, as the user is told; empty when
    // it will do. A name holding a folder separator, one that is nothing but the extension, and
    // one whose file name (with the extension it gets) passes the file system's 255 bytes.
    static juce::String nameProblem (const juce::String& typedName, const juce::String& extension);

    // The dialog's settings: save mode, files only, warning before overwriting.
    static constexpr int launchFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                       | juce::FileBrowserComponent::warnAboutOverwriting;
    juce::FileChooser& getChooser() noexcept { return *saveChooser; }

    // How the dialog is launched and how the user is asked and told. Each has a default that
    // shows the real dialog or alert window; tests put their own in place.
    std::function<void (juce::FileChooser&, int flags, std::function<void (const juce::FileChooser&)> onResult)> launchChooser;
    std::function<void (const juce::String& question, std::function<void (bool replace)> onAnswer)> askToReplace;
    std::function<void (const juce::String& message)> tellFailure;
    std::function<void (const juce::String& message, std::function<void()> onClosed)> tellNameProblem;

    // Where the alerts appear: inside this component (the editor's content), so that they fit
    // it; on the desktop while none is set.
    void setAlertParent (juce::Component* parent) { alertParent = parent; }

private:
    void save (const juce::File& target);

    PresetManager& presetManager;
    juce::File presetRoot;
    juce::File userFolder;
    juce::String extension;
    std::unique_ptr<juce::FileChooser> saveChooser;
    juce::Component::SafePointer<juce::Component> alertParent;
    bool busy = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetSaveDialog)
    JUCE_DECLARE_NON_COPYABLE (PresetSaveDialog)
};
