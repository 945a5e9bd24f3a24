#pragma once

#include "DSP/ReAmp/IRDspEffect.h"
#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <memory>
#include <thread>

namespace reamptest
{
const char* const modeNames[] = { "Device", "Cabinet", "Monitors", "Vintage" };

// A 24-bit mono WAV file in memory whose samples are the given values.
inline juce::MemoryBlock makeWav (const std::vector<float>& samples, double rate)
{
    juce::MemoryBlock bytes;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), rate, 1, 24, {}, 0));
        if (writer == nullptr)
            return {};
        stream.release(); // the writer owns it now
        juce::AudioBuffer<float> buffer (1, (int) samples.size());
        for (int i = 0; i < (int) samples.size(); ++i)
            buffer.setSample (0, i, samples[(size_t) i]);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
    return bytes;
}

inline SpeakerResponses::Data dataOf (const juce::MemoryBlock& block)
{
    return { block.getData(), block.getSize() };
}

// Programme-like stereo material: a bass line, a chord, noise hits, a little different per side.
inline void fillProgramme (testsupport::Block& block, double rate, int startSample = 0)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    juce::Random random (7 + startSample);
    const int hitPeriod = (int) (rate / 4.0);
    for (int i = 0; i < block.numSamples(); ++i)
    {
        const int n = i + startSample;
        const double t = n / rate;
        const double hit = std::exp (-(n % hitPeriod) / (0.04 * rate));
        const double chord = 0.1 * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.2 * t) + std::sin (twoPi * 329.6 * t));
        for (int c = 0; c < block.numChannels(); ++c)
            block.channel (c)[i] = 0.25 * std::sin (twoPi * 55.0 * t + c) + chord
                                   + 0.2 * hit * (random.nextDouble() * 2.0 - 1.0)
                                   + 0.05 * std::sin (twoPi * 1870.0 * t + 2.0 * c);
    }
}

// Picks the speaker as the processor's size control does: 1 small, 2 large.
inline void setSpeaker (IRDspEffect& module, int size)
{
    module.irMixer.smallGain.setGainLinear (size == 2 ? 0.0f : 1.0f);
    module.irMixer.largeGain.setGainLinear (size == 2 ? 1.0f : 0.0f);
}

// What the module's controls set, in the units the processor's callbacks write.
struct Settings
{
    int mode = 0;
    bool multi = false;
    double age = 70.0;
    double drive = 60.0;
    int size = 1;            // 0 no speaker, 1 small, 2 large
    double nearDistance = 40.0;
    double farDistance = 60.0;
    double micMix = 50.0;    // percent room
    double bassThroughHz = 20.0;
};

// The module as the processor's first parameter update leaves it for these settings, then
// prepared.
struct ReAmpModule
{
    explicit ReAmpModule (double rate, const Settings& s = {}, int blockSize = 512)
    {
        auto& m = module;
        m.setIsPowered (true);
        m.setMix (100.0);
        m.setIsMulti (s.multi);
        m.setMode (s.mode);
        m.setLoFreq (200.0);
        m.setHiFreq (2000.0);
        m.setMainIntensity (s.age);
        for (int b = 0; b < 3; ++b)
        {
            m.setBandIntensity (100.0, b);
            m.setMakeup (0.0, b);
        }
        m.setTone (0.0);
        m.setOutputGain (0.0);
        m.bassSplitter.setLoFreq (s.bassThroughHz);

        setSpeaker (m, s.size);
        m.irMixer.setIsPowered (s.size != 0);
        m.phoneDist.setIntensity (s.drive);

        auto& mics = m.micMixer;
        mics.setNearDistance (s.nearDistance);
        const double x = s.farDistance / 100.0;
        mics.roomLevel = (double) std::pow (10.0f, 0.05f * (float) (6.5 * x));
        mics.roomVerb.size = 0.25 * s.farDistance + 25.0;
        mics.roomVerb.time = s.farDistance / 5.9 + 3.2;
        mics.roomVerb.needsUpdate = true;
        mics.roomVerb.setDampHi (20000.0 / std::pow (50.0, x));
        mics.micMix = s.micMix / 100.0;
        mics.roomGain.setGainLinear (mics.roomFactor * mics.roomLevel * mics.micMix);
        mics.closeGain.setGainLinear (mics.closeFactor * (1.0 - mics.micMix));

        m.prepare (rate, 2, blockSize);
    }

    // Runs the block in chunks, each under the allocation guard.
    void run (testsupport::Block& block, int chunk = 512) { testsupport::runInChunks (module, block, chunk); }

    IRDspEffect module;
};

// Processes blocks of silence, each under the allocation guard, until done() holds; false when
// it has not within a generous bound. Response loads finish on their own thread meanwhile.
template <typename Condition>
bool processUntil (IRDspEffect& module, Condition&& done)
{
    testsupport::Block block (512);
    double* channels[2] = { block.channel (0), block.channel (1) };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (std::chrono::steady_clock::now() < deadline)
    {
        {
            testsupport::RealtimeGuard guard;
            module.process (channels, 2, 512);
        }
        if (done())
            return true;
        std::this_thread::yield();
    }
    return false;
}
} // namespace reamptest
