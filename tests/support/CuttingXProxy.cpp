/*
 * Forwards local X connections from an abstract socket of the proxy's own to the real server's
 * abstract socket, one thread per connection. The constructor binds a free display number and
 * starts the acceptor thread. The acceptor pairs each client with a fresh connection to the server
 * and hands the pair to pass(). pass() copies bytes both ways and feeds only the first
 * connection's client bytes through an XRequestCount, stopping at the cut. An eventfd wakes the
 * acceptor so the destructor can join it before it shuts and joins every connection.
 */
#include "support/CuttingXProxy.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport
{
namespace
{
// A local X server's socket in the abstract namespace, as the X library names it.
struct AbstractXSocket
{
    // The zero-initialised address keeps sun_path[0] as 0, which marks the abstract namespace; the
    // name starts at sun_path + 1 and the length counts no terminator, e.g. display 5000 gives a
    // 20-character name and a length of sun_path's offset plus 21.
    explicit AbstractXSocket (int displayNumber)
    {
        address.sun_family = AF_UNIX;
        const auto name = "/tmp/.X11-unix/X" + std::to_string (displayNumber);
        std::memcpy (address.sun_path + 1, name.data(), name.size());
        length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + name.size());
    }

    const sockaddr* get() const { return reinterpret_cast<const sockaddr*> (&address); }

    sockaddr_un address {};
    socklen_t length = 0;
};

// Loops over partial sends and retries on EINTR; an error or a zero-byte send returns false.
// MSG_NOSIGNAL makes a closed peer give an error instead of SIGPIPE.
bool sendWhole (int socket, const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0)
    {
        const auto sent = ::send (socket, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= (std::size_t) sent;
    }
    return true;
}

// Rounds up to a multiple of 4: 18 gives 20, 16 stays 16 and 0 stays 0.
std::uint64_t paddedToWords (std::uint64_t bytes)
{
    return (bytes + 3) & ~std::uint64_t (3);
}
} // namespace

// Reads `bytes` header bytes at `offset` in the client's byte order, e.g. least significant first
// with header[6..7] = 18, 0 reads header[7] then header[6], giving 18.
std::uint32_t XRequestCount::readNumber (std::size_t offset, std::size_t bytes) const
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value = (value << 8) | header[offset + (mostSignificantFirst ? i : bytes - 1 - i)];
    return value;
}

// Takes header bytes one at a time until the unit's length is known, then skips the rest of the
// unit in bulk. It stops at the cut, so the returned count leaves the remainder of this call's
// bytes unsent.
std::size_t XRequestCount::bytesBeforeCut (const std::uint8_t* bytes, std::size_t size)
{
    std::size_t taken = 0;
    while (taken < size && ! reachedTheCut())
    {
        if (unitLeft == 0)
        {
            header.push_back (bytes[taken++]);

            // The connection setup: byte order, protocol version, then the lengths of the
            // authorisation's name and data, each padded to whole words. A request: its opcode,
            // a byte, its length in words, and where that is 0, its length in the next word.
            std::uint64_t unitLength = 0;
            // For the test's stream, 'l' with 18 and 16 gives 12 + 20 + 16 = 48.
            if (! setupDone && header.size() == 12)
            {
                mostSignificantFirst = header[0] == 'B';
                unitLength = 12 + paddedToWords (readNumber (6, 2)) + paddedToWords (readNumber (8, 2));
            }
            else if (setupDone && header.size() == 4 && readNumber (2, 2) != 0)
                unitLength = 4 * (std::uint64_t) readNumber (2, 2);
            else if (setupDone && header.size() == 8)
                unitLength = 4 * (std::uint64_t) readNumber (4, 4);
            else
                continue;

            // The max keeps unitLeft from wrapping when a stated length is shorter than the header
            // already read. A long request of 3 words has read 8 bytes, leaving 4.
            unitLeft = std::max<std::uint64_t> (unitLength, header.size()) - header.size();
            header.clear();
        }
        else
        {
            // Bounded both by the unit and by what this call holds, so a unit may span many calls.
            const auto step = (std::size_t) std::min<std::uint64_t> (unitLeft, size - taken);
            taken += step;
            unitLeft -= step;
        }

        // The first unit finished is the setup, which is not counted. A one-word request is
        // counted here right after its header, with unitLeft already 0.
        if (unitLeft == 0 && header.empty())
        {
            if (setupDone)
                ++requests;
            setupDone = true;
        }
    }
    return taken;
}

CuttingXProxy::CuttingXProxy (const juce::String& serverDisplay, int requests)
    : serverNumber (serverDisplay.fromFirstOccurrenceOf (":", false, false).getIntValue()), requestsBeforeCut (requests)
{
    // If eventfd fails, the loop below tries no number and the proxy does not run.
    wake = ::eventfd (0, EFD_CLOEXEC);
    // Numbers far from those xvfb-run, a desktop and the tests' own X servers take, apart by
    // process; one bound already (the test's own servers bind the same abstract names) is passed.
    const int first = 5000 + (int) (::getpid() % 1000) * 8;
    // For pid 12345, first is 5000 + 345 * 8 = 7760, and candidates 7760 to 7767 are tried until
    // one binds.
    for (int candidate = first; wake >= 0 && candidate < first + 8 && number < 0; ++candidate)
    {
        const auto name = juce::String (candidate);
        if (juce::File ("/tmp/.X" + name + "-lock").exists() || juce::File ("/tmp/.X11-unix/X" + name).exists())
            continue;

        const int socket = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const AbstractXSocket address (candidate);
        if (socket >= 0 && ::bind (socket, address.get(), address.length) == 0 && ::listen (socket, 8) == 0)
        {
            listener = socket;
            number = candidate;
        }
        else if (socket >= 0)
            ::close (socket);
    }

    // The acceptor starts only once a listener exists, so the destructor joins only a started
    // thread.
    if (number >= 0)
        acceptor = std::thread ([this] { acceptConnections(); });
}

CuttingXProxy::~CuttingXProxy()
{
    if (acceptor.joinable())
    {
        // Writing the eventfd makes the acceptor's poll return. Joining it first means no
        // connection is added while they are closed.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (wake, &one, sizeof (one));
        acceptor.join();
    }

    // The acceptor has ended: no connection comes any more. Shut, each one's thread ends.
    for (auto& connection : connections)
    {
        ::shutdown (connection->client, SHUT_RDWR);
        ::shutdown (connection->server, SHUT_RDWR);
        // The shutdowns above make pass()'s poll return, so this join does not wait for either
        // peer.
        connection->thread.join();
        ::close (connection->client);
        ::close (connection->server);
    }

    for (const int descriptor : { listener, wake })
        if (descriptor >= 0)
            ::close (descriptor);
}

void CuttingXProxy::acceptConnections()
{
    for (;;)
    {
        pollfd waiting[] { { listener, POLLIN, 0 }, { wake, POLLIN, 0 } };
        if (::poll (waiting, 2, -1) < 0 && errno != EINTR)
            return;
        // The wake is checked before the listener, so a pending client does not hold off ending.
        if (waiting[1].revents != 0)
            return;
        if ((waiting[0].revents & POLLIN) == 0)
            continue;

        const int client = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;

        const int server = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const AbstractXSocket address (serverNumber);
        // The real server is reached by its own abstract name.
        if (server < 0 || ::connect (server, address.get(), address.length) != 0)
        {
            // The client finds its connection closed, as with no server there.
            ::close (client);
            if (server >= 0)
                ::close (server);
            continue;
        }

        // Each Connection lives behind a unique_ptr, so its thread's reference survives the vector
        // growing.
        auto& connection = *connections.emplace_back (std::make_unique<Connection> (Connection { client, server, {} }));
        // isFirst is fixed here, so only the first accepted connection is counted and cut.
        connection.thread = std::thread ([this, &connection, isFirst = connections.size() == 1] { pass (connection, isFirst); });
    }
}

void CuttingXProxy::pass (Connection& connection, bool isFirst)
{
    std::optional<XRequestCount> count;
    if (isFirst)
        count.emplace (requestsBeforeCut);

    std::vector<std::uint8_t> buffer (1 << 16);
    const auto cutHere = [&count] { return count.has_value() && count->reachedTheCut(); };

    // Once the cut is reached, any bytes after the last let-through request in the same read are
    // dropped and the loop ends.
    while (! cutHere())
    {
        pollfd readable[] { { connection.client, POLLIN, 0 }, { connection.server, POLLIN, 0 } };
        if (::poll (readable, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }

        if (readable[0].revents != 0)
        {
            const auto got = ::recv (connection.client, buffer.data(), buffer.size(), 0);
            if (got <= 0)
                break;
            const auto toPass = count.has_value() ? count->bytesBeforeCut (buffer.data(), (std::size_t) got) : (std::size_t) got;
            if (! sendWhole (connection.server, buffer.data(), toPass))
                break;
        }
        else if (readable[1].revents != 0)
        {
            const auto got = ::recv (connection.server, buffer.data(), buffer.size(), 0);
            if (got <= 0 || ! sendWhole (connection.client, buffer.data(), (std::size_t) got))
                break;
        }
    }

    // cut is set only when the count reached it, not when a peer closed first.
    if (cutHere())
        cut = true;
    // Both ends learn that the other has gone; the descriptors stay until the proxy ends.
    ::shutdown (connection.client, SHUT_RDWR);
    ::shutdown (connection.server, SHUT_RDWR);
}
} // namespace testsupport
