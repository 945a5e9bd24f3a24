#pragma once

#include "support/SpawnedProcess.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace testsupport
{
// A private JACK server on its dummy driver (no sound card): a name of its own, so that it meets
// no other server on the machine, and stopped by its process id.
class JackServer
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr int period = 1024; // frames per cycle

    ~JackServer();

    // Starts jackd and waits until it takes clients. When it cannot, says why in whyNot.
    bool start (juce::String& whyNot);

    const juce::String& getName() const noexcept { return name; }

    // The server's last lines of output, for a failure message.
    juce::String lastOutputLines (int count = 20) const;

private:
    juce::String name;
    SpawnedProcess jackd;
};

// The test's own JACK client: two output ports that play a stereo signal, looped, and two input
// ports that record. It counts cycles from the first one in which another client is connected to
// it (silence before): cycle m plays samples m * period onwards, and recorded block m is what the
// inputs held in cycle m. Another program that picks this client as its audio device is connected
// to it both ways.
//
// The server runs freewheeling from the start, so that no cycle has a deadline and a loaded
// machine causes no xrun: every cycle waits for every client however long it takes. This client
// paces the cycles to no faster than the server's period, so that a program starting up sees
// about as many cycles as it would in real time.
class JackLoopback
{
public:
    JackLoopback (std::vector<float> left, std::vector<float> right, int maxCyclesToRecord);
    ~JackLoopback();

    // Opens the client on the server, starts it and has the server freewheel. When it cannot, says
    // why in whyNot (the JACK status and the library's messages).
    bool start (const juce::String& serverName, const juce::String& clientName, juce::String& whyNot);

    // Cycles counted so far; every recorded block below this count is complete.
    int cyclesDone() const noexcept { return cycles.load (std::memory_order_acquire); }
    int xrunsSoFar() const noexcept { return xruns.load(); }
    bool sawOtherPeriod() const noexcept { return otherPeriodSeen.load(); }

    // The full names of the ports connected to this client's input or output port of a channel.
    juce::StringArray connectionsOf (bool input, int channel) const;

    // Recorded channel 0 or 1, sample index from the first counted cycle.
    const float* recorded (int channel) const noexcept { return recording[(size_t) channel].data(); }
    float played (int channel, juce::int64 sample) const noexcept;

private:
    static int process (unsigned int numFrames, void* self);
    static int countXrun (void* self);
    static void freewheelChanged (int starting, void* self);
    bool anotherClientConnected() const noexcept;

    std::vector<float> signal[2];
    std::vector<float> recording[2];
    int maxCycles;
    jack_client_t* client = nullptr;
    jack_port_t* outputs[2] {};
    jack_port_t* inputs[2] {};
    std::atomic<int> cycles { 0 };
    std::atomic<bool> counting { false };
    std::atomic<bool> freewheeling { false };
    juce::int64 nextCycleTicks = 0; // when the next cycle may begin, in high-resolution ticks
    std::atomic<int> xruns { 0 };
    std::atomic<bool> otherPeriodSeen { false };
};
} // namespace testsupport
