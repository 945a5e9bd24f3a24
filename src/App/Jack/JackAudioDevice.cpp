#include "App/Jack/JackAudioDevice.h"

#include "App/Jack/JackAudioDeviceClient.h"
#include "App/Jack/JackClientThread.h"
#include "App/Jack/JackDeviceType.h"
#include "App/Jack/JackLibrary.h"

#include <jack/jack.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace
{
const char* const noServerLine = "no JACK server runs as the app opened its audio device there: the app opens it by itself "
                                 "once a JACK server offers it.";

// What the open found, written on the client thread and read once it has returned in time.
struct Opening
{
    juce::String error;
    bool noServer = false; // the library found no server to join
    double sampleRate = 0.0;
    int bufferSize = 0;
};

int latencyOf (const JackLibrary& jack, const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode)
{
    int latency = 0;
    for (auto* port : ports)
    {
        jack_latency_range_t range {};
        jack.portGetLatencyRange (port, mode, &range);
        latency = std::max (latency, (int) range.max);
    }
    return latency;
}

// The open the message thread waits for, on the client thread: the client, with a port for each
// channel of the devices chosen and its callbacks.
void openClient (JackAudioDevice::Client& client, const juce::String& clientName, int inputs, int outputs, Opening& opening)
{
    const auto& jack = client.jack;
    jack_status_t status {};
    auto* handle = jack.clientOpen (clientName.toRawUTF8(), JackNoStartServer, &status);
    if (handle == nullptr)
    {
        opening.noServer = (status & JackServerFailed) != 0;
        opening.error = "the JACK server did not take the app's client (status " + juce::String ((int) status) + ")";
        return;
    }
    client.handle = handle;

    const auto registerPorts = [&] (bool input, int count, std::vector<jack_port_t*>& ports)
    {
        for (int channel = 0; channel < count; ++channel)
        {
            auto* port = jack.portRegister (handle, JackAudioDevice::portName (input, channel).toRawUTF8(),
                                            JACK_DEFAULT_AUDIO_TYPE, input ? JackPortIsInput : JackPortIsOutput, 0);
            if (port == nullptr)
                return false;
            ports.push_back (port);
        }
        return true;
    };
    if (! registerPorts (true, inputs, client.inputPorts) || ! registerPorts (false, outputs, client.outputPorts))
    {
        opening.error = "the JACK server did not take the app's ports";
        client.letGo();
        return;
    }
    client.preparePorts();

    jack.setProcessCallback (handle, JackAudioDevice::Client::process, &client);
    jack.setPortConnectCallback (handle, JackAudioDevice::Client::portConnected, &client);
    jack.onInfoShutdown (handle, JackAudioDevice::Client::shutDown, &client);
    jack.onShutdown (handle, JackAudioDevice::Client::shutDownWithoutReason, &client);
    jack.setBufferSizeCallback (handle, JackAudioDevice::Client::bufferSizeChanged, &client);
    jack.setSampleRateCallback (handle, JackAudioDevice::Client::sampleRateChanged, &client);
    jack.setXrunCallback (handle, JackAudioDevice::Client::xrun, &client);
    opening.sampleRate = (double) jack.getSampleRate (handle);
    opening.bufferSize = (int) jack.getBufferSize (handle);
}

// The rest, not waited for: a server whose cycles come late activates a client only at its next
// cycle, seconds later maybe, and the device is open and started meanwhile. Then each port is
// connected to the channel of its number, where asked. A server that does not activate it lets
// it go, as one that stops serving it.
void activateAndConnect (JackAudioDevice::Client& client, const juce::String& inputClient, const juce::StringArray& inputChannels,
                         const juce::BigInteger& inputsAsked, const juce::String& outputClient,
                         const juce::StringArray& outputChannels, const juce::BigInteger& outputsAsked)
{
    const auto& jack = client.jack;
    auto* handle = client.handle.load();
    if (handle == nullptr)
        return;
    if (jack.activate (handle) != 0)
    {
        client.activationRefused = true;
        return;
    }

    // What each made, the server tells (see the client's watch).
    for (int channel = 0; channel < inputChannels.size(); ++channel)
        if (inputsAsked[channel])
            jack.connect (handle, (inputClient + ":" + inputChannels[channel]).toRawUTF8(),
                          jack.portName (client.inputPorts[(size_t) channel]));
    for (int channel = 0; channel < outputChannels.size(); ++channel)
        if (outputsAsked[channel])
            jack.connect (handle, jack.portName (client.outputPorts[(size_t) channel]),
                          (outputClient + ":" + outputChannels[channel]).toRawUTF8());

    // The server shows them from its next cycle on: read once it has run. Until then the device
    // plays on none, as the framework's device does before its connections show.
    client.connectionsToReadAfterCycle = client.cycles.load();
    client.inputLatency = latencyOf (jack, client.inputPorts, JackCaptureLatency);
    client.outputLatency = latencyOf (jack, client.outputPorts, JackPlaybackLatency);
}
} // namespace

JackAudioDevice::JackAudioDevice (JackDeviceType& deviceType, const juce::String& inputClientName,
                                  const juce::String& outputClientName)
    : juce::AudioIODevice (outputClientName.isEmpty() ? inputClientName : outputClientName, deviceType.getTypeName()),
      inputClient (inputClientName), outputClient (outputClientName), type (deviceType),
      inputChannelNames (deviceType.listing().channelsOf (inputClientName, true)),
      outputChannelNames (deviceType.listing().channelsOf (outputClientName, false)),
      sampleRate (deviceType.listing().sampleRate), bufferSize (deviceType.listing().bufferSize)
{
}

JackAudioDevice::~JackAudioDevice()
{
    close();
}

juce::String JackAudioDevice::portName (bool input, int channel)
{
    return (input ? "in_" : "out_") + juce::String (channel + 1);
}

juce::StringArray JackAudioDevice::getOutputChannelNames()
{
    return outputChannelNames;
}

juce::StringArray JackAudioDevice::getInputChannelNames()
{
    return inputChannelNames;
}

juce::Array<double> JackAudioDevice::getAvailableSampleRates()
{
    return sampleRate > 0.0 ? juce::Array<double> { sampleRate } : juce::Array<double>();
}

juce::Array<int> JackAudioDevice::getAvailableBufferSizes()
{
    return bufferSize > 0 ? juce::Array<int> { bufferSize } : juce::Array<int>();
}

int JackAudioDevice::getDefaultBufferSize()
{
    return bufferSize;
}

int JackAudioDevice::getCurrentBufferSizeSamples()
{
    return bufferSize;
}

double JackAudioDevice::getCurrentSampleRate()
{
    return sampleRate;
}

int JackAudioDevice::getOutputLatencyInSamples()
{
    return client != nullptr ? client->outputLatency.load() : 0;
}

int JackAudioDevice::getInputLatencyInSamples()
{
    return client != nullptr ? client->inputLatency.load() : 0;
}

int JackAudioDevice::getXRunCount() const noexcept
{
    return client != nullptr ? client->xruns.load (std::memory_order_relaxed) : 0;
}

juce::String JackAudioDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double,
                                    int)
{
    close();
    lastError.clear();
    ++opens;

    // Active as asked, of the channels the device has, until the connections are read.
    const auto takeAsked = [this, &inputChannels, &outputChannels]
    {
        askedInputs = inputChannels.getBitRange (0, inputChannelNames.size());
        askedOutputs = outputChannels.getBitRange (0, outputChannelNames.size());
        activeInputs = askedInputs;
        activeOutputs = askedOutputs;
    };
    takeAsked();

    const auto* jack = type.library();
    if (jack == nullptr)
        return lastError = "there is no JACK library on this machine";
    auto& thread = type.clientThread();
    // Said only where the bound passed: a wait the app's quit ended (it waits for nothing more then)
    // tells nothing of the server.
    const auto sayHeldFor = [this, &thread] (int boundMs)
    {
        if (thread.waitsForCallsStill() && ! thread.quitAsked())
            type.say ("the JACK server did not answer within " + juce::String (boundMs / 1000)
                      + " s as the app opened its audio device there (a server running late, or stopped): the app goes "
                        "on without it.");
    };
    // A call still waiting on the server holds the client thread: it does not answer, and neither a
    // look nor a second bound is spent on it.
    const auto look = thread.isHeld() ? JackDeviceType::LookTaken::unanswered : type.lookJustNow();
    switch (look)
    {
        case JackDeviceType::LookTaken::answered:
            break;
        case JackDeviceType::LookTaken::unanswered:
            sayHeldFor (JackDeviceType::lookBoundMs);
            return {};
        case JackDeviceType::LookTaken::none:
        case JackDeviceType::LookTaken::noServer:
            type.say (noServerLine);
            return {};
    }

    // As the server offers them now.
    const auto& offered = type.listing();
    if ((inputClient.isNotEmpty() && ! offered.inputDevices.contains (inputClient))
        || (outputClient.isNotEmpty() && ! offered.outputDevices.contains (outputClient)))
        return lastError = "the JACK server no longer offers the device chosen";
    inputChannelNames = offered.channelsOf (inputClient, true);
    outputChannelNames = offered.channelsOf (outputClient, false);
    takeAsked();

    auto opened = std::make_shared<Client> (*jack, type.clientThread());
    const auto opening = std::make_shared<Opening>();
    const bool inTime = thread.callAndWait (
        [opened, opening, name = type.appClientName(), inputs = inputChannelNames.size(), outputs = outputChannelNames.size()]
        { openClient (*opened, name, inputs, outputs, *opening); },
        // Opened after the app stopped waiting: let go at once.
        [opened] { opened->letGo(); });

    if (! inTime)
    {
        sayHeldFor (JackClientThread::callBoundMs);
        return {};
    }
    // A server gone since it last answered, as one that was not there.
    if (opening->noServer)
    {
        type.say (noServerLine);
        return {};
    }
    if (opening->error.isNotEmpty())
        return lastError = opening->error;

    thread.post ([opened, inputClient = inputClient, inputs = inputChannelNames, inputsAsked = inputChannels,
                  outputClient = outputClient, outputs = outputChannelNames, outputsAsked = outputChannels]
                 { activateAndConnect (*opened, inputClient, inputs, inputsAsked, outputClient, outputs, outputsAsked); });

    client = opened;
    sampleRate = opening->sampleRate;
    bufferSize = opening->bufferSize;
    client->setOwner (this);
    deviceIsOpen = true;
    connectionsRead = false;

    thread.keepChecking ([opened] { return Client::watch (opened); });
    return {};
}

std::shared_ptr<JackAudioDevice::Client> JackAudioDevice::forgetClient()
{
    stop();
    deviceIsOpen = false;
    // Closed, it stands for what was asked of it.
    activeInputs = askedInputs;
    activeOutputs = askedOutputs;
    if (client != nullptr)
        client->setOwner (nullptr);
    connectionsChanged.cancel();
    serverGone.cancel();
    return std::move (client);
}

void JackAudioDevice::close()
{
    const auto closing = forgetClient();
    if (closing == nullptr)
        return;
    auto& thread = type.clientThread();
    const bool inTime = thread.callAndWait ([closing] { closing->letGo(); }, {});
    if (! inTime && thread.waitsForCallsStill())
        type.say ("the JACK server did not answer as the app closed its audio device there (a server running late, or "
                  "stopped); the app let the device go all the same.");
}

void JackAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (! deviceIsOpen || newCallback == callback || client == nullptr)
        return;

    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);

    auto* const oldCallback = callback;
    {
        const juce::SpinLock::ScopedLockType lock (client->realtimeLock);
        client->callback = newCallback;
        client->callbackFrames = (jack_nframes_t) bufferSize;
    }
    callback = newCallback;

    if (oldCallback != nullptr)
        oldCallback->audioDeviceStopped();
}

void JackAudioDevice::stop()
{
    start (nullptr);
}

void JackAudioDevice::takeConnections()
{
    if (client == nullptr)
        return;

    juce::BigInteger inputs, outputs;
    {
        const std::lock_guard<std::mutex> lock (client->connectedMutex);
        for (size_t port = 0; port < client->inputConnected.size(); ++port)
            inputs.setBit ((int) port, client->inputConnected[port] != 0);
        for (size_t port = 0; port < client->outputConnected.size(); ++port)
            outputs.setBit ((int) port, client->outputConnected[port] != 0);
    }
    // The first read restarts it even where they are those asked: the player is prepared again
    // before the first block, whatever the server's pace.
    if (std::exchange (connectionsRead, true) && inputs == activeInputs && outputs == activeOutputs)
        return;

    // As the framework's device: the callback starts again on the channels connected now.
    restartWith ([this, &inputs, &outputs]
                 {
                     activeInputs = inputs;
                     activeOutputs = outputs;
                     const juce::SpinLock::ScopedLockType lock (client->realtimeLock);
                     for (size_t port = 0; port < client->inputActive.size(); ++port)
                         client->inputActive[port] = activeInputs[(int) port] ? 1 : 0;
                     for (size_t port = 0; port < client->outputActive.size(); ++port)
                         client->outputActive[port] = activeOutputs[(int) port] ? 1 : 0;
                 });
}

void JackAudioDevice::restartWith (const std::function<void()>& change)
{
    auto* const running = callback;
    stop();
    change();
    if (running != nullptr)
        start (running);
}

void JackAudioDevice::serverLetGo()
{
    // The client thread lets the client go: nothing to wait for.
    const auto letGo = forgetClient();
    if (letGo == nullptr)
        return;
    type.say ((letGo->activationRefused && ! letGo->serverGone
                   ? "the JACK server did not activate the app's client (a server refusing clients, or overloaded)"
                   : "the JACK server stopped serving the app (it ended, or dropped the app's client)")
              + juce::String (": the app plays nothing until it joins the server again, which it does by itself once a "
                              "server takes clients and offers the chosen device again."));
}

void JackAudioDevice::takeFormat()
{
    if (client == nullptr)
        return;
    const auto toldSize = (int) client->toldBufferSize.load();
    const auto toldRate = (double) client->toldSampleRate.load();
    const int newSize = toldSize > 0 ? toldSize : bufferSize;
    const double newRate = toldRate > 0.0 ? toldRate : sampleRate;
    if (newSize == bufferSize && newRate == sampleRate)
        return;

    // As the framework restarts a device whose format changed: the player prepares the effect for
    // it here, off the audio thread, and the manager's change message shows it in the dialog.
    restartWith ([this, newSize, newRate]
                 {
                     bufferSize = newSize;
                     sampleRate = newRate;
                 });
}
