#include "PluginEditor/PresetSaving.h"

#include "GUI/EmbeddedPictures.h"
#include "GUI/Stylesheet.h"
#include "PluginProcessor/PluginProcessor.h"

namespace
{
const juce::String dialogTitle { "Save preset" };

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}
} // namespace

//==============================================================================
SaveButton::SaveButton()
    : juce::ImageButton ("Save Preset")
{
    // Worked by the mouse only: with the keyboard focus, Return or Space would switch it.
    setWantsKeyboardFocus (false);
    const auto clear = juce::Colours::transparentWhite;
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
    launchChooser = [] (juce::FileChooser& chooser, int flags, std::function<void (const juce::FileChooser&)> onResult)
    {
        chooser.launchAsync (flags, std::move (onResult));
    };

    askToReplace = [] (const juce::String& question, std::function<void (bool)> onAnswer)
    {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                          .withTitle (dialogTitle)
                                          .withMessage (question)
                                          .withButton ("Replace")
                                          .withButton ("Cancel"),
                                      [onAnswer] (int button) { onAnswer (button == 1); });
    };

    tellFailure = [] (const juce::String& message)
    {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle ("Preset not saved")
                                          .withMessage (message)
                                          .withButton ("OK"),
                                      nullptr);
    };
}

PresetSaveDialog::PresetSaveDialog (QuarvoAudioProcessor& processor)
    : PresetSaveDialog (processor.getPresetManager(), QuarvoAudioProcessor::getPresetRootDirectory(),
                        QuarvoAudioProcessor::getPresetUserDirectory(), processor.getPresetExtension())
{
}

PresetSaveDialog::~PresetSaveDialog()
{
    masterReference.clear();
}

void PresetSaveDialog::connect (juce::Button& button)
{
    button.onClick = [this] { open(); };
}

void PresetSaveDialog::open()
{
    if (busy)
        return;

    busy = true;
    juce::WeakReference<PresetSaveDialog> weakThis (this);

    launchChooser (*saveChooser, launchFlags, [weakThis] (const juce::FileChooser& chooser)
                   {
                       if (auto* self = weakThis.get())
                           self->handleChosenFile (chooser.getResult());
                   });
}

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

void PresetSaveDialog::handleChosenFile (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
    {
        busy = false;
        return;
    }

    busy = true;
    const auto target = targetFor (chosen, presetRoot, userFolder, extension);

    if (target == chosen || ! target.exists())
    {
        save (target);
        return;
    }

    const auto question = "A preset named " + quoted (target.getFileNameWithoutExtension()) + " already exists in "
                          + quoted (target.getParentDirectory().getFileName()) + ". Replace it?";
    juce::WeakReference<PresetSaveDialog> weakThis (this);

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
    if (! presetManager.savePreset (target))
        tellFailure ("The preset " + quoted (target.getFileNameWithoutExtension()) + " could not be saved in "
                     + quoted (target.getParentDirectory().getFullPathName())
                     + ". The folder may be read-only or the disk full. Nothing was changed.");

    busy = false;
}
