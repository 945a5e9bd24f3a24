#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>

class JackDeviceType;

// The app's JACK device: the client "Hovrin Tarmel" (the app's name), with a port for each channel
// of the clients chosen as its input and output devices (in_1, in_2... and out_1, out_2...),
// connected to those the setup asks for, as the framework's JACK device makes it.
//
// Every call to the JACK library is made on the app's JACK client thread, which the message thread
// waits for a few seconds at most: a server that does not answer (stopped, or hung) holds the open
// or the close no longer, which is said in one line (not where the app's quit ended the wait
// first), and what the late call leaves is let go once it returns. The client is opened only where
// the server has just answered the app's JACK helper.
// A server that stops or drops the client (told through either of the library's shutdown notices,
// on its own thread), or refuses to activate it, closes the device, said in one line; the app's
// channel watcher opens it again once a server offers it. A block size or rate the server changes
// restarts the callback on it.
//
// Where the open finds no server, or one that does not answer (or the client thread still held by
// an earlier call), the device does not fail: it says so in one line and stays as chosen but not
// open, as one the server let go, so that the manager keeps and saves the choice and the channel
// watcher opens it once a server offers it.
//
// Its active channels are those asked at the open until its connections have been read once (the
// manager reads and saves them right after the open, before any shows), then those of its ports
// connected, as the server tells each connection and disconnection: counted from those notices
// rather than read from the server's graph, which shows a new connection only from its next cycle
// (late, on a loaded server). The first read and each change after it restart the callback, as
// the framework's device does, so that the player fits the effect to them again; the callback plays
// only the ports found connected.
class JackAudioDevice final : public juce::AudioIODevice
{
public:
    JackAudioDevice (JackDeviceType& type, const juce::String& inputClientName, const juce::String& outputClientName);
    ~JackAudioDevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                       int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return deviceIsOpen; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    int getXRunCount() const noexcept override;

    const juce::String inputClient, outputClient;

    // What the app's JACK client and its ports are called.
    static juce::String portName (bool input, int channel);

    // Counts the opens asked of it: what tells one open of the same device from the next.
    int opensSoFar() const noexcept { return opens; }

    // Where the device and what the JACK library holds of it meet; lives until the library has let
    // go of the client (see the source).
    struct Client;

private:
    // Message thread, told by the client's own threads.
    void takeConnections();
    void serverLetGo();
    void takeFormat();
    // Stops the callback, makes the change and starts the callback that ran again (the player
    // prepares the effect anew at the start), as the framework restarts a device.
    void restartWith (const std::function<void()>& change);
    // Stopped and closed as the device sees it; the client, for whoever lets it go.
    std::shared_ptr<Client> forgetClient();

    // Each an update posted to the message thread from the JACK library's threads.
    struct Deferred final : private juce::AsyncUpdater
    {
        explicit Deferred (std::function<void()> toRun) : run (std::move (toRun)) {}
        ~Deferred() override { cancelPendingUpdate(); }
        void post() { triggerAsyncUpdate(); }
        void cancel() { cancelPendingUpdate(); }

    private:
        void handleAsyncUpdate() override { run(); }
        const std::function<void()> run;
    };

    JackDeviceType& type;
    juce::StringArray inputChannelNames, outputChannelNames;
    std::shared_ptr<Client> client;
    std::atomic<bool> deviceIsOpen { false };
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::String lastError;
    juce::BigInteger activeInputs, activeOutputs, askedInputs, askedOutputs;
    bool connectionsRead = false;
    int opens = 0;
    double sampleRate = 0.0;
    int bufferSize = 0;
    Deferred connectionsChanged { [this] { takeConnections(); } };
    Deferred serverGone { [this] { serverLetGo(); } };
    Deferred formatChanged { [this] { takeFormat(); } };
};
