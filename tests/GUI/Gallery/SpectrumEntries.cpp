#include "GUI/FFTComponent/FFTComponent.h"
#include "GUI/Gallery/Gallery.h"
#include "GUI/MultiBandComponent/MultiBandComponent.h"
#include "GUI/Stylesheet.h"

#include <cmath>
#include <vector>

// The gallery's entries for the spectrum display and the multiband editor over it, as the Dirt
// panel shows them on its advanced page.
namespace gallery
{
namespace
{
constexpr double galleryRate = 48000.0;

// What a panel hands its display: the processor (asked for its rate) and the module's queue.
struct SpectrumSource
{
    SpectrumSource() { host.setRateAndBufferSizeDetails (galleryRate, SpectrumAnalyser::fftSize); }

    testsupport::ParameterTestProcessor host;
    SampleFIFO<float> queue;
};

// A display whose analysis the gallery runs itself, so each picture shows a settled average.
struct GallerySpectrum : SpectrumSource, FFTComponent
{
    GallerySpectrum() : FFTComponent (host, queue, 30)
    {
        getAnalysisThread().stopThread (-1);
        // As the Dirt panel colours it: its ring colour at alpha 0x80.
        lineColour = fillColour = Stylesheet::RED_01.withAlpha ((juce::uint8) 0x80);
    }
};

// One second of frames of a signal; each frame's samples come from `sample`.
template <typename Signal>
void analyse (FFTComponent& display, Signal&& sample)
{
    auto& source = dynamic_cast<SpectrumSource&> (display);
    std::vector<float> block ((size_t) SpectrumAnalyser::fftSize);
    long long n = 0;
    for (int frame = 0; frame < 30; ++frame)
    {
        for (auto& s : block)
            s = sample (n++);
        source.queue.push (block.data(), (int) block.size());
        display.getAnalyser().runPass (true);
    }
}

float sine (long long n, double hz, double amplitude)
{
    return (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) n / galleryRate));
}

// Noise with most of its energy low, falling toward the top like a mix.
struct Programme
{
    float operator() (long long)
    {
        const auto white = random.nextFloat() * 2.0f - 1.0f;
        low += 0.02f * (white - low);
        mid += 0.2f * (white - mid);
        return 0.6f * low + 0.1f * mid + 0.01f * white;
    }
    juce::Random random { 42 };
    float low = 0.0f, mid = 0.0f;
};

FFTComponent& spectrumIn (juce::Component& c);

std::function<void (juce::Component&, Stage&)> silence()
{
    return [] (juce::Component& c, Stage&) { analyse (spectrumIn (c), [] (long long) { return 0.0f; }); };
}

std::function<void (juce::Component&, Stage&)> fullScaleSine()
{
    return [] (juce::Component& c, Stage&) { analyse (spectrumIn (c), [] (long long n) { return sine (n, 1500.0, 1.0); }); };
}

std::function<void (juce::Component&, Stage&)> twoTones()
{
    return [] (juce::Component& c, Stage&)
    { analyse (spectrumIn (c), [] (long long n) { return sine (n, 93.75, 0.5) + sine (n, 3000.0, 0.1); }); };
}

std::function<void (juce::Component&, Stage&)> programme (bool off = false)
{
    return [=] (juce::Component& c, Stage&)
    {
        analyse (spectrumIn (c), Programme());
        if (off)
        {
            // Shown once before the module goes off: a switched-off display keeps that curve.
            c.createComponentSnapshot (c.getLocalBounds());
            Stage::disable (c);
        }
    };
}

// --- The multiband editor over its spectrum ---------------------------------------------------

// The Dirt panel's advanced-page stack: the spectrum, and the editor of one set of band values.
struct DirtBands : juce::Component, Scalable
{
    DirtBands (Stage& stage, MultiBandComponent::BandValues values)
    {
        const auto ids = MultiBandComponent::parameterIds (1, values);
        editor = std::make_unique<MultiBandComponent> (stage.manager(), stage.record (ids[0]), stage.record (ids[1]),
                                                       stage.record (ids[2]), stage.record (ids[3]), stage.record (ids[4]));
        editor->setBgColor (Stylesheet::RED_01);
        if (values == MultiBandComponent::BandValues::intensities)
            editor->setStrengthHelpText ("Adjusts the % of Drive for this frequency band");
        addAndMakeVisible (spectrum);
        addAndMakeVisible (*editor);
    }

    void resized() override
    {
        spectrum.setBounds (getLocalBounds());
        editor->setBounds (getLocalBounds());
    }

    GallerySpectrum spectrum;
    std::unique_ptr<MultiBandComponent> editor;
};

FFTComponent& spectrumIn (juce::Component& c)
{
    if (auto* bands = dynamic_cast<DirtBands*> (&c))
        return bands->spectrum;
    return dynamic_cast<FFTComponent&> (c);
}

// Where the pointer goes: nowhere, a point in design units of the editor, or onto a handle.
struct Pointer
{
    juce::Point<float> designPoint { -1, -1 };
    int handle = -1;
};

// Sets the five parameters (crossovers in Hz, bands in their own units), runs programme through
// the spectrum and puts the pointer in place.
std::function<void (juce::Component&, Stage&)> bands (MultiBandComponent::BandValues values, float lowHz, float highHz,
                                                      std::array<float, 3> bandValues, Pointer pointer = {}, bool off = false)
{
    return [=] (juce::Component& c, Stage& stage)
    {
        const auto ids = MultiBandComponent::parameterIds (1, values);
        // Both crossovers to their defaults first, so that neither snaps against a stale partner.
        stage.manager().setValue (ids[0], 200.0f, true);
        stage.manager().setValue (ids[1], 2000.0f, true);
        stage.manager().setValue (ids[0], lowHz, true);
        stage.manager().setValue (ids[1], highHz, true);
        for (size_t b = 0; b < 3; ++b)
            stage.manager().setValue (ids[b + 2], bandValues[b], true);

        programme (off) (c, stage);
        auto& editor = *dynamic_cast<DirtBands&> (c).editor;
        const auto at = pointer.handle >= 0 ? editor.getLayout().handles[(size_t) pointer.handle].getCentre()
                                            : pointer.designPoint * editor.scaleFactor;
        if (pointer.handle >= 0 || pointer.designPoint.x >= 0.0f)
            stage.window().move (stage.window().content().getLocalPoint (&editor, at));
    };
}
} // namespace

std::vector<Entry> spectrumEntries()
{
    using Values = MultiBandComponent::BandValues;
    const auto makeBands = [] (Values values)
    {
        return [values] (Stage& stage) -> std::unique_ptr<juce::Component> { return std::make_unique<DirtBands> (stage, values); };
    };

    return {
        { "FFTComponent", "Advanced page of each panel: the module's output spectrum, 20 Hz to 20 kHz, 0 to -80 dB.", { 160, 92 },
          [] (Stage&) -> std::unique_ptr<juce::Component> { return std::make_unique<GallerySpectrum>(); },
          { { "silence", silence() },
            { "full-scale sine, 1.5 kHz", fullScaleSine() },
            { "94 Hz at -6 dB, 3 kHz at -20 dB", twoTones() },
            { "programme", programme() },
            { "module switched off", programme (true) } } },
        { "MultiBandComponent, intensities", "Over the spectrum in three-band mode \"Effect\": crossovers and each band's drive.",
          { 160, 92 }, makeBands (Values::intensities),
          { { "defaults", bands (Values::intensities, 200.0f, 2000.0f, { 100.0f, 100.0f, 100.0f }) },
            { "pointer over the mid band", bands (Values::intensities, 200.0f, 2000.0f, { 60.0f, 100.0f, 30.0f }, { { 80, 60 } }) },
            { "pointer on the low crossover",
              bands (Values::intensities, 120.0f, 2500.0f, { 60.0f, 100.0f, 30.0f }, { {}, MultiBandGeometry::lowCrossoverHandle }) },
            { "module switched off", bands (Values::intensities, 200.0f, 2000.0f, { 60.0f, 100.0f, 30.0f }, {}, true) } } },
        { "MultiBandComponent, makeup gains", "The same place in mode \"Gain\": each band's makeup, -24 to +24 dB.", { 160, 92 },
          makeBands (Values::makeupGains),
          { { "defaults", bands (Values::makeupGains, 200.0f, 2000.0f, { 0.0f, 0.0f, 0.0f }) },
            { "pointer over the high band", bands (Values::makeupGains, 300.0f, 1500.0f, { -12.0f, 6.0f, 18.0f }, { { 140, 70 } }) },
            { "pointer on the high crossover",
              bands (Values::makeupGains, 300.0f, 1500.0f, { -12.0f, 6.0f, 18.0f }, { {}, MultiBandGeometry::highCrossoverHandle }) } } },
    };
}
} // namespace gallery
