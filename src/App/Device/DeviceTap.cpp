/*
 * Adds itself to the manager's callbacks for its whole life and clears every output buffer in each
 * block while counting the blocks. It passes each start and stop to the listener, telling at a
 * stop whether any block ran since the start by comparing the count then with the count taken at
 * the start.
 */
#include "App/Device/DeviceTap.h"

DeviceTap::DeviceTap (juce::AudioDeviceManager& managerToListenTo, StartsListener* startsListener)
    : manager (managerToListenTo), listener (startsListener)
{
    manager.addAudioCallback (this);
}

DeviceTap::~DeviceTap()
{
    manager.removeAudioCallback (this);
}

void DeviceTap::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                                  int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    for (int channel = 0; channel < numOutputs; ++channel)
        if (outputs[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputs[channel], numSamples);

    // The count wraps past its largest value, and a stop only checks whether it differs from the
    // count taken at the start.
    callbacks.fetch_add (1, std::memory_order_relaxed);
}

void DeviceTap::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    callbacksAtStart = callbacks.load();
    if (listener != nullptr)
        listener->deviceStarting (device);
}

void DeviceTap::audioDeviceStopped()
{
    // A second stop without a start between has had no callback since.
    const auto now = callbacks.load();
    const bool calledBack = callbacksAtStart.exchange (now) != now;
    if (listener != nullptr)
        listener->deviceStopped (calledBack);
}
