#include "support/CuttingXProxy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The proxy's cut is only where the test means it if it counts the client's requests as the
// server does: past a connection setup whose authorisation is padded to whole words, in either
// byte order, with BIG-REQUESTS' long requests, however the bytes come in.
TEST (XRequestCount, FindsTheEndOfTheRequestsToLetThrough)
{
    using Bytes = std::vector<std::uint8_t>;
    // Least significant byte first, an authorisation named in 18 bytes (padded to 20) with 16 of
    // data; then requests of one word, of three, a long one of three words (length 0, then 3), and
    // one more.
    Bytes leastFirst { 'l', 0, 11, 0, 0, 0, 18, 0, 16, 0, 0, 0 };
    leastFirst.resize (12 + 20 + 16, 'x');
    for (const Bytes& request : { Bytes { 43, 0, 1, 0 }, Bytes { 2, 0, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8 },
                                  Bytes { 72, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3, 4 }, Bytes { 43, 0, 1, 0 } })
        leastFirst.insert (leastFirst.end(), request.begin(), request.end());
    // Most significant byte first, no authorisation, a request of two words.
    const Bytes mostFirst { 'B', 0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 2, 9, 9, 9, 9 };

    struct Case
    {
        const char* name;
        const Bytes& stream;
        int requestsToLetThrough;
        std::size_t bytesBeforeCut;
        bool cut;
    };
    const Case cases[] {
        { "cut after the setup", leastFirst, 0, 48, true },
        { "cut after a long request", leastFirst, 3, 48 + 4 + 12 + 12, true },
        { "never cut", leastFirst, 5, leastFirst.size(), false },
        { "most significant byte first", mostFirst, 1, mostFirst.size(), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::XRequestCount whole (c.requestsToLetThrough);
        EXPECT_EQ (whole.bytesBeforeCut (c.stream.data(), c.stream.size()), c.bytesBeforeCut);
        EXPECT_EQ (whole.reachedTheCut(), c.cut);

        // A byte at a time, as a stream may come.
        testsupport::XRequestCount byBytes (c.requestsToLetThrough);
        std::size_t passed = 0;
        for (std::size_t i = 0; i < c.stream.size() && ! byBytes.reachedTheCut(); ++i)
            passed += byBytes.bytesBeforeCut (&c.stream[i], 1);
        EXPECT_EQ (passed, c.bytesBeforeCut);
    }
}
