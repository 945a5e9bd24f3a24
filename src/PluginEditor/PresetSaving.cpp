/*
 * Runs the save-preset flow: a click opens the file chooser, and the returned file is checked by
 * its typed name, moved to its target, confirmed if it would replace a file the chooser did not
 * ask about, and handed to the preset manager. The busy flag is raised in open and lowered where a
 * run ends (cancel, declined replacement, finished or failed save), so clicks in between do
 * nothing. Each callback that can outlive a call holds a weak reference and does nothing once the
 * dialog is gone. The four std::function members are the flow's only way to show a chooser or
 * alert, so each can be replaced.
 */
#include "PluginEditor/PresetSaving.h"

#include "GUI/EmbeddedPictures.h"
#include "GUI/Stylesheet.h"
#include "PluginEditor/EditorAlert.h"
#include "PluginProcessor/PluginProcessor.h"

namespace
{
// Serves as both the chooser's title and the replace question's title.
const juce::String dialogTitle { "Save preset" };
// What the file system takes for one name, in bytes.
constexpr int longestFileNameBytes = 255;

using EditorAlert::quoted;
} // namespace

//==============================================================================
SaveButton::SaveButton()
    : juce::ImageButton ("Save Preset")
{
    // Worked by the mouse only: with the keyboard focus, Return or Space would switch it.
    setWantsKeyboardFocus (false);
    // A transparent overlay colour leaves each picture untinted.
    const auto clear = juce::Colours::transparentWhite;
    // The pictures are rescaled with the button and keep their proportions; the 0.0f alpha
    // threshold lets every pixel take clicks, transparent ones included.
    setImages (false, true, true,
               EmbeddedPictures::image ("btn_save_inactive_png"), 1.0f, clear,
               EmbeddedPictures::image ("btn_save_inactive_hover_png"), 0.5f, clear,
               EmbeddedPictures::image ("btn_save_active_png"), 1.0f, clear,
               0.0f);
    helpText = Stylesheet::SAVE_PRESET_STR;
}

//==============================================================================
PresetSaveDialog::PresetSaveDialog (PresetManager& presets, const juce::File& root, const juce::File& user, const juce::String& ext)
    : presetManager (presets),
      presetRoot (root),
      userFolder (user),
      extension (ext),
      saveChooser (std::make_unique<juce::FileChooser> (dialogTitle, user, "*" + ext, true, false, nullptr))
{
    // The result comes back later through onResult, not before this call returns.
    launchChooser = [] (juce::FileChooser& chooser, int flags, std::function<void (const juce::FileChooser&)> onResult)
    {
        chooser.launchAsync (flags, std::move (onResult));
    };

    // Only a result of 1 counts as replacing; any other result declines.
    askToReplace = [this] (const juce::String& question, std::function<void (bool)> onAnswer)
    {
        EditorAlert::show (alertParent, dialogTitle, question, { "Replace", "Cancel" },
                           [onAnswer] (int button) { onAnswer (button == 1); });
    };

    tellFailure = [this] (const juce::String& message)
    {
        EditorAlert::show (alertParent, "Preset not saved", message, { "OK" }, nullptr);
    };

    // onClosed runs whatever button closes the alert, and it reopens the chooser.
    tellNameProblem = [this] (const juce::String& message, std::function<void()> onClosed)
    {
        EditorAlert::show (alertParent, "Another name, please", message, { "OK" },
                           [onClosed] (int) { onClosed(); });
    };
}

PresetSaveDialog::PresetSaveDialog (QuarvoAudioProcessor& processor)
    : PresetSaveDialog (processor.getPresetManager(), QuarvoAudioProcessor::getPresetRootDirectory(),
                        QuarvoAudioProcessor::getPresetUserDirectory(), processor.getPresetExtension())
{
}

PresetSaveDialog::~PresetSaveDialog()
{
    // Weak references become null here, before any member is destroyed, so a chooser or alert
    // callback that is still pending finds the dialog gone and does nothing.
    masterReference.clear();
}

void PresetSaveDialog::connect (juce::Button& button)
{
    // Replaces the button's previous onClick; the lambda holds this, so the dialog must outlive
    // the button's clicks.
    button.onClick = [this] { open(); };
}

void PresetSaveDialog::open()
{
    // A second click while the chooser or a later alert is open returns here.
    if (busy)
        return;

    busy = true;
    // Deleted while running, the folder would leave the dialog nowhere to start.
    userFolder.createDirectory();
    juce::WeakReference<PresetSaveDialog> weakThis (this);

    // A dialog deleted before the chooser answers drops the result.
    launchChooser (*saveChooser, launchFlags, [weakThis] (const juce::FileChooser& chooser)
                   {
                       if (auto* self = weakThis.get())
                           self->handleChosenFile (chooser.getResult());
                   });
}

// Examples: root/Drums/kick becomes root/Drums/kick plus the extension; root/kick plus the
// extension goes to user/kick plus the extension; /tmp/kick becomes user/kick plus the extension.
// A name that is nothing but the extension fails the length test and gets the extension a second
// time.
juce::File PresetSaveDialog::targetFor (const juce::File& chosen, const juce::File& root, const juce::File& user,
                                        const juce::String& ext)
{
    auto target = chosen;
    const auto name = target.getFileName();

    // Linux dialogs return the name as typed.
    if (! (name.length() > ext.length() && name.endsWithIgnoreCase (ext)))
        target = target.getSiblingFile (name + ext);

    // Only a file inside a category folder is listed: one elsewhere would never show, and one
    // right in the root would become a category of its own.
    if (! target.isAChildOf (root) || target.getParentDirectory() == root)
        target = user.getChildFile (target.getFileName());

    return target;
}

// Example: "a/b" typed in root/User returns root/User/a/b; root/User/a does not exist and its
// parent is not root, so "a" joins the name; root/User's parent is root, so the loop stops with
// "a/b". The filesystem-root test ends the walk at the top of any path.
juce::String PresetSaveDialog::typedNameOf (const juce::File& chosen, const juce::File& root)
{
    const auto isShownFolder = [&root] (const juce::File& folder)
    {
        return folder.isDirectory() || folder == root || folder.getParentDirectory() == root
               || folder == folder.getParentDirectory();
    };

    auto name = chosen.getFileName();

    for (auto folder = chosen.getParentDirectory(); ! isShownFolder (folder); folder = folder.getParentDirectory())
        name = folder.getFileName() + juce::File::getSeparatorString() + name;

    return name;
}

// The checks run in order and only the first problem is reported. The byte count is taken in
// UTF-8, so a non-ASCII character counts for more than one; an extension the name already has (in
// any case) is not counted twice.
juce::String PresetSaveDialog::nameProblem (const juce::String& typedName, const juce::String& ext)
{
    if (typedName.containsChar (juce::File::getSeparatorChar()))
        return "The name " + quoted (typedName) + " holds \"" + juce::File::getSeparatorString()
               + "\", which separates folders and cannot be part of a name. Type a name without it.";

    const bool hasExtension = typedName.endsWithIgnoreCase (ext);
    const auto withoutExtension = hasExtension ? typedName.dropLastCharacters (ext.length()) : typedName;

    if (withoutExtension.trim().isEmpty())
        return "The name " + quoted (typedName) + " is only the extension. Type a name for the preset before it.";

    const auto fileName = hasExtension ? typedName : typedName + ext;
    const auto bytes = (int) fileName.getNumBytesAsUTF8();

    if (bytes > longestFileNameBytes)
        return "The name " + quoted (withoutExtension) + " is too long: a file name takes at most "
               + juce::String (longestFileNameBytes) + " bytes with \"" + ext + "\", and this one has " + juce::String (bytes)
               + ". Type a shorter name.";

    return {};
}

void PresetSaveDialog::handleChosenFile (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
    {
        busy = false;
        return;
    }

    // Set here too, so the flag holds when this method is called without open.
    busy = true;

    if (const auto problem = nameProblem (typedNameOf (chosen, presetRoot), extension); problem.isNotEmpty())
    {
        juce::WeakReference<PresetSaveDialog> weakThis (this);

        // open returns at once while busy is set, so the flag is cleared before the chooser is
        // reopened for another name.
        tellNameProblem (problem, [weakThis]
                         {
                             if (auto* self = weakThis.get())
                             {
                                 self->busy = false;
                                 self->open();
                             }
                         });
        return;
    }

    const auto target = targetFor (chosen, presetRoot, userFolder, extension);

    // The chooser already asked about overwriting the file it returned, so a question is needed
    // only when the target moved onto an existing file.
    if (target == chosen || ! target.exists())
    {
        save (target);
        return;
    }

    const auto question = "A preset named " + quoted (target.getFileNameWithoutExtension()) + " already exists in "
                          + quoted (target.getParentDirectory().getFileName()) + ". Replace it?";
    juce::WeakReference<PresetSaveDialog> weakThis (this);

    // The target is captured by value because the dialog may be gone, or may have run again, when
    // the answer comes.
    askToReplace (question, [weakThis, target] (bool replace)
                  {
                      auto* self = weakThis.get();

                      if (self == nullptr)
                          return;

                      if (replace)
                          self->save (target);
                      else
                          self->busy = false;
                  });
}

void PresetSaveDialog::save (const juce::File& target)
{
    juce::String reason;

    // savePreset fills reason only on failure, and the message is built from it.
    if (! presetManager.savePreset (target, &reason))
        tellFailure ("The preset " + quoted (target.getFileNameWithoutExtension()) + " could not be saved in "
                     + quoted (target.getParentDirectory().getFullPathName()) + ": " + reason + ". Nothing was changed.");

    // Lowered whether the save worked or not, ending the run.
    busy = false;
}
