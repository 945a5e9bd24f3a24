#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace testsupport
{
// Where a client's stream of bytes to an X server reaches a given number of requests after its
// connection setup: each request's length read from its header in the client's byte order, a
// length of 0 meaning the longer length of BIG-REQUESTS in the word after it.
class XRequestCount
{
public:
    explicit XRequestCount (int requestsToLetThrough) : limit (requestsToLetThrough) {}

    // Of the client's next bytes, how many come before the cut: all of them until the limit's
    // last request ends among them.
    std::size_t bytesBeforeCut (const std::uint8_t* bytes, std::size_t size);

    bool reachedTheCut() const noexcept { return setupDone && requests == limit && header.empty() && unitLeft == 0; }
    int requestsSoFar() const noexcept { return requests; }

private:
    std::uint32_t readNumber (std::size_t offset, std::size_t bytes) const;

    const int limit;
    bool setupDone = false;
    bool mostSignificantFirst = false;
    int requests = 0;
    std::vector<std::uint8_t> header; // of the unit under way, until its length is known
    std::uint64_t unitLeft = 0;       // its bytes still to come, once its length is known
};

// An X display of the test's own in front of an X server, through which a program's first X
// connection is cut after a given number of its requests, as an X server lost at that point of
// the conversation (deterministically, where killing a server lands wherever the machine's pace
// puts it): the bytes of that connection pass both ways until the client has sent that many
// requests after its connection setup, then both ends are shut. Later connections pass through
// whole. It listens on an abstract socket, where the X library looks first, so it leaves no file
// in the shared /tmp; a display number that another server holds or may take is passed over.
class CuttingXProxy
{
public:
    // serverDisplay as DISPLAY names a local server, ":N".
    CuttingXProxy (const juce::String& serverDisplay, int requestsBeforeCut);
    ~CuttingXProxy();

    CuttingXProxy (const CuttingXProxy&) = delete;
    CuttingXProxy& operator= (const CuttingXProxy&) = delete;

    bool isRunning() const noexcept { return number >= 0; }

    // ":N", as DISPLAY names it.
    juce::String getDisplayName() const { return ":" + juce::String (number); }

    // Whether the first connection was cut where asked (it got as far as that).
    bool hasCut() const noexcept { return cut; }

private:
    struct Connection
    {
        int client = -1, server = -1;
        std::thread thread;
    };

    void acceptConnections();
    void pass (Connection& connection, bool isFirst);

    const int serverNumber;
    const int requestsBeforeCut;
    int number = -1;
    int listener = -1;
    int wake = -1;
    std::atomic<bool> cut { false };
    // Added by the acceptor's thread alone, looked at once it has ended.
    std::vector<std::unique_ptr<Connection>> connections;
    std::thread acceptor;
};
} // namespace testsupport
