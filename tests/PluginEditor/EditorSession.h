#pragma once

#include "GUI/Meters/Meters.h"
#include "PluginEditor/PluginEditor.h"
#include "PluginProcessor/PluginProcessor.h"
#include "support/ComponentTree.h"
#include "support/RealtimeGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <thread>

namespace editortest
{
// A processor played by the test itself (there is no sound card under Xvfb): a steady sine on
// both channels, the blocks of each call played on a thread of their own as an audio device
// would, each under the real-time guard.
struct SineFeed
{
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;

    explicit SineFeed (QuarvoAudioProcessor& p, double frequencyHz = 220.0, float amplitude = 0.5f)
        : processor (p),
          frequency (frequencyHz),
          level (amplitude)
    {
        processor.prepareToPlay (rate, blockSize);
    }

    void play (int blocks)
    {
        std::thread audio ([this, blocks]
                           {
                               for (int b = 0; b < blocks; ++b)
                               {
                                   for (int i = 0; i < blockSize; ++i)
                                   {
                                       const auto x = level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency
                                                                                * (double) position++ / rate);
                                       buffer.setSample (0, i, x);
                                       buffer.setSample (1, i, x);
                                   }
                                   testsupport::RealtimeGuard guard;
                                   processor.processBlock (buffer, midi);
                               }
                           });
        audio.join();
    }

    QuarvoAudioProcessor& processor;
    double frequency;
    float level;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    long long position = 0;
};

// Plays the sine while the meters step a second's worth of frames, so that their bars and peak
// lines stand where a running editor shows them.
inline void settleMetersOnSine (juce::Component& editor, SineFeed& feed)
{
    const auto meters = testsupport::componentsOfClass<SmallMeter> (editor);
    for (int frame = 0; frame < 60; ++frame)
    {
        feed.play (2);
        for (auto* meter : meters)
            meter->advanceFrame();
    }
}

// A snapshot of a component written as a PNG into the build folder; false when it cannot be.
inline bool writePicture (juce::Component& component, const juce::String& fileName)
{
    const auto picture = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    const juce::File file (juce::String (QUARVO_BUILD_DIR) + "/" + fileName);
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (picture, out))
            return false;
    }
    return juce::ImageFileFormat::loadFrom (file).getBounds() == picture.getBounds();
}
} // namespace editortest
