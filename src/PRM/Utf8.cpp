/*
 * Checks UTF-8 bytes in one pass that serves a lenient check and a strict one. Each lead byte is
 * classified, its continuation bytes are checked against what is left and folded into a code
 * point, and that code point is capped at U+10FFFF. Strict mode adds the zero-byte, overlong and
 * surrogate rules.
 */
#include "PRM/Utf8.h"

#include <cstdint>

namespace
{
bool check (const void* data, size_t numBytes, bool strict) noexcept
{
    const auto* text = static_cast<const std::uint8_t*> (data);
    size_t i = 0;

    while (i < numBytes)
    {
        const auto lead = text[i++];

        if (lead < 0x80)
        {
            if (strict && lead == 0)
                return false;
            continue;
        }

        int extra;
        std::uint32_t codePoint;

        if ((lead & 0xe0) == 0xc0)      { extra = 1; codePoint = lead & 0x1fu; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; codePoint = lead & 0x0fu; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; codePoint = lead & 0x07u; }
        else return false; // a stray continuation byte or a five- or six-byte form

        // This is checked before any continuation byte is read, so a lead such as 0xE2 as the last
        // byte fails instead of reading past numBytes. Since i never passes numBytes here, the
        // subtraction cannot wrap.
        if (numBytes - i < (size_t) extra)
            return false;

        for (int k = 0; k < extra; ++k)
        {
            const auto next = text[i++];

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        if (codePoint > 0x10ffff)
            return false;

        if (strict)
        {
            // These are the smallest code points each length may carry. C0 80 decodes to 0, which
            // is below 0x80, so strict mode refuses this overlong zero while isDecodable lets it
            // through.
            static constexpr std::uint32_t smallestOfLength[] { 0x80, 0x800, 0x10000 };

            if (codePoint < smallestOfLength[extra - 1] || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                return false;
        }
    }

    return true;
}
} // namespace

bool Utf8::isDecodable (const void* text, size_t numBytes) noexcept
{
    return check (text, numBytes, false);
}

bool Utf8::isValid (const void* text, size_t numBytes) noexcept
{
    return check (text, numBytes, true);
}
