#pragma once

#include <cstddef>

// Checks on text bytes that come from outside (file names, names and texts in a stored tree)
// before the framework's UTF-8 decoder sees them: it trusts every lead byte, and sizes a string's
// buffer by decoding while it copies the raw bytes, so bytes that are not UTF-8 make it read or
// write past the end.
namespace Utf8
{
// Every lead byte is followed by exactly the continuation bytes it announces, inside the range,
// and nothing decodes above U+10FFFF: the decoder reads such bytes without running past them.
bool isDecodable (const void* text, size_t numBytes) noexcept;

// UTF-8 as the standard defines it: decodable, with no overlong form, no surrogate and no zero
// byte. A juce::String made from such bytes gives back exactly these bytes, so a file found by
// its name is the file that name opens.
bool isValid (const void* text, size_t numBytes) noexcept;
} // namespace Utf8
