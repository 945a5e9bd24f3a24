#pragma once

#include "DSP/Common/SampleFIFO.h"
#include "DSP/Common/VectorAverager.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

#include <array>

// The analysis behind one spectrum display: it reads a module's sample queue in blocks of 512,
// transforms the newest complete block (no window), scales the magnitudes so that a full-scale
// sine centred on a bin reads 1, and averages them over time. A background thread calls
// runPass once a frame; the display reads the averaged magnitudes from any thread.
class SpectrumAnalyser
{
public:
    static constexpr int fftOrder = 9;
    static constexpr int fftSize = 1 << fftOrder; // 512
    static constexpr int numBins = fftSize / 2;   // 256: DC up to one bin below half the rate
    using Magnitudes = std::array<float, (size_t) numBins>;

    // Takes the queue's reading side for its life; a queue that already has a reader is a
    // caller's fault (asserted), and this analyser then never reads it.
    SpectrumAnalyser (SampleFIFO<float>& queue, int framesPerSecond);
    ~SpectrumAnalyser();

    SpectrumAnalyser (const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator= (const SpectrumAnalyser&) = delete;

    // One pass, on one thread at a time. While enabled and at least one complete block waits,
    // every complete block is taken and the newest one transformed; then the averager runs
    // (without a new block it leaves the average as it was). Never waits. Returns whether a new
    // block was transformed.
    bool runPass (bool enabled);

    // Any thread: the averaged magnitudes of the last pass.
    Magnitudes getMagnitudes() const;

    // How long the analysis thread waits between passes: one frame, in whole ms.
    int getPassPeriodMs() const noexcept { return passPeriodMs; }
    double getAveragerCoefficient() const noexcept { return averager.getCoefficient(); }

private:
    SampleFIFO<float>& queue;
    const bool ownsQueue;
    const int passPeriodMs;
    juce::dsp::FFT fft { fftOrder };
    // The transform works in place on twice its size.
    std::array<float, 2 * (size_t) fftSize> transformBuffer {};
    Magnitudes magnitudes {};
    VectorAverager<float> averager { numBins };

    // The hand-over to the painting, which may run on the OpenGL render thread: a copy of 256
    // floats under a spin lock on either side.
    mutable juce::SpinLock publishedLock;
    Magnitudes published {};
};

// Where a spectrum display draws its curve: a logarithmic frequency axis from 20 Hz (left edge)
// to 20 kHz (right edge) and a level axis from 0 dB (top edge) down to -80 dB, which lies two
// line widths below the bottom edge, so that silence leaves nothing but the background.
namespace SpectrumCurve
{
// A frequency's horizontal place, 0 at 20 Hz and 1 at 20 kHz.
float normaliseFunction (float hz);

// The frequency step between two bins at this rate, or 0 when the rate is not a usable one (not
// finite or not above zero: a processor not yet prepared).
float binSpacing (double sampleRate);

// The whole-pixel x of bin k on a display this wide.
float xOfBin (int bin, float binSpacingHz, float width);

// The y of a magnitude (1 is full scale) on a display this high.
float yOfMagnitude (float magnitude, float height, float lineThickness);

// How the curve's outline is drawn: one line width, beveled joints and butt ends. At a width of
// one pixel a beveled joint differs from a round one only by a faint corner pixel at the sharpest
// peaks, and round joints make the stroke about four times as dear: some 4 % of a core more for
// five displays repainting 30 times a second.
juce::PathStrokeType outline (float lineThickness);

// Rebuilds the curve through every bin, closed below the display. With an unusable rate the
// curve is left empty. Returns whether a curve was built.
bool build (juce::Path& curve, const SpectrumAnalyser::Magnitudes& magnitudes, double sampleRate, float width,
            float height, float lineThickness);
} // namespace SpectrumCurve
