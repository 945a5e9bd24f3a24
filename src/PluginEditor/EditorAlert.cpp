#include "PluginEditor/EditorAlert.h"

namespace
{
// A word longer than this cannot wrap in an alert as narrow as the editor at its smallest scale.
constexpr int longestQuotedWord = 24;
constexpr int keptAtWordEnd = 8;
} // namespace

namespace EditorAlert
{
void show (juce::Component* parent, const juce::String& title, const juce::String& message, const juce::StringArray& buttons,
           std::function<void (int)> onClose)
{
    if (parent == nullptr)
    {
        auto options = juce::MessageBoxOptions().withIconType (juce::MessageBoxIconType::NoIcon).withTitle (title).withMessage (message);

        for (const auto& button : buttons)
            options = options.withButton (button);

        // The framework numbers a desktop alert's buttons 1, 2, ... and the last 0.
        juce::AlertWindow::showAsync (options, [onClose, count = buttons.size()] (int result)
                                      {
                                          if (onClose != nullptr)
                                              onClose (result == 0 && count > 1 ? count : result);
                                      });
        return;
    }

    auto* alert = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, parent);

    // A child before its buttons are added, so its layout takes the parent's width; in front of
    // the preset browser, which stays in front of the rest.
    alert->setAlwaysOnTop (true);
    parent->addChildComponent (alert);

    for (int i = 0; i < buttons.size(); ++i)
        alert->addButton (buttons[i], i + 1,
                          i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress(),
                          i == buttons.size() - 1 ? juce::KeyPress (juce::KeyPress::escapeKey) : juce::KeyPress());

    alert->setVisible (true);
    alert->toFront (true);
    alert->enterModalState (true, juce::ModalCallbackFunction::create ([onClose] (int result)
                                                                       {
                                                                           if (onClose != nullptr)
                                                                               onClose (result);
                                                                       }),
                            true);
}

void closeAllInside (juce::Component& parent)
{
    for (int i = parent.getNumChildComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (parent.getChildComponent (i)))
            delete alert; // the modal manager lets go of a deleted alert by itself
}

juce::String quoted (const juce::String& text)
{
    juce::StringArray words;
    words.addTokens (text, " ", "");

    for (auto& word : words)
        if (word.length() > longestQuotedWord)
            word = word.substring (0, longestQuotedWord - keptAtWordEnd - 1) + juce::String::fromUTF8 ("\xe2\x80\xa6")
                   + word.substring (word.length() - keptAtWordEnd);

    return "\"" + words.joinIntoString (" ") + "\"";
}
} // namespace EditorAlert
