#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>

// The app's one listening callback on the device it plays through: it counts the device's
// callbacks, for the parts of the app that watch whether sound comes, and tells a listener of each
// start and stop of the device. What it writes is silence, which the manager adds to the output.
class DeviceTap final : public juce::AudioIODeviceCallback
{
public:
    struct StartsListener
    {
        virtual ~StartsListener() = default;
        // On the thread that starts or stops the device: the message thread, but where the server
        // drops a JACK device (its own thread then).
        virtual void deviceStarting (juce::AudioIODevice* device) = 0;
        virtual void deviceStopped (bool calledBackSinceStart) = 0;
    };

    // Added to the manager's callbacks until destroyed; the manager tells the callbacks added last
    // of a start first, so that one added after the player hears of it before the player.
    explicit DeviceTap (juce::AudioDeviceManager& manager, StartsListener* listener = nullptr);
    ~DeviceTap() override;

    DeviceTap (const DeviceTap&) = delete;
    DeviceTap& operator= (const DeviceTap&) = delete;

    // The device's callbacks so far (counting on past the largest value from 0 again).
    std::uint32_t callbacksSoFar() const noexcept { return callbacks.load (std::memory_order_relaxed); }

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

private:
    juce::AudioDeviceManager& manager;
    StartsListener* const listener;
    std::atomic<std::uint32_t> callbacks { 0 }, callbacksAtStart { 0 };
};
