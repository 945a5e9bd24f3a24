#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The one thread of the app's process that calls the JACK library (but for the library's own
// threads, which call the device back): a JACK server that does not answer (stopped, or hung)
// holds whoever calls it for as long as it does not, so the message thread never calls the
// library itself. It hands each call to this thread and waits for it at most a few seconds; past
// that, it goes on without the outcome, and what the call left (a client opened late, say) is
// seen to here once the call returns. One thread, so that the library sees one call at a time,
// and a call held by a server holds the calls after it too.
class JackClientThread
{
public:
    // How long the message thread waits for a call.
    static constexpr int callBoundMs = 3000;

    JackClientThread();
    // Asks the thread to end once the calls handed to it have run, and waits for it: on a server
    // that does not answer, as long as it does not (the app's teardown watchdog ends the process
    // then).
    ~JackClientThread();

    JackClientThread (const JackClientThread&) = delete;
    JackClientThread& operator= (const JackClientThread&) = delete;

    // Runs call on the thread and waits up to boundMs for it to return: true where it did. Where it
    // did not, whenLate runs on the thread once it has returned (to let go of what it made). Once
    // the app is ending (see below), nothing is waited for.
    bool callAndWait (std::function<void()> call, std::function<void()> whenLate, int boundMs = callBoundMs);

    // Runs call on the thread, without waiting.
    void post (std::function<void()> call);

    // Has the thread run check between its calls and each time it is woken (see wake()), and, while
    // check asks for it, every few milliseconds too. On the thread.
    enum class CheckAgain
    {
        never,
        whenWoken,
        soon
    };
    void keepChecking (std::function<CheckAgain()> check);

    // Keeps what the JACK library may still call back until the thread ends. On the thread.
    void keepUntilItEnds (std::shared_ptr<void> kept) { keptForTheLibrary.push_back (std::move (kept)); }

    // Wakes the thread for its checks. Safe in a signal handler and on any thread: it only writes
    // to a descriptor.
    void wake() const;

    // The app is ending: calls are handed over without waiting for them, and the wait for them
    // all comes as the thread ends.
    void stopWaitingForCalls() noexcept { waitsForCalls = false; }
    bool waitsForCallsStill() const noexcept { return waitsForCalls; }

    // A descriptor that becomes readable as the app is asked to quit (the quit signals' pipe, which
    // the message loop reads only once the wait under way has returned): from then on, as after
    // stopWaitingForCalls(), nothing is waited for, the wait under way included. -1: none.
    void stopWaitingOnceReadable (int descriptor) noexcept { quitDescriptor = descriptor; }
    // Whether the app is asked to quit, as that descriptor tells.
    bool quitAsked() const noexcept;
    int quitDescriptorOrNone() const noexcept { return quitDescriptor; }

    // Whether a call waited for overran its bound and has not returned yet: the server it waits on
    // does not answer, and a call handed over now would wait behind it.
    bool isHeld() const noexcept { return lateCallsRunning.load() > 0; }

private:
    void run();

    const int wakeDescriptor;
    std::mutex mutex;
    std::deque<std::function<void()>> calls;
    bool ending = false;
    std::atomic<bool> waitsForCalls { true };
    std::atomic<int> lateCallsRunning { 0 };
    std::atomic<int> quitDescriptor { -1 };
    std::vector<std::function<CheckAgain()>> checks; // the thread's own
    std::vector<std::shared_ptr<void>> keptForTheLibrary; // the thread's own
    std::thread thread;
};
