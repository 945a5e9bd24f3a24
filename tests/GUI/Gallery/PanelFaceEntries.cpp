/*
 * Builds gallery entries that show each module's panel, made by createModulePanel, in a fixed set
 * of faces. Each Face row becomes a State whose callback writes the module's mode, multiband,
 * multiband-mode, power and advanced parameters, plus the shared "ir_show_mic" switch, through the
 * processor's parameter manager. On advanced faces the callback then stops the panel's spectrum
 * thread and feeds the display noise itself, so the picture shows a settled curve.
 * panelFaceEntries sets the processor's rate before any state runs, and keeps the microphone face
 * only for the IR type.
 */
#include "GUI/DruboModuleComponent/ModulePanelFace.h"
#include "GUI/FFTComponent/FFTComponent.h"
#include "GUI/Gallery/Gallery.h"
#include "PluginEditor/ModulePanels.h"
#include "PluginProcessor/ParameterTable.h"
#include "PluginProcessor/PluginProcessor.h"

#include <functional>

// The gallery's entries for the module panels: every module's panel, as the editor makes it, on
// each of its pages and faces.
namespace gallery
{
namespace
{
using Type = PelboDspEffect::Type;

// One row of values that a state writes into the module's parameters; caption becomes the state's
// name.
struct Face
{
    const char* caption;
    bool powered;
    bool advanced;
    bool multiband;
    bool gainMode;
    // Written as a float to the module's "_mode" parameter, so 3 selects the fourth mode.
    int mode;
    bool microphonePage; // the ReAmp module's own face of the advanced page
};

// Eight faces; the last is skipped for every type but IR, so the other modules get seven states
// each.
const Face faces[] {
    { "main page", true, false, false, false, 0, false },
    { "main page, fourth mode", true, false, false, false, 3, false },
    { "main page, module off", false, false, false, false, 0, false },
    { "advanced, multiband off", true, true, false, false, 0, false },
    { "advanced, multiband on, Effect", true, true, true, false, 0, false },
    { "advanced, multiband on, Gain", true, true, true, true, 0, false },
    { "advanced page, module off", false, true, true, false, 0, false },
    { "advanced page, microphones", true, true, false, false, 0, true },
};

// Indexed by module type: panelGalleryName clamps the index to 0..4, panelFaceEntries indexes
// directly.
const char* const moduleNames[] { "Format", "Dirt", "ReAmp", "Width", "Space" };

// A settled spectrum of programme-like noise in the panel's display, whose analysis the gallery
// runs itself (the display's thread stopped).
void settleSpectrum (juce::Component& panel, SampleFIFO<float>& queue)
{
    // Held in a std::function so the lambda can call itself; a depth-first search that returns the
    // panel itself or the first FFTComponent among its descendants.
    std::function<FFTComponent*(juce::Component&)> find = [&find] (juce::Component& c) -> FFTComponent*
    {
        if (auto* display = dynamic_cast<FFTComponent*> (&c))
            return display;
        for (auto* child : c.getChildren())
            if (auto* display = find (*child))
                return display;
        return nullptr;
    };
    auto* display = find (panel);
    if (display == nullptr)
        return;

    // With the display's own thread stopped (waiting as long as it takes), the runPass calls below
    // are the only reader of the queue, so the curve does not depend on timing.
    display->getAnalysisThread().stopThread (-1);
    // A fixed seed gives the same noise, and so the same picture, on every run.
    juce::Random random (42);
    float low = 0.0f, mid = 0.0f;
    std::vector<float> block ((size_t) SpectrumAnalyser::fftSize);
    // 30 blocks of fftSize samples, each pushed and then analysed at once.
    for (int frame = 0; frame < 30; ++frame)
    {
        for (auto& s : block)
        {
            const auto white = random.nextFloat() * 2.0f - 1.0f;
            // Two one-pole low-pass filters, a slow one (0.02) and a faster one (0.2); weighting
            // them 0.6, 0.1 and 0.01 against the white input puts most energy low and less toward
            // the top.
            low += 0.02f * (white - low);
            mid += 0.2f * (white - mid);
            s = 0.6f * low + 0.1f * mid + 0.01f * white;
        }
        queue.push (block.data(), (int) block.size());
        display->getAnalyser().runPass (true);
    }
    display->repaint();
}

State faceState (QuarvoAudioProcessor& processor, Type type, const Face& face)
{
    // face is captured by value so the callback keeps its own copy; processor is captured by
    // reference and must outlive the entries.
    return { face.caption, [&processor, type, face] (juce::Component& panel, Stage&)
             {
                 auto& parameters = processor.getParameterManager();
                 const auto id = [type] (const char* suffix) { return ParameterTable::moduleParameterId ((int) type, suffix); };
                 // Set on every face, including non-IR ones, so a previous microphone face does
                 // not carry into the next picture.
                 parameters.setValue ("ir_show_mic", face.microphonePage ? 1.0f : 0.0f, true);
                 parameters.setValue (id ("_mode"), (float) face.mode, true);
                 parameters.setValue (id ("_multi"), face.multiband ? 1.0f : 0.0f, true);
                 parameters.setValue (id ("_multiband_mode"), face.gainMode ? 1.0f : 0.0f, true);
                 parameters.setValue (id ("_power"), face.powered ? 1.0f : 0.0f, true);
                 parameters.setValue (id ("_advanced"), face.advanced ? 1.0f : 0.0f, true);
                 // Only the advanced page shows the spectrum, so only advanced faces feed it.
                 if (face.advanced)
                     settleSpectrum (panel, *processor.getProcessorFFTFifo (type));
                 panel.repaint();
             } };
}
} // namespace

juce::String panelGalleryName (int moduleType)
{
    // The index is clamped, so e.g. moduleType 7 gives "PanelGallery-Space.png".
    return juce::String ("PanelGallery-") + moduleNames[juce::jlimit (0, 4, moduleType)] + ".png";
}

std::vector<Entry> panelFaceEntries (QuarvoAudioProcessor& processor, Type type)
{
    // The spectra analyse at the rate a host would play.
    processor.setRateAndBufferSizeDetails (48000.0, SpectrumAnalyser::fftSize);

    Entry entry;
    entry.title = juce::String (moduleNames[(int) type]) + " panel (" + ModulePanelFace::of (type).title + ")";
    entry.note = "Shaded for its first rack position; the spectrum shows settled programme-like noise.";
    entry.designSize = { 160.0f, 426.0f };
    entry.make = [&processor, type] (Stage&) -> std::unique_ptr<juce::Component> { return createModulePanel (processor, type); };
    // The microphone face is kept only for the IR type.
    for (const auto& face : faces)
        if (! face.microphonePage || type == Type::IR)
            entry.states.push_back (faceState (processor, type, face));
    entry.backdrop = juce::Colour (0xff2b2b2b); // the editor's ground around the slots
    return { entry };
}
} // namespace gallery
