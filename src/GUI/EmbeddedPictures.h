#pragma once

#include <juce_graphics/juce_graphics.h>

// The lookup of the pictures drawn at build time (QuarvoPictures). Its generated header is not
// visible here; the executables link the data target, which defines this function.
namespace BinaryData
{
const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);
}

// The editor's pictures by identifier, for example "Info_png".
namespace EmbeddedPictures
{
struct Data
{
    const char* bytes = nullptr;
    int size = 0;
};

// The embedded bytes, or none when no picture has that identifier.
inline Data find (const char* identifier)
{
    int size = 0;
    const auto* bytes = BinaryData::getNamedResource (identifier, size);
    return bytes != nullptr ? Data { bytes, size } : Data {};
}

// The decoded picture through the framework's image cache, or an invalid image when no picture
// has that identifier.
inline juce::Image image (const char* identifier)
{
    const auto data = find (identifier);
    return data.bytes != nullptr ? juce::ImageCache::getFromMemory (data.bytes, data.size) : juce::Image();
}
} // namespace EmbeddedPictures
