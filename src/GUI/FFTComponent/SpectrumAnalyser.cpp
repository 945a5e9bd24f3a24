#include "GUI/FFTComponent/SpectrumAnalyser.h"

#include <cmath>

SpectrumAnalyser::SpectrumAnalyser (SampleFIFO<float>& sampleQueue, int framesPerSecond)
    : queue (sampleQueue),
      ownsQueue (sampleQueue.claimReader()),
      passPeriodMs (1000 / juce::jmax (1, framesPerSecond))
{
    jassert (ownsQueue); // one spectrum per module: a queue has exactly one reader
    averager.setRate ((double) framesPerSecond);
}

SpectrumAnalyser::~SpectrumAnalyser()
{
    if (ownsQueue)
        queue.releaseReader();
}

bool SpectrumAnalyser::runPass (bool enabled)
{
    bool transformed = false;
    if (enabled && ownsQueue && queue.getNumReady() >= fftSize)
    {
        // Only the newest complete block survives; a partial one waits for the next pass.
        while (queue.getNumReady() >= fftSize)
            queue.pull (transformBuffer.data(), fftSize);

        fft.performFrequencyOnlyForwardTransform (transformBuffer.data());
        juce::FloatVectorOperations::multiply (magnitudes.data(), transformBuffer.data(), 1.0f / (float) numBins, numBins);
        transformed = true;
    }

    averager.process (magnitudes.data());

    const juce::SpinLock::ScopedLockType lock (publishedLock);
    published = magnitudes;
    return transformed;
}

SpectrumAnalyser::Magnitudes SpectrumAnalyser::getMagnitudes() const
{
    const juce::SpinLock::ScopedLockType lock (publishedLock);
    return published;
}

namespace SpectrumCurve
{
namespace
{
constexpr float lowestFrequency = 20.0f;
constexpr float decadesOctaves = 9.965784f; // log2 (1000): 20 Hz to 20 kHz
constexpr float floorDb = -100.0f;
constexpr float bottomDb = -80.0f;
} // namespace

float normaliseFunction (float hz)
{
    return std::log2 (hz / lowestFrequency) / decadesOctaves;
}

float binSpacing (double sampleRate)
{
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return 0.0f;
    return (float) (sampleRate * 0.5 / SpectrumAnalyser::numBins);
}

float xOfBin (int bin, float binSpacingHz, float width)
{
    return (float) juce::roundToInt (width * normaliseFunction ((float) bin * binSpacingHz));
}

float yOfMagnitude (float magnitude, float height, float lineThickness)
{
    const auto bottom = height + 2.0f * lineThickness;
    const auto db = magnitude > 0.0f ? juce::jmax (floorDb, 20.0f * std::log10 (magnitude)) : floorDb;
    if (db < bottomDb)
        return bottom;
    return bottom - (juce::jmin (0.0f, db) - bottomDb) / -bottomDb * bottom;
}

juce::PathStrokeType outline (float lineThickness)
{
    return { lineThickness, juce::PathStrokeType::beveled, juce::PathStrokeType::butt };
}

bool build (juce::Path& curve, const SpectrumAnalyser::Magnitudes& magnitudes, double sampleRate, float width,
            float height, float lineThickness)
{
    curve.clear();
    const auto spacing = binSpacing (sampleRate);
    if (spacing <= 0.0f)
        return false;

    const auto yOf = [&] (int bin) { return yOfMagnitude (magnitudes[(size_t) bin], height, lineThickness); };

    curve.preallocateSpace (3 * (SpectrumAnalyser::numBins + 3));
    curve.startNewSubPath (-5.0f, height);
    curve.lineTo (-1.0f, yOf (0));

    // Toward the top of the axis several bins fall on one pixel column. The line between them
    // runs straight up and down that column, so it covers the same pixels through the column's
    // first value, its two extremes in the order they come and its last value; the bins in
    // between would only add crossings that make the fill and the stroke much slower to draw.
    for (int bin = 1; bin < SpectrumAnalyser::numBins;)
    {
        const auto x = xOfBin (bin, spacing, width);
        const auto first = yOf (bin);
        auto last = first, top = first, bottom = first;
        int topAt = bin, bottomAt = bin, next = bin + 1;
        for (; next < SpectrumAnalyser::numBins && xOfBin (next, spacing, width) == x; ++next)
        {
            last = yOf (next);
            if (last < top)
                top = last, topAt = next;
            if (last > bottom)
                bottom = last, bottomAt = next;
        }

        const bool topFirst = topAt <= bottomAt;
        auto previous = first;
        curve.lineTo (x, first);
        for (auto y : { topFirst ? top : bottom, topFirst ? bottom : top, last })
            if (y != previous)
                curve.lineTo (x, previous = y);
        bin = next;
    }

    curve.lineTo (width + 5.0f, height + 5.0f);
    return true;
}
} // namespace SpectrumCurve
