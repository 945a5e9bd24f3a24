#include "GUI/DruboModuleComponent/PlainModuleComponent.h"
#include "GUI/Gallery/Gallery.h"
#include "PluginProcessor/ParameterTable.h"
#include "PluginProcessor/PluginProcessor.h"

// The gallery's entries for the module panels: every module's plain panel (the base with its
// main and output knobs) on each of its backgrounds.
namespace gallery
{
namespace
{
using Type = PelboDspEffect::Type;

struct Face
{
    const char* caption;
    bool powered;
    bool advanced;
    bool microphonePage; // the ReAmp module's own face of the advanced page
};

const Face faces[] {
    { "main page, module on", true, false, false },
    { "main page, module off", false, false, false },
    { "advanced page, module on", true, true, false },
    { "advanced page, module off", false, true, false },
    { "advanced page, microphones, on", true, true, true },
};

State faceState (QuarvoAudioProcessor& processor, Type type, const Face& face)
{
    return { face.caption, [&processor, type, face] (juce::Component& panel, Stage&)
             {
                 auto& parameters = processor.getParameterManager();
                 const auto id = [type] (const char* suffix) { return ParameterTable::moduleParameterId ((int) type, suffix); };
                 parameters.setValue ("ir_show_mic", face.microphonePage ? 1.0f : 0.0f, true);
                 parameters.setValue (id ("_power"), face.powered ? 1.0f : 0.0f, true);
                 parameters.setValue (id ("_advanced"), face.advanced ? 1.0f : 0.0f, true);
                 panel.repaint();
             } };
}
} // namespace

std::vector<Entry> panelFaceEntries (QuarvoAudioProcessor& processor)
{
    const char* notes[] {
        "Format: the main page's knobs sit in the three wells; the advanced page has two knobs over three small ones.",
        "Dirt: as Format, in its own colour.",
        "ReAmp: the advanced page also has a microphone page with two slider grooves and the blend knob.",
        "Width: as Format, in its own colour.",
        "Space: the advanced page has two columns of two knobs over the small row.",
    };

    std::vector<Entry> entries;
    for (int t = 0; t < QuarvoAudioProcessor::numModules; ++t)
    {
        const auto type = static_cast<Type> (t);
        Entry entry;
        entry.title = "DruboModuleComponent, " + DruboModuleComponent::create<PlainModuleComponent> (processor, type)->getName();
        entry.note = notes[t];
        entry.designSize = { 160.0f, 426.0f };
        entry.make = [&processor, type] (Stage&) -> std::unique_ptr<juce::Component>
        { return DruboModuleComponent::create<PlainModuleComponent> (processor, type); };
        for (const auto& face : faces)
            if (! face.microphonePage || type == Type::IR)
                entry.states.push_back (faceState (processor, type, face));
        entry.backdrop = juce::Colour (0xff2b2b2b); // the editor's ground around the slots
        entries.push_back (std::move (entry));
    }
    return entries;
}
} // namespace gallery
