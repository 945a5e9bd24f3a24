#include "App/WrapperSettings.h"

#include "PRM/SetAside.h"
#include "PRM/StateStreamValidator.h"
#include "PRM/Utf8.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace
{
const juce::String stateKey { "filterState" };
// The wrapper writes about twenty elements: the entries and the audio device's setup.
constexpr int maxElements = 256;
// Plain digits of a length up to the state bound.
constexpr int maxLengthDigits = 7;
// The alphabet of juce::MemoryBlock::toBase64Encoding.
const char* const stateAlphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// An '&' starts one of the entities the framework's writer uses: the five named ones or the number
// of a character. The number must name one, or the reader would make a string that is no UTF-8.
bool isKnownEntity (const char* at, const char* end)
{
    for (const std::string_view named : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
        if ((size_t) (end - at) >= named.size() && std::memcmp (at, named.data(), named.size()) == 0)
            return true;

    const auto* c = at + 1;

    if (c == end || *c++ != '#')
        return false;

    const bool hex = c < end && *c == 'x';
    if (hex)
        ++c;

    const auto* digits = c;
    juce::int64 code = 0;

    for (; c < end && c - digits < 8 && (hex ? std::isxdigit ((unsigned char) *c) : std::isdigit ((unsigned char) *c)); ++c)
        code = code * (hex ? 16 : 10) + juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *c);

    const bool isCharacter = code > 0 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
    return c > digits && c < end && *c == ';' && isCharacter;
}

// Names of elements and attributes as the framework's writer makes them: ASCII, a letter, '_' or
// ':' first. Its reader takes others, then asserts on them. Gives the end of the name at c, or
// null when there is none.
const char* passName (const char* c, const char* end)
{
    const auto isStart = [] (char ch) { return std::isalpha ((unsigned char) ch) || ch == '_' || ch == ':'; };

    if (c == end || ! isStart (*c))
        return nullptr;

    while (c < end && (isStart (*c) || std::isdigit ((unsigned char) *c) || *c == '-' || *c == '.'))
        ++c;

    return c;
}

bool entitiesAreKnown (const char* from, const char* to, const char* end)
{
    for (const auto* c = static_cast<const char*> (std::memchr (from, '&', (size_t) (to - from))); c != nullptr && c < to;
         c = static_cast<const char*> (std::memchr (c + 1, '&', (size_t) (to - c - 1))))
        if (! isKnownEntity (c, end))
            return false;

    return true;
}

// What the framework's XML reader must never see: text that is no UTF-8, any markup the wrapper
// never writes (declarations, comments and sections, which may expand or nest without end,
// entities of its own, names the reader asserts on), and more elements than it writes.
bool isPlainMarkup (const juce::MemoryBlock& bytes)
{
    const auto* text = static_cast<const char*> (bytes.getData());
    const auto* end = text + bytes.getSize();

    if (bytes.isEmpty() || ! Utf8::isValid (text, bytes.getSize()))
        return false;

    const auto* c = text;
    while (c < end && juce::CharacterFunctions::isWhitespace (*c))
        ++c;

    if (c == end || *c != '<')
        return false;

    int elements = 0;

    while (c < end)
    {
        // Between tags: text up to the next one.
        const auto* tag = static_cast<const char*> (std::memchr (c, '<', (size_t) (end - c)));
        if (! entitiesAreKnown (c, tag != nullptr ? tag : end, end))
            return false;

        if (tag == nullptr)
            break;

        c = tag + 1;

        if (c < end && *c == '?') // the header
        {
            const auto header = std::string_view (c, (size_t) (end - c)).find ("?>");
            if (header == std::string_view::npos)
                return false;

            c += header + 2;
            continue;
        }

        if (c < end && *c == '/')
            ++c;
        else if (++elements > maxElements)
            return false;

        if ((c = passName (c, end)) == nullptr)
            return false;

        // Inside the tag: attributes, each a name, '=' and a quoted value, after white space; then
        // "/>" or ">". Anything else the reader would take its own way, asserting on names.
        for (;;)
        {
            if (c == end)
                return false;

            if (*c == '>' || (*c == '/' && c + 1 < end && c[1] == '>'))
            {
                c += *c == '>' ? 1 : 2;
                break;
            }

            if (! juce::CharacterFunctions::isWhitespace (*c))
                return false;

            while (c < end && juce::CharacterFunctions::isWhitespace (*c))
                ++c;

            if (c == end || *c == '/' || *c == '>')
                continue;

            if ((c = passName (c, end)) == nullptr || c + 1 >= end || *c != '=' || (c[1] != '"' && c[1] != '\''))
                return false;

            const auto* close = static_cast<const char*> (std::memchr (c + 2, c[1], (size_t) (end - c - 2)));
            if (close == nullptr || std::memchr (c + 2, '<', (size_t) (close - c - 2)) != nullptr
                || ! entitiesAreKnown (c + 2, close, end))
                return false;

            c = close + 1;
        }
    }

    return true;
}
} // namespace

bool WrapperSettings::isWellFormedState (const juce::String& value)
{
    if (value.isEmpty())
        return true;

    const auto length = value.upToFirstOccurrenceOf (".", false, false);
    const auto characters = value.fromFirstOccurrenceOf (".", false, false);

    if (! value.containsChar ('.') || length.isEmpty() || length.length() > maxLengthDigits
        || ! length.containsOnly ("0123456789") || (length.length() > 1 && length.startsWithChar ('0')))
        return false;

    const auto numBytes = (size_t) length.getLargeIntValue();

    if (numBytes > StateStreamValidator::maxStreamBytes
        || (size_t) characters.length() != (numBytes * 8 + 5) / 6
        || ! characters.containsOnly (stateAlphabet))
        return false;

    if (numBytes == 0)
        return true;

    juce::MemoryBlock state;
    return state.fromBase64Encoding (value) && state.getSize() == numBytes
        && StateStreamValidator::isValid (state.getData(), state.getSize());
}

bool WrapperSettings::isWellFormed (const juce::MemoryBlock& bytes)
{
    if (! isPlainMarkup (bytes))
        return false;

    const auto document = juce::parseXML (bytes.toString());

    // Names compared exactly: the framework's own comparison ignores case, and asserts when that
    // is what made it match.
    if (document == nullptr || document->getTagName() != "PROPERTIES")
        return false;

    for (const auto* entry : document->getChildIterator())
    {
        if (entry->getTagName() != "VALUE" || entry->getStringAttribute ("name").isEmpty())
            return false;

        // The wrapper reads a child element as the value's text: a state is an attribute only.
        if (entry->getStringAttribute ("name") == stateKey
            && (entry->getFirstChildElement() != nullptr || ! isWellFormedState (entry->getStringAttribute ("val"))))
            return false;
    }

    return true;
}

WrapperSettings::Check WrapperSettings::checkFile (const juce::File& settingsFile, juce::File& copy)
{
    if (! settingsFile.exists() || settingsFile.isDirectory())
        return Check::absent;

    juce::MemoryBlock bytes;
    auto problem = StateStreamValidator::FileProblem::none;

    if (StateStreamValidator::readFileBounded (settingsFile, bytes, &problem) && isWellFormed (bytes))
        return Check::accepted;

    // A file this process may not read is no damaged one: it stays, and nothing goes over it.
    if (problem == StateStreamValidator::FileProblem::unreadable)
        return Check::notToBeUsed;

    return SetAside::moveAside (settingsFile, copy) ? Check::setAside : Check::notToBeUsed;
}
