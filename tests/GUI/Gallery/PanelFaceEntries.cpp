#include "GUI/Gallery/Gallery.h"
#include "PluginEditor/ModulePanels.h"
#include "PluginProcessor/ParameterTable.h"
#include "PluginProcessor/PluginProcessor.h"

// The gallery's entries for the module panels: every module's panel on each of its pages and
// backgrounds. Modules without a panel of their own yet show the plain panel.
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
    bool microphonePage = true; // the ReAmp module's advanced sub-page ("ir_show_mic")
    bool threeBandsInGain = false; // multiband on, the band-gain editor shown
    bool onlyReAmp = false;
};

const Face faces[] {
    { "main page, module on", true, false },
    { "main page, module off", false, false },
    { "advanced page, module on", true, true },
    { "advanced page, signal, on", true, true, false, false, true },
    { "advanced page, three bands, Gain", true, true, true, true },
    { "advanced page, module off", false, true },
};

State faceState (QuarvoAudioProcessor& processor, Type type, const Face& face)
{
    return { face.caption, [&processor, type, face] (juce::Component& panel, Stage&)
             {
                 auto& parameters = processor.getParameterManager();
                 const auto set = [&] (const char* suffix, bool on)
                 { parameters.setValue (ParameterTable::moduleParameterId ((int) type, suffix), on ? 1.0f : 0.0f, true); };
                 parameters.setValue ("ir_show_mic", face.microphonePage ? 1.0f : 0.0f, true);
                 set ("_multi", face.threeBandsInGain);
                 set ("_multiband_mode", face.threeBandsInGain);
                 set ("_power", face.powered);
                 set ("_advanced", face.advanced);
                 panel.repaint();
             } };
}
} // namespace

std::vector<Entry> panelFaceEntries (QuarvoAudioProcessor& processor)
{
    const char* notes[] {
        "Format: the main page's knobs sit in the three wells; the advanced page has two knobs over three small ones.",
        "Dirt: as Format, in its own colour.",
        "ReAmp: the advanced page shows the microphones (speaker, Close, Room, Blend) or the signal (Drive, Bass "
        "Through), by the Mic/Signal switch.",
        "Width: as Format, in its own colour.",
        "Space: the advanced page has the reverb's cut bar over two columns of two knobs, then the small row.",
    };

    std::vector<Entry> entries;
    for (int t = 0; t < QuarvoAudioProcessor::numModules; ++t)
    {
        const auto type = static_cast<Type> (t);
        Entry entry;
        entry.title = "Module panel, " + createModulePanel (processor, type)->getName();
        entry.note = notes[t];
        entry.designSize = { 160.0f, 426.0f };
        entry.make = [&processor, type] (Stage&) -> std::unique_ptr<juce::Component> { return createModulePanel (processor, type); };
        for (const auto& face : faces)
            if (! face.onlyReAmp || type == Type::IR)
                entry.states.push_back (faceState (processor, type, face));
        entry.backdrop = juce::Colour (0xff2b2b2b); // the editor's ground around the slots
        entries.push_back (std::move (entry));
    }
    return entries;
}
} // namespace gallery
