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

private:
    juce::String name;
    SpawnedProcess jackd;
};

// The test's own JACK client: two output ports that play a stereo signal, looped, from the first
// cycle, and two input ports that record every cycle. Cycle m plays samples m * period onwards;
// recorded block m is what the inputs held in cycle m. Another program that picks this client as
// its audio device is connected to it both ways.
class JackLoopback
{
public:
    JackLoopback (std::vector<float> left, std::vector<float> right, int maxCyclesToRecord);
    ~JackLoopback();

    // Opens the client on the server and starts it; false if the server refuses.
    bool start (const juce::String& serverName, const juce::String& clientName);

    // Cycles run so far; every recorded block below this count is complete.
    int cyclesDone() const noexcept { return cycles.load (std::memory_order_acquire); }
    int xrunsSoFar() const noexcept { return xruns.load(); }
    bool sawOtherPeriod() const noexcept { return otherPeriodSeen.load(); }

    // Recorded channel 0 or 1, sample index from the first cycle.
    const float* recorded (int channel) const noexcept { return recording[(size_t) channel].data(); }
    float played (int channel, juce::int64 sample) const noexcept;

private:
    static int process (unsigned int numFrames, void* self);
    static int countXrun (void* self);

    std::vector<float> signal[2];
    std::vector<float> recording[2];
    int maxCycles;
    jack_client_t* client = nullptr;
    jack_port_t* outputs[2] {};
    jack_port_t* inputs[2] {};
    std::atomic<int> cycles { 0 };
    std::atomic<int> xruns { 0 };
    std::atomic<bool> otherPeriodSeen { false };
};
} // namespace testsupport
