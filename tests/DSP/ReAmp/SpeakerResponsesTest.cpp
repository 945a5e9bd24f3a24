#include "DSP/ReAmp/SpeakerResponses.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// The format of every embedded response, by mode and speaker: what the loader is built to read.
struct Expected
{
    int channels;
    double sampleRate;
    juce::int64 frames;
    size_t bytes;
};

struct ModeExpectation
{
    Expected small, large;
};

const ModeExpectation expectedByMode[] {
    { { 1, 48000.0, 1446, 4410 }, { 2, 48000.0, 49386, 296392 } },   // "Device"
    { { 1, 44100.0, 21989, 66733 }, { 1, 96000.0, 13914, 43320 } },  // "Cabinet"
    { { 2, 48000.0, 49386, 296392 }, { 2, 48000.0, 49386, 296392 } }, // "Monitors"
    { { 1, 44100.0, 16455, 53461 }, { 2, 48000.0, 90, 726 } },        // "Vintage"
};

// Every response reads back with the framework's WAV reader, whatever chunks lie around its
// audio (one has an odd-length "data" chunk with no pad byte before the next chunk, one ends on
// an odd-length "data" chunk): 24-bit integer PCM with the table's channels, rate and frame
// count, finite, not silent, and everything that sounds within the frames that are loaded.
TEST (SpeakerResponses, EveryEmbeddedResponseReadsBackInItsTableFormat)
{
    ASSERT_EQ (std::size (expectedByMode), (size_t) SpeakerResponseTable::numModes);
    juce::WavAudioFormat wav;

    for (int mode = 0; mode < SpeakerResponseTable::numModes; ++mode)
    {
        const auto& names = SpeakerResponseTable::byMode[mode];
        for (const auto& [identifier, expected] : { std::pair { names.small, expectedByMode[mode].small },
                                                    std::pair { names.large, expectedByMode[mode].large } })
        {
            SCOPED_TRACE (identifier);
            const auto data = SpeakerResponses::find (identifier);
            ASSERT_TRUE (data.isValid());
            EXPECT_EQ (data.size, expected.bytes);

            std::unique_ptr<juce::AudioFormatReader> reader (
                wav.createReaderFor (new juce::MemoryInputStream (data.bytes, data.size, false), true));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ ((int) reader->numChannels, expected.channels);
            EXPECT_EQ (reader->sampleRate, expected.sampleRate);
            EXPECT_EQ (reader->lengthInSamples, expected.frames);
            EXPECT_EQ (reader->bitsPerSample, 24u);
            EXPECT_FALSE (reader->usesFloatingPointData);

            juce::AudioBuffer<float> samples ((int) reader->numChannels, (int) reader->lengthInSamples);
            ASSERT_TRUE (reader->read (&samples, 0, samples.getNumSamples(), 0, true, true));

            const int loaded = std::min (4096, samples.getNumSamples());
            for (int c = 0; c < samples.getNumChannels(); ++c)
            {
                SCOPED_TRACE (c);
                double peak = 0.0, beyond = 0.0;
                bool finite = true;
                for (int i = 0; i < samples.getNumSamples(); ++i)
                {
                    const double x = samples.getSample (c, i);
                    finite = finite && std::isfinite (x);
                    auto& level = i < loaded ? peak : beyond;
                    level = std::max (level, std::abs (x));
                }
                EXPECT_TRUE (finite);
                EXPECT_GT (peak, 0.5);
                EXPECT_EQ (beyond, 0.0);
            }
        }
    }
}
} // namespace
