#pragma once

#include "support/SpawnedProcess.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include <jack/types.h>

namespace testsupport
{
// The name of the test's loop client on its server, as the app's device.
inline const juce::String loopClientName { "quarvo-loopback" };

// A private JACK server on its dummy driver (no sound card), in the test process's own /dev/shm
// (PrivateSharedMemory.h; it does not start where there is none): a name of its own, and stopped
// by its process id. It is stopped as well when the test's thread that started it ends, however
// the test ends (an abort, or ctest's kill at its time-out included), and always with SIGTERM
// first, on which it unregisters from JACK's registry (of eight places).
class JackServer
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr int period = 1024; // frames per cycle

    ~JackServer();

    // Starts jackd and waits until it takes clients. When it cannot, says why in whyNot (with the
    // server's own output where it ran).
    bool start (juce::String& whyNot);

    // start() for a test case. False when it did not start, reported as below: the case then
    // returns at once.
    bool startForCase();

    // For a test case whose server did not start: the case is skipped and says why; where JACK is
    // required (QUARVO_REQUIRE_JACK=1, as the test command and CI set it, which install it), the
    // case fails with why instead. A process without a /dev/shm of its own ends the case as
    // jackKeptPrivateForCase() does.
    static void reportNotStarted (const juce::String& whyNot);

    // Ends the server as a user does, with SIGTERM, and waits for it.
    void stop();

    const juce::String& getName() const noexcept { return name; }
    pid_t getProcessId() const noexcept { return jackd.getId(); }
    const juce::File& getOutputFile() const noexcept { return jackd.getOutputFile(); }

    // The server's last lines of output, for a failure message.
    juce::String lastOutputLines (int count = 20) const;

private:
    juce::String name;
    SpawnedProcess jackd;
};

// The test's own JACK client: two output ports that play a stereo signal, looped, and two input
// ports that record. It counts cycles from the first one in which another client is connected to
// it (silence before): cycle m plays samples m * period onwards, and recorded block m is what the
// inputs held in cycle m, up to the number of cycles it was made to record. Another program that
// picks this client as its audio device is connected to it both ways.
//
// The server runs freewheeling from the start, so that no cycle has a deadline and a loaded
// machine causes no xrun: every cycle waits for every client however long it takes. Now and then,
// on a heavily loaded machine, the server still runs this client out of step with its frame
// count (it could not wait for a client after all): cyclesMissed() tells. This client
// paces the cycles to no faster than the server's period, so that a program starting up sees
// about as many cycles as it would in real time.
class JackLoopback
{
public:
    JackLoopback (std::vector<float> left, std::vector<float> right, int maxCyclesToRecord);
    ~JackLoopback();

    // Makes the cycles late, each by secondsLate, from when the client of that name first registers
    // until cyclesAfterConnection cycles have been counted (from the first in which another client
    // was connected to this one), or with untilHeard until a block with sound has been recorded
    // (as a loaded machine keeps them late): a client that looks at its connections as it makes
    // them, or when told of them, then looks before they show (a connection shows from the
    // server's next cycle on). Each cycle is late by the same bounded time: a single hold of many
    // seconds stalls the server's freewheeling. The count does not wait for the connections to
    // stay, so that a client that keeps re-making them cannot keep the cycles late. Call before
    // start().
    static constexpr int untilHeard = -1;
    void makeCyclesLateAround (const juce::String& otherClientName, double secondsLate, int cyclesAfterConnection);

    // Besides, the late cycle in which another client first connects to this one goes on until a
    // client of the given name has joined the server, at most seconds more: the connections show
    // only from the next cycle, so that a client that looks at them before that name joins finds
    // them missing. Call before start().
    void holdConnectionsUntilJoined (const juce::String& clientName, double seconds);

    // From when the client named above registered to the first recorded block with sound: the
    // cycles the server ran and the seconds that took; -1 while either has not happened.
    int cyclesFromRegistrationToSound() const noexcept;
    double secondsFromRegistrationToSound() const noexcept;
    // From the end of the late cycles to the first recorded block with sound (less than 0 where it
    // came before they ended); 0 where there were none or no sound.
    double secondsFromLateCyclesEndToSound() const noexcept;

    // Connections other clients made to this client's ports, each counted once.
    int connectionsMadeToThisClient() const noexcept { return connectionsMade.load(); }

    // Opens the client on the server, starts it and has the server freewheel. When it cannot, says
    // why in whyNot (the JACK status and the library's messages).
    bool start (const juce::String& serverName, const juce::String& clientName, juce::String& whyNot);

    // Connects two ports of the server by their full names ("client:port").
    bool connect (const juce::String& source, const juce::String& destination);

    // Cycles counted so far, and the blocks recorded of them: every recorded block below that
    // count is complete.
    int cyclesDone() const noexcept { return cycles.load (std::memory_order_acquire); }
    int blocksRecorded() const noexcept { return std::min (cyclesDone(), maxCycles); }

    // The latest cycle in which this client went from no connection to some: the other client's
    // audio callback, which runs only once it finds its connections, cannot have run before it.
    int cycleConnectedSince() const noexcept { return connectedSince.load(); }

    // Waits for the first recorded block with sound and for blocksAfter more blocks recorded after
    // it, while keepWaiting() holds, at most maxWaitMs. Returns that block; or -1 with the reason in
    // whyNot, naming the other side as who ("... sent nothing back in N s").
    int waitForSound (int blocksAfter, int maxWaitMs, const std::function<bool()>& keepWaiting, const juce::String& who,
                      juce::String& whyNot) const;

    int xrunsSoFar() const noexcept { return xruns.load(); }
    // Cycles the server ran without this client (less than 0: ran it again in a cycle it had
    // run), as the server's frame count tells between two of this client's cycles, which a
    // server that could not wait for its clients leaves; and where first, as text (empty: none).
    int cyclesMissed() const noexcept { return missedCycles.load(); }
    int firstCycleMissedAt() const noexcept { return firstMissedAtCycle.load(); } // -1: none
    juce::String whereCyclesWereMissed() const;
    // Other clients joining and leaving the server, with the cycle counted then.
    juce::String otherClientsSeen() const;
    // How many of this client's four ports were connected from which counted cycle on, as
    // "cycle: ports" pairs, the first few changes.
    juce::String connectionHistory() const;
    bool sawOtherPeriod() const noexcept { return otherPeriodSeen.load(); }

    // The full names of the ports connected to this client's input or output port of a channel.
    juce::StringArray connectionsOf (bool input, int channel) const;

    // Recorded channel 0 or 1, sample index from the first counted cycle: blocksRecorded() blocks.
    const float* recorded (int channel) const noexcept { return recording[(size_t) channel].data(); }
    float played (int channel, juce::int64 sample) const noexcept;

private:
    static int process (unsigned int numFrames, void* self);
    static int countXrun (void* self);
    static void freewheelChanged (int starting, void* self);
    static void clientRegistered (const char* name, int registering, void* self);
    static void connectionNoticed (jack_port_id_t a, jack_port_id_t b, int connecting, void* self);
    int portsConnected() const noexcept;
    void endLateCycles() noexcept;
    bool blockHasSound (int block) const noexcept;

    std::vector<float> signal[2];
    std::vector<float> recording[2];
    int maxCycles;
    jack_client_t* client = nullptr;
    jack_port_t* outputs[2] {};
    jack_port_t* inputs[2] {};
    std::atomic<int> cycles { 0 };
    std::atomic<int> connectedSince { 0 };
    int portsConnectedBefore = 0;
    std::atomic<bool> counting { false };
    std::atomic<bool> freewheeling { false };
    juce::int64 nextCycleTicks = 0; // when the next cycle may begin, in high-resolution ticks
    std::atomic<int> xruns { 0 };
    jack_nframes_t lastFrameTime = 0;
    std::atomic<int> missedCycles { 0 }, firstMissedAtCycle { -1 }, firstMissedFrames { 0 };
    juce::int64 lastCycleTicks = 0;
    std::atomic<double> firstMissedSecondsApart { 0.0 };
    mutable std::mutex clientsSeenLock;
    juce::StringArray clientsSeen;
    static constexpr int historyLength = 16;
    std::atomic<int> connectionChanges { 0 };
    std::pair<int, int> connectionChangeAt[historyLength] {}; // counted cycle, ports connected
    std::atomic<bool> otherPeriodSeen { false };

    juce::String lateAround;  // the client whose registration starts the late cycles
    double secondsLate = 0.0;
    int lateCyclesAfterConnection = 0;
    std::atomic<bool> lateCycles { false };
    std::atomic<bool> lateCyclesBegun { false };
    juce::String holdUntil; // the client whose arrival ends the hold of the connections
    double holdSeconds = 0.0;
    std::atomic<bool> connectionNoticedToHold { false }, holdDone { false }, holdClientJoined { false };

    std::atomic<int> cyclesRun { 0 }; // every cycle, counted or not
    std::atomic<int> registeredAtCycle { -1 }, heardAtCycle { -1 };
    std::atomic<juce::int64> registeredAtTicks { 0 }, heardAtTicks { 0 }, lateCyclesEndedAtTicks { 0 };
    std::atomic<int> connectionsMade { 0 };
};
} // namespace testsupport
