#pragma once

#include "DSP/ReAmp/SpeakerResponseTable.h"

#include <cstddef>

// The lookup of the speaker responses made at build time (QuarvoSpeakerResponses). Its generated
// header is not visible here; the executables link the data target, which defines this function.
namespace SpeakerData
{
const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);
}

namespace SpeakerResponses
{
// The bytes of one embedded WAV file.
struct Data
{
    const void* bytes = nullptr;
    std::size_t size = 0;

    bool isValid() const noexcept { return bytes != nullptr && size > 0; }
};

// The embedded bytes of an identifier of the table, or none when nothing has that identifier.
inline Data find (const char* identifier) noexcept
{
    int size = 0;
    const char* bytes = SpeakerData::getNamedResource (identifier, size);
    return bytes != nullptr && size > 0 ? Data { bytes, (std::size_t) size } : Data {};
}
} // namespace SpeakerResponses
