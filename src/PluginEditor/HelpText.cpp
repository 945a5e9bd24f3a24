/*
 * Keeps the help line in step with the pointer. mouseMove shows the help of a HelpEmitter under
 * the pointer and starts a poll. timerCallback falls back to the default text once the pointer is
 * no longer over that control. show stores the text and repaints.
 */
#include "PluginEditor/HelpText.h"

#include "GUI/InfoIcon.h"
#include "GUI/Stylesheet.h"

HelpText::HelpText()
    : infoIcon (InfoIcon::render()),
      font (Stylesheet::getNexaRegular())
{
}

void HelpText::mouseMove (const juce::MouseEvent& event)
{
    auto* component = event.originalComponent;

    if (auto* emitter = dynamic_cast<HelpEmitter*> (component))
    {
        rememberedEmitter = component;
        // startTimer restarts the period, so polling only begins 100 ms after the latest move over
        // the control.
        startTimer (timerPeriodMs);

        auto text = emitter->getHelpText();
        // Moves within one control do not repaint.
        if (text != currentText)
            show (text);
        return;
    }

    // Off every control the line empties at once, on every such move.
    rememberedEmitter = nullptr;
    stopTimer();
    show (defaultText);
}

void HelpText::timerCallback()
{
    auto* underPointer = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();

    // This also ends the poll when the remembered control was deleted, since the SafePointer then
    // reads null.
    if (rememberedEmitter != nullptr && underPointer == rememberedEmitter.getComponent())
        return;

    // The pointer left the control without a move inside the editor: drop the stale help.
    rememberedEmitter = nullptr;
    stopTimer();
    show (defaultText);
}

void HelpText::show (const juce::String& text)
{
    currentText = text;
    repaint();
}

void HelpText::resized()
{
    // The font height follows the scale: 13 points at scale 1 and 19.5 at 1.5.
    font = font.withPointHeight (13.0f * scaleFactor);
}

void HelpText::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    // The icon is capped at the component's width, so the text's width is never negative.
    const auto iconWidth = juce::jmin (24.0f * scaleFactor, width);

    g.drawImage (infoIcon, { 0.0f, 0.0f, iconWidth, height }, juce::RectanglePlacement::centred, false);

    g.setFont (font);
    g.setColour (Stylesheet::LABEL_COLOR);
    g.drawFittedText (currentText,
                      juce::roundToInt (iconWidth), 0,
                      juce::roundToInt (width - iconWidth), juce::roundToInt (height),
                      juce::Justification::centredLeft, 1, 0.0f);
}
