/*
 * Runs a JACK server of the test's own and a loopback client on it for tests of another program's
 * JACK audio. JackServer starts jackd on the dummy driver under a per-process name and returns
 * only once a probe client can join it; stopping it also removes semaphores left in /dev/shm.
 * JackLoopback joins that server with two output and two input ports, plays a looping two-channel
 * signal on its outputs and records its inputs, one block per cycle, into buffers sized at
 * construction. It asks the server to freewheel and paces each cycle itself, counting cycles only
 * from the first time a port is connected. The process callback and libjack's notification
 * callbacks share atomics for cycles, missed cycles, connection changes and optional late cycles
 * around another client's arrival, which the accessors turn into figures and failure texts.
 * makeCyclesLateAround() and holdConnectionsUntilJoined() must come before start().
 */
#include "support/JackLoopback.h"
#include "support/PrivateSharedMemory.h"

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace testsupport
{
namespace
{
// What libjack reported last, kept for a failure message instead of being printed. Never
// destroyed: the library's threads of a client the server dropped may report until the process
// ends, after its static objects are gone.
struct LibraryMessages
{
    std::mutex lock;
    juce::StringArray lines;
};

LibraryMessages& libraryMessages()
{
    // A function-local static is initialised once, even when several threads call this first.
    static auto* const kept = new LibraryMessages();
    return *kept;
}

void keepLibraryMessage (const char* message)
{
    auto& messages = libraryMessages();
    const std::lock_guard<std::mutex> lock (messages.lock);
    messages.lines.add (message);
    // Keeps only the last 20 lines: with 21 lines removeRange (0, 1) drops the oldest, and with
    // fewer the count is negative and nothing is removed.
    messages.lines.removeRange (0, messages.lines.size() - 20);
}

juce::String takeLibraryMessages()
{
    auto& messages = libraryMessages();
    const std::lock_guard<std::mutex> lock (messages.lock);
    auto text = messages.lines.joinIntoString ("\n");
    // Cleared, so the next failure message shows only what libjack reported after this one.
    messages.lines.clear();
    return text;
}

// Names each status bit that is set, for example 0x11 becomes "status 0x11 (JackFailure |
// JackServerFailed)"; a bit not in the table shows only in the hex value.
juce::String describeStatus (jack_status_t status)
{
    static constexpr std::pair<int, const char*> bits[] {
        { JackFailure, "JackFailure" },           { JackInvalidOption, "JackInvalidOption" },
        { JackNameNotUnique, "JackNameNotUnique" }, { JackServerStarted, "JackServerStarted" },
        { JackServerFailed, "JackServerFailed" },   { JackServerError, "JackServerError" },
        { JackNoSuchClient, "JackNoSuchClient" },   { JackLoadFailure, "JackLoadFailure" },
        { JackInitFailure, "JackInitFailure" },     { JackShmFailure, "JackShmFailure" },
        { JackVersionError, "JackVersionError" },   { JackBackendError, "JackBackendError" },
        { JackClientZombie, "JackClientZombie" },
    };
    juce::StringArray names;
    for (const auto& [bit, name] : bits)
        if ((status & bit) != 0)
            names.add (name);
    return "status 0x" + juce::String::toHexString ((int) status) + " (" + names.joinIntoString (" | ") + ")";
}
} // namespace

JackServer::~JackServer()
{
    // The server must not outlive the test object, since every case of this process would
    // otherwise find it under the same name.
    stop();
}

// Also runs from the destructor when start() never ran or failed; an empty name then skips the
// clean-up of semaphores.
void JackServer::stop()
{
    // Given all the time it takes: a server killed before it has unregistered keeps its place in
    // JACK's registry for good, and after a few such no server starts there at all (in this
    // process's /dev/shm; outside the tests, on the whole machine).
    jackd.stop (60000);

    // A server that ends with clients still on it leaves their semaphores in shared memory, named
    // after it and them.
    if (name.isNotEmpty())
        for (const auto& left : juce::File ("/dev/shm").findChildFiles (juce::File::findFiles, false,
                                                                      "jack_sem." + juce::String ((int) ::getuid()) + "_"
                                                                          + name + "_*"))
            left.deleteFile();
}

// Keeps the last count non-empty lines of jackd's output: with 10 lines and count 3 the first 7
// go, and with fewer lines than count all of them stay.
juce::String JackServer::lastOutputLines (int count) const
{
    juce::StringArray lines;
    lines.addLines (jackd.readOutput());
    lines.removeEmptyStrings();
    lines.removeRange (0, lines.size() - count);
    return lines.joinIntoString ("\n");
}

// On false, whyNot holds the reason and no server is left running.
bool JackServer::start (juce::String& whyNot)
{
    // Everything a server keeps lives in /dev/shm, and its end removes the user's JACK store there.
    if (const auto& why = whyNoPrivateSharedMemory(); ! why.empty())
    {
        whyNot = "no /dev/shm of this test's own (" + juce::String (why) + "): it would touch this user's JACK";
        return false;
    }

    // Every server this process starts has this same name, so servers of test processes running
    // side by side stay apart while one process's servers follow each other.
    name = "quarvo-test-" + juce::String ((int) ::getpid());
    // Not real-time, and synchronous: a cycle waits for every client, so that a loaded machine
    // slows the server down instead of dropping a client's cycle.
    if (! jackd.start ({ "jackd", "--name", name, "--no-realtime", "--sync", "--timeout", "20000", "-d", "dummy",
                         "--rate", juce::String (sampleRate), "--period", juce::String (period),
                         "--capture", "0", "--playback", "0" },
                       {}, SpawnedProcess::Lifetime::endsWithStartingThread))
    {
        whyNot = "jackd could not be started (Debian's jackd2 provides it; the test command installs it)";
        return false;
    }

    // Until the server is up every try would print libjack's complaint.
    jack_set_error_function (keepLibraryMessage);
    // Info messages are dropped entirely; only error messages are kept for a later failure text.
    jack_set_info_function ([] (const char*) {});

    // Generous: on a loaded machine a server takes seconds to start, and each try to join it some
    // time of its own.
    const auto givenUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    // Ends early when jackd has exited, so a server that crashes at start-up does not cost the
    // full 30 s.
    while (jackd.isRunning() && std::chrono::steady_clock::now() < givenUpAt)
    {
        jack_status_t status {};
        // JackServerName points the probe at this server rather than the default one, and
        // JackNoStartServer keeps libjack from spawning a server of its own.
        if (auto* probe = jack_client_open ("quarvo-probe", (jack_options_t) (JackNoStartServer | JackServerName),
                                            &status, name.toRawUTF8()))
        {
            jack_client_close (probe);
            return true;
        }
        juce::Thread::sleep (100);
    }

    // jackd's output is read before it is stopped.
    whyNot = "jackd did not take clients on this machine; its output:\n" + jackd.readOutput();
    jackd.stop();
    return false;
}

// Returns false quietly when jackKeptPrivateForCase() says no; a start that fails otherwise is
// reported through reportNotStarted().
bool JackServer::startForCase()
{
    if (! jackKeptPrivateForCase())
        return false;

    juce::String whyNot;
    if (start (whyNot))
        return true;

    reportNotStarted (whyNot);
    return false;
}

// GTEST_SKIP() returns only from this helper, so the caller still has to return itself, which the
// false of startForCase() lets it do.
void JackServer::reportNotStarted (const juce::String& whyNot)
{
    if (! jackKeptPrivateForCase())
        return;
    if (jackRequired())
        ADD_FAILURE() << "JACK is required here (QUARVO_REQUIRE_JACK=1), but the test's JACK server did not start: "
                      << whyNot;
    else
        GTEST_SKIP() << "This machine cannot run the test's JACK server: " << whyNot;
}

// Each recording channel gets maxCycles * period samples, all zero, so a block that was never
// recorded reads as silence.
JackLoopback::JackLoopback (std::vector<float> left, std::vector<float> right, int maxCyclesToRecord)
    : signal { std::move (left), std::move (right) }, maxCycles (maxCyclesToRecord)
{
    // played() takes the sample index modulo the signal's length, so an empty signal would divide
    // by zero, and both channels must loop with the same length.
    jassert (signal[0].size() == signal[1].size() && ! signal[0].empty());
    for (auto& channel : recording)
        channel.assign ((size_t) maxCycles * JackServer::period, 0.0f);
}

JackLoopback::~JackLoopback()
{
    // A client that failed to open in start() leaves nothing to close here.
    if (client != nullptr)
    {
        // The server goes back to its own pace for whichever client comes next.
        if (freewheeling.load())
            jack_set_freewheel (client, 0);
        jack_deactivate (client);
        jack_client_close (client);
    }
}

// Loops the signal: with a length of 3, sample 7 plays element 1.
float JackLoopback::played (int channel, juce::int64 sample) const noexcept
{
    const auto& source = signal[(size_t) channel];
    return source[(size_t) (sample % (juce::int64) source.size())];
}

// Must follow the server's start; serverName is the name the server was started under.
bool JackLoopback::start (const juce::String& serverName, const juce::String& clientName, juce::String& whyNot)
{
    takeLibraryMessages(); // the server's start-up probes' complaints are not this client's
    const auto refused = [&] (const juce::String& what)
    {
        whyNot = what + "; libjack said:\n" + takeLibraryMessages();
        return false;
    };

    // A server just started may still refuse for a moment on a loaded machine: retried, bounded.
    jack_status_t status {};
    // Tries at 0, 200, ... up to 20000 ms of waiting, 101 tries, before giving up with the last
    // status.
    for (int waited = 0; client == nullptr; waited += 200)
    {
        client = jack_client_open (clientName.toRawUTF8(), (jack_options_t) (JackNoStartServer | JackServerName),
                                   &status, serverName.toRawUTF8());
        if (client == nullptr && waited >= 20000)
            return refused ("jack_client_open failed with " + describeStatus (status));
        if (client == nullptr)
            juce::Thread::sleep (200);
    }

    // Registers out_1, in_1, out_2, in_2; a failed registration ends start() with the client left
    // open for the destructor to close.
    for (int c = 0; c < 2; ++c)
    {
        outputs[c] = jack_port_register (client, ("out_" + juce::String (c + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE,
                                         JackPortIsOutput, 0);
        inputs[c] = jack_port_register (client, ("in_" + juce::String (c + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE,
                                        JackPortIsInput, 0);
        if (outputs[c] == nullptr || inputs[c] == nullptr)
            return refused ("jack_port_register failed");
    }

    // All callbacks are set before jack_activate(), because JACK accepts a process callback only
    // on an inactive client.
    jack_set_process_callback (client, process, this);
    jack_set_client_registration_callback (client, clientRegistered, this);
    jack_set_port_connect_callback (client, connectionNoticed, this);
    jack_set_xrun_callback (client, countXrun, this);
    jack_set_freewheel_callback (client, freewheelChanged, this);
    if (const int error = jack_activate (client); error != 0)
        return refused ("jack_activate failed with error " + juce::String (error));

    // Freewheeling, the server runs each cycle as soon as every client has finished the one
    // before, and process() paces the cycles itself.
    if (const int error = jack_set_freewheel (client, 1); error != 0)
        return refused ("jack_set_freewheel failed with error " + juce::String (error));
    // Waits up to 20 s, in 20 ms steps, for freewheelChanged() to report that freewheeling began.
    for (int waited = 0; ! freewheeling.load() && waited < 20000; waited += 20)
        juce::Thread::sleep (20);
    if (! freewheeling.load())
        return refused ("the server did not start freewheeling");
    return true;
}

juce::StringArray JackLoopback::connectionsOf (bool input, int channel) const
{
    juce::StringArray names;
    // libjack returns null when the port has no connections, which gives an empty list; the array
    // it does return must be freed with jack_free().
    if (auto** connected = jack_port_get_all_connections (client, (input ? inputs : outputs)[channel]))
    {
        for (auto** name = connected; *name != nullptr; ++name)
            names.add (*name);
        jack_free (connected);
    }
    return names;
}

void JackLoopback::makeCyclesLateAround (const juce::String& otherClientName, double seconds, int cyclesAfterConnection)
{
    // The settings are read by the process and registration callbacks, so they may only change
    // before start() installs those.
    jassert (client == nullptr);
    lateAround = otherClientName;
    secondsLate = seconds;
    lateCyclesAfterConnection = cyclesAfterConnection;
}

void JackLoopback::holdConnectionsUntilJoined (const juce::String& clientName, double seconds)
{
    jassert (client == nullptr);
    holdUntil = clientName;
    holdSeconds = seconds;
}

bool JackLoopback::connect (const juce::String& source, const juce::String& destination)
{
    // Takes full port names such as "client:port"; true only when libjack reports success.
    return jack_connect (client, source.toRawUTF8(), destination.toRawUTF8()) == 0;
}

int JackLoopback::portsConnected() const noexcept
{
    // Counts ports with at least one connection (0 to 4), not connections: both inputs fed by two
    // sources each, with outputs unconnected, gives 2.
    int connected = 0;
    for (auto* port : { inputs[0], inputs[1], outputs[0], outputs[1] })
        connected += jack_port_connected (port) > 0 ? 1 : 0;
    return connected;
}

bool JackLoopback::blockHasSound (int block) const noexcept
{
    // The block being recorded counts too, on the process thread.
    jassert (block <= blocksRecorded());
    // A single non-zero sample on either channel makes the block count as sound.
    for (const auto& channel : recording)
        for (int i = 0; i < JackServer::period; ++i)
            if (channel[(size_t) block * JackServer::period + (size_t) i] != 0.0f)
                return true;
    return false;
}

// Returns the first block with sound once blocksAfter more blocks have been recorded from it, for
// example first heard in block 10 with blocksAfter 5 returns 10 once 15 blocks are recorded;
// otherwise -1, with whyNot naming who and what was seen.
int JackLoopback::waitForSound (int blocksAfter, int maxWaitMs, const std::function<bool()>& keepWaiting,
                                const juce::String& who, juce::String& whyNot) const
{
    // By the clock, not by the sleeps: on a loaded machine each sleep lasts longer than asked.
    const auto startedMs = juce::Time::getMillisecondCounter();
    const auto waited = [startedMs] { return (int) (juce::Time::getMillisecondCounter() - startedMs); };
    int firstHeard = -1;
    int scanned = 0;
    // lastLook gives one more scan after the deadline, so sound recorded during the last sleep
    // still counts; keepWaiting() returning false stops at once.
    for (bool lastLook = false; ! lastLook && keepWaiting();)
    {
        lastLook = waited() >= maxWaitMs;
        // scanned persists across passes, so each recorded block is checked only once.
        for (const int recorded = blocksRecorded(); firstHeard < 0 && scanned < recorded; ++scanned)
            if (blockHasSound (scanned))
                firstHeard = scanned;

        if (firstHeard >= 0 && blocksRecorded() >= firstHeard + blocksAfter)
            return firstHeard;

        // The recording is full: silent, or with too little of it left after the sound.
        if (firstHeard < 0 ? scanned >= maxCycles : firstHeard + blocksAfter > maxCycles)
            break;
        juce::Thread::sleep (50);
    }

    const auto seconds = juce::String ((juce::Time::getMillisecondCounter() - startedMs) / 1000.0, 1);
    whyNot = firstHeard < 0 ? who + " sent nothing back in " + seconds + " s (" + juce::String (cyclesDone())
                                  + " cycles counted since this client was first connected)"
                            : who + " was first heard in block " + juce::String (firstHeard) + ", but "
                                  + juce::String (blocksRecorded() - firstHeard) + " of the "
                                  + juce::String (blocksAfter) + " blocks wanted after it were recorded in "
                                  + seconds + " s (" + juce::String (maxCycles) + " blocks at most)";
    return -1;
}

int JackLoopback::process (unsigned int numFrames, void* self)
{
    auto& loop = *static_cast<JackLoopback*> (self);
    // Recording assumes a block of exactly one period, because block b starts at b * period in the
    // buffers.
    if (numFrames != (unsigned int) JackServer::period)
    {
        loop.otherPeriodSeen = true; // the server was started with another period: record nothing
        return 0;
    }

    // Freewheeling, the server would run the next cycle at once: this test client (no real-time
    // code of the product) waits out the rest of the period. A late cycle is not made up for.
    const auto now = juce::Time::getHighResolutionTicks();
    if (now < loop.nextCycleTicks)
        std::this_thread::sleep_for (std::chrono::microseconds (
            (juce::int64) (juce::Time::highResolutionTicksToSeconds (loop.nextCycleTicks - now) * 1.0e6)));
    // The next cycle is due one period after the later of now and the planned time, so a late
    // cycle starts a fresh schedule instead of shortening the ones after it.
    loop.nextCycleTicks = std::max (now, loop.nextCycleTicks)
                        + juce::Time::secondsToHighResolutionTicks ((double) JackServer::period / JackServer::sampleRate);

    if (loop.lateCycles.load (std::memory_order_relaxed))
    {
        // In slices, so that a connection made meanwhile is held in this cycle.
        const auto lateFrom = juce::Time::getHighResolutionTicks();
        const auto elapsed = [lateFrom]
        { return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - lateFrom); };
        const auto holding = [&loop, &elapsed]
        {
            return loop.connectionNoticedToHold.load() && ! loop.holdDone.load() && ! loop.holdClientJoined.load()
                   && elapsed() < loop.secondsLate + loop.holdSeconds;
        };
        // Sleeps at least secondsLate, and longer while a hold applies, but never more than
        // secondsLate + holdSeconds in all.
        while (elapsed() < loop.secondsLate || holding())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        // holdDone keeps the hold to the one cycle in which the connection was noticed.
        if (loop.connectionNoticedToHold.load())
            loop.holdDone = true;
    }
    // cyclesRun counts every cycle, also before the first connection; cycles counts only recorded
    // cycles from the first connection on.
    const int cycleRun = loop.cyclesRun.fetch_add (1, std::memory_order_relaxed);
    // Freewheeling, the server's frame count goes up by a period at each cycle it runs.
    const auto frameTime = jack_last_frame_time (loop.client);
    // Frame times a period apart mean no cycle was missed: a step of three periods gives 2 missed.
    const auto missed = cycleRun > 0 && loop.counting.load (std::memory_order_relaxed)
                            ? (int) ((frameTime - loop.lastFrameTime) / numFrames) - 1
                            : 0;
    const auto cycleTicks = juce::Time::getHighResolutionTicks();
    // The details are kept only for the first miss, the one that finds the running total still at
    // zero.
    if (missed != 0 && loop.missedCycles.fetch_add (missed, std::memory_order_relaxed) == 0)
    {
        loop.firstMissedAtCycle = loop.cycles.load (std::memory_order_relaxed);
        loop.firstMissedFrames = (int) (frameTime - loop.lastFrameTime);
        loop.firstMissedSecondsApart = juce::Time::highResolutionTicksToSeconds (cycleTicks - loop.lastCycleTicks);
    }
    loop.lastFrameTime = frameTime;
    loop.lastCycleTicks = cycleTicks;

    const int connected = loop.portsConnected();
    // Before the first connection the outputs stay silent and no cycle is counted; once counting
    // has begun it goes on even when everything is disconnected again.
    if (! loop.counting.load (std::memory_order_relaxed) && connected == 0)
    {
        for (auto* port : loop.outputs)
            std::fill_n (static_cast<float*> (jack_port_get_buffer (port, numFrames)), numFrames, 0.0f);
        return 0;
    }
    loop.counting.store (true, std::memory_order_relaxed);

    const int cycle = loop.cycles.load (std::memory_order_relaxed);
    // Set again each time the count of connected ports goes from zero to above zero.
    if (connected > 0 && loop.portsConnectedBefore == 0)
        loop.connectedSince.store (cycle);
    // At most historyLength changes are kept and later ones are dropped; the release store
    // publishes the entry before the count that connectionHistory() reads.
    if (const int changes = loop.connectionChanges.load (std::memory_order_relaxed);
        connected != loop.portsConnectedBefore && changes < historyLength)
    {
        loop.connectionChangeAt[changes] = { cycle, connected };
        loop.connectionChanges.store (changes + 1, std::memory_order_release);
    }
    loop.portsConnectedBefore = connected;

    // Late until the cycles asked for have been counted since the other client first connected.
    if (loop.lateCyclesAfterConnection != untilHeard && cycle + 1 >= loop.lateCyclesAfterConnection)
        loop.endLateCycles();

    // The signal's phase follows the counted cycles, so block b of the output starts at sample b *
    // period of the signal.
    const auto first = (juce::int64) cycle * JackServer::period;

    for (int c = 0; c < 2; ++c)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (loop.outputs[c], numFrames));
        for (unsigned int i = 0; i < numFrames; ++i)
            out[i] = loop.played (c, first + i);

        // Playback goes on past the recording's capacity; only the recording stops.
        if (cycle < loop.maxCycles)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (loop.inputs[c], numFrames));
            std::copy (in, in + numFrames, loop.recording[(size_t) c].begin() + first);
        }
    }

    // Late until heard: until this block, which the other client played.
    if (cycle < loop.maxCycles && loop.heardAtCycle.load() < 0 && loop.blockHasSound (cycle))
    {
        loop.heardAtTicks = juce::Time::getHighResolutionTicks();
        // heardAtCycle counts in cyclesRun like registeredAtCycle, so the two can be subtracted.
        loop.heardAtCycle = cycleRun;
        if (loop.lateCyclesAfterConnection == untilHeard)
            loop.endLateCycles();
    }

    // Advanced only after the block's samples have been copied, with release order, so a reader
    // that sees the new count also sees them.
    loop.cycles.store (cycle + 1, std::memory_order_release);
    return 0;
}

juce::String JackLoopback::connectionHistory() const
{
    juce::StringArray changes;
    // Each entry reads "cycle: ports connected", for example "12: 2, 40: 0".
    for (int i = 0; i < connectionChanges.load (std::memory_order_acquire); ++i)
        changes.add (juce::String (connectionChangeAt[i].first) + ": " + juce::String (connectionChangeAt[i].second));
    return changes.joinIntoString (", ");
}

juce::String JackLoopback::whereCyclesWereMissed() const
{
    // An empty text means no cycle was missed since counting began.
    if (missedCycles.load() == 0)
        return {};
    return "first as cycle " + juce::String (firstMissedAtCycle.load()) + " began: the frame count went on by "
           + juce::String (firstMissedFrames.load()) + " frames, " + juce::String (firstMissedSecondsApart.load(), 3)
           + " s after the cycle before";
}

juce::String JackLoopback::otherClientsSeen() const
{
    // Lists clients in the order libjack reported them, each with the cycle count at that moment.
    const std::lock_guard<std::mutex> lock (clientsSeenLock);
    return clientsSeen.joinIntoString (", ");
}

int JackLoopback::countXrun (void* self)
{
    // Counts xruns only; nothing here reacts to them.
    ++static_cast<JackLoopback*> (self)->xruns;
    return 0;
}

void JackLoopback::freewheelChanged (int starting, void* self)
{
    // start() waits on this flag after asking to freewheel, and the destructor reads it to return
    // the server to its own pace.
    static_cast<JackLoopback*> (self)->freewheeling = starting != 0;
}

void JackLoopback::clientRegistered (const char* name, int registering, void* self)
{
    auto& loop = *static_cast<JackLoopback*> (self);
    {
        const std::lock_guard<std::mutex> lock (loop.clientsSeenLock);
        // Capped at 32 entries, so a server with many clients coming and going cannot grow the
        // list without bound.
        if (loop.clientsSeen.size() < 32)
            loop.clientsSeen.add ("\"" + juce::String (name) + (registering != 0 ? "\" joined in cycle " : "\" left in cycle ")
                                  + juce::String (loop.cycles.load()));
    }
    // The joining of the named client ends a hold at once, even within holdSeconds.
    if (registering != 0 && loop.holdUntil.isNotEmpty() && loop.holdUntil == name)
        loop.holdClientJoined = true;
    // The exchange lets only the first registration of that name begin the late cycles and record
    // the tick and cycle it came at.
    if (registering != 0 && loop.lateAround.isNotEmpty() && loop.lateAround == name
        && ! loop.lateCyclesBegun.exchange (true))
    {
        loop.registeredAtTicks = juce::Time::getHighResolutionTicks();
        loop.registeredAtCycle = loop.cyclesRun.load();
        loop.lateCycles = true;
    }
}

void JackLoopback::connectionNoticed (jack_port_id_t a, jack_port_id_t b, int connecting, void* self)
{
    auto& loop = *static_cast<JackLoopback*> (self);
    // Disconnections are ignored; only new connections are counted.
    if (connecting == 0)
        return;
    // Counts each end that belongs to this client, so a connection between two of its own ports
    // counts twice.
    for (const auto id : { a, b })
        if (auto* port = jack_port_by_id (loop.client, id); port != nullptr && jack_port_is_mine (loop.client, port))
        {
            ++loop.connectionsMade;
            loop.connectionNoticedToHold = loop.holdUntil.isNotEmpty();
        }
}

void JackLoopback::endLateCycles() noexcept
{
    // The exchange records the end time only once, for whichever of the two callers ends the late
    // cycles first.
    if (lateCycles.exchange (false, std::memory_order_relaxed))
        lateCyclesEndedAtTicks = juce::Time::getHighResolutionTicks();
}

double JackLoopback::secondsFromLateCyclesEndToSound() const noexcept
{
    // Gives 0.0 when the late cycles never ended or no sound was heard yet.
    if (lateCyclesEndedAtTicks.load() == 0 || heardAtCycle.load() < 0)
        return 0.0;
    return juce::Time::highResolutionTicksToSeconds (heardAtTicks.load() - lateCyclesEndedAtTicks.load());
}

int JackLoopback::cyclesFromRegistrationToSound() const noexcept
{
    const int from = registeredAtCycle.load(), to = heardAtCycle.load();
    // Gives -1 when either the named client never registered or no sound was heard; otherwise a
    // count of all cycles run, connected or not.
    return from >= 0 && to >= 0 ? to - from : -1;
}

double JackLoopback::secondsFromRegistrationToSound() const noexcept
{
    // Gives -1.0 under the same conditions, so a real interval of zero stays distinct from no
    // measurement.
    if (registeredAtCycle.load() < 0 || heardAtCycle.load() < 0)
        return -1.0;
    return juce::Time::highResolutionTicksToSeconds (heardAtTicks.load() - registeredAtTicks.load());
}
} // namespace testsupport
