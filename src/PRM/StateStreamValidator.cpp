#include "PRM/StateStreamValidator.h"

#include "PRM/Utf8.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// The value type markers of juce::var's binary form.
enum VarMarker : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8,
    markerUndefined = 9
};

// Smallest encodings, used to refuse a count before anything is read for it:
// a tree is a one-character type with its terminator and two zero counts, a property a
// one-character name with its terminator and a void value, an array element a void value.
constexpr size_t minTreeBytes = 4;
constexpr size_t minPropertyBytes = 3;
constexpr size_t minArrayElementBytes = 1;

// Walks the stream exactly as juce::ValueTree::readFromStream and juce::var::readFromStream
// read it, and refuses every form those readers would misread, skip over or never finish.
class StreamWalker
{
public:
    // With a copy, the walk also writes the stream again into it, with only the properties the
    // filter keeps.
    StreamWalker (const void* data, size_t numBytes,
                  juce::MemoryOutputStream* copyTo = nullptr,
                  const StateStreamValidator::PropertyFilter* filter = nullptr)
        : pos (static_cast<const std::uint8_t*> (data)),
          end (pos + numBytes),
          copy (copyTo),
          keepProperty (filter)
    {
    }

    bool walkWhole (juce::String* rootType)
    {
        const auto* typeStart = pos;

        if (! readTree (1))
            return false;

        if (pos != end)
            return false; // the stream is the whole content: trailing bytes mean a damaged file

        if (rootType != nullptr)
            *rootType = juce::String::fromUTF8 (reinterpret_cast<const char*> (typeStart),
                                                (int) std::strlen (reinterpret_cast<const char*> (typeStart)));
        return true;
    }

private:
    size_t remaining() const noexcept { return (size_t) (end - pos); }

    // OutputStream::writeCompressedInt: a length byte (bit 7 = negative) and up to four
    // little-endian bytes. Counts and sizes are never negative.
    bool readCount (size_t& count)
    {
        if (remaining() < 1)
            return false;

        const auto sizeByte = *pos++;
        const int numBytes = sizeByte & 0x7f;

        if (numBytes > 4 || remaining() < (size_t) numBytes)
            return false;

        std::uint32_t magnitude = 0;

        for (int i = 0; i < numBytes; ++i)
            magnitude |= (std::uint32_t) pos[i] << (8 * i);

        pos += numBytes;

        // The reader turns magnitudes above INT_MAX negative, and negates through an int.
        if (magnitude > 0x7fffffffu || ((sizeByte & 0x80) != 0 && magnitude != 0))
            return false;

        count = magnitude;
        return true;
    }

    bool addItems (size_t count)
    {
        items += count;
        return items <= (size_t) StateStreamValidator::maxItems;
    }

    // OutputStream::writeString: UTF-8 and a terminating zero; types and names are never empty.
    bool readName()
    {
        const auto* terminator = static_cast<const std::uint8_t*> (std::memchr (pos, 0, remaining()));

        if (terminator == nullptr || terminator == pos)
            return false;

        if (! Utf8::isDecodable (pos, (size_t) (terminator - pos)))
            return false;

        pos = terminator + 1;
        return true;
    }

    bool readTree (int depth)
    {
        const auto* type = pos;

        if (depth > StateStreamValidator::maxDepth || ! readName() || ! addItems (1))
            return false;

        const auto* typeEnd = pos;
        size_t numProperties = 0;

        if (! readCount (numProperties) || numProperties > remaining() / minPropertyBytes || ! addItems (numProperties))
            return false;

        std::vector<std::pair<const std::uint8_t*, const std::uint8_t*>> keptProperties;

        for (size_t i = 0; i < numProperties; ++i)
        {
            const auto* property = pos;

            if (! readName() || ! readVar (depth))
                return false;

            if (copy != nullptr && (keepProperty == nullptr || (*keepProperty) (asText (type), asText (property))))
                keptProperties.emplace_back (property, pos);
        }

        if (copy != nullptr)
        {
            copy->write (type, (size_t) (typeEnd - type));
            copy->writeCompressedInt ((int) keptProperties.size());

            for (const auto& [from, to] : keptProperties)
                copy->write (from, (size_t) (to - from));
        }

        const auto* childCount = pos;
        size_t numChildren = 0;

        if (! readCount (numChildren) || numChildren > remaining() / minTreeBytes)
            return false;

        if (copy != nullptr)
            copy->write (childCount, (size_t) (pos - childCount));

        for (size_t i = 0; i < numChildren; ++i)
            if (! readTree (depth + 1))
                return false;

        return true;
    }

    bool readVar (int depth)
    {
        size_t numBytes = 0;

        if (! readCount (numBytes))
            return false;

        if (numBytes == 0)
            return true; // void

        if (numBytes > remaining())
            return false;

        const auto marker = *pos++;
        const size_t payload = numBytes - 1;
        const auto* payloadEnd = pos + payload;

        switch (marker)
        {
            // The reader takes these widths whatever the size says, so the size must match.
            case markerInt:       if (payload != 4) return false; break;
            case markerInt64:     if (payload != 8) return false; break;
            case markerDouble:    if (payload != 8) return false; break;
            case markerBoolTrue:  if (payload != 0) return false; break;
            case markerBoolFalse: if (payload != 0) return false; break;
            case markerUndefined: if (payload != 0) return false; break;
            case markerBinary:    break;

            case markerString:
                // The text, then exactly one terminating zero as its last byte.
                if (payload < 1 || pos[payload - 1] != 0
                    || std::memchr (pos, 0, payload - 1) != nullptr
                    || ! Utf8::isDecodable (pos, payload - 1))
                    return false;
                break;

            case markerArray:
                // The reader ignores the size and reads the count and elements, so they must
                // fill the size exactly or reader and walker would part ways.
                return readArrayElements (depth + 1, payloadEnd);

            default:
                return false; // never written
        }

        pos = payloadEnd;
        return true;
    }

    bool readArrayElements (int depth, const std::uint8_t* arrayEnd)
    {
        if (depth > StateStreamValidator::maxDepth)
            return false;

        const auto* outerEnd = end;
        end = arrayEnd;

        size_t numElements = 0;
        bool ok = readCount (numElements)
               && numElements <= remaining() / minArrayElementBytes
               && addItems (numElements);

        for (size_t i = 0; ok && i < numElements; ++i)
            ok = readVar (depth);

        ok = ok && pos == arrayEnd;
        end = outerEnd;
        return ok;
    }

    // A name the walk has passed: terminated and UTF-8.
    static const char* asText (const std::uint8_t* name) noexcept { return reinterpret_cast<const char*> (name); }

    const std::uint8_t* pos;
    const std::uint8_t* end;
    size_t items = 0;
    juce::MemoryOutputStream* const copy;
    const StateStreamValidator::PropertyFilter* const keepProperty;
};
} // namespace

bool StateStreamValidator::isValid (const void* data, size_t numBytes, juce::String* rootType)
{
    if (data == nullptr || numBytes == 0 || numBytes > maxStreamBytes)
        return false;

    return StreamWalker (data, numBytes).walkWhole (rootType);
}

juce::ValueTree StateStreamValidator::read (const void* data, size_t numBytes)
{
    if (! isValid (data, numBytes))
        return {};

    juce::MemoryInputStream input (data, numBytes, false);
    return juce::ValueTree::readFromStream (input);
}

juce::ValueTree StateStreamValidator::read (const void* data, size_t numBytes, const PropertyFilter& keepProperty)
{
    if (data == nullptr || numBytes == 0 || numBytes > maxStreamBytes)
        return {};

    juce::MemoryOutputStream kept (numBytes);

    if (! StreamWalker (data, numBytes, &kept, &keepProperty).walkWhole (nullptr))
        return {};

    juce::MemoryInputStream input (kept.getData(), kept.getDataSize(), false);
    return juce::ValueTree::readFromStream (input);
}

bool StateStreamValidator::isRegularFile (const juce::File& file)
{
    struct stat info {};
    return file.getFullPathName().isNotEmpty()
        && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0
        && S_ISREG (info.st_mode);
}

bool StateStreamValidator::readFileBounded (const juce::File& file, juce::MemoryBlock& dest, FileProblem* problem)
{
    dest.reset();

    const auto fail = [&dest, problem] (FileProblem why)
    {
        dest.reset();

        if (problem != nullptr)
            *problem = why;

        return false;
    };

    // A pipe, a socket or a device would block the open or the read for as long as it likes
    // (or have a side effect): only a regular file is opened, and without waiting, so one
    // swapped in after this check is caught by the check on the open file.
    if (! isRegularFile (file))
        return fail (FileProblem::notRegular);

    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return fail (errno == ENOENT ? FileProblem::notRegular : FileProblem::unreadable);

    struct stat info {};
    auto why = FileProblem::none;

    if (::fstat (fd, &info) != 0)
        why = FileProblem::unreadable;
    else if (! S_ISREG (info.st_mode))
        why = FileProblem::notRegular;
    else if (info.st_size > (off_t) maxStreamBytes)
        why = FileProblem::tooLarge;

    if (why == FileProblem::none)
    {
        // Room for one byte more than its size tells a file that grew while it was read.
        dest.setSize ((size_t) info.st_size + 1);
        size_t numRead = 0;

        while (why == FileProblem::none && numRead < dest.getSize())
        {
            const auto n = ::read (fd, static_cast<char*> (dest.getData()) + numRead, dest.getSize() - numRead);

            if (n == 0)
                break;

            if (n < 0 && errno == EINTR)
                continue;

            if (n < 0)
                why = FileProblem::unreadable;
            else
                numRead += (size_t) n;
        }

        if (why == FileProblem::none && numRead > (size_t) info.st_size)
            why = FileProblem::tooLarge;

        dest.setSize (numRead);
    }

    ::close (fd);

    if (why != FileProblem::none)
        return fail (why);

    if (problem != nullptr)
        *problem = FileProblem::none;

    return true;
}
