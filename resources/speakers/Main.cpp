// Writes the ReAmp module's speaker responses into a folder, for the binary-data step to embed:
// one file <name>.wav for each identifier <name>_wav of the module's table.
// Usage: QuarvoSpeakerResponseGenerator <folder>
#include "SpeakerDesigns.h"

#include "DSP/ReAmp/SpeakerResponseTable.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace
{
namespace fs = std::filesystem;

// Reads the whole file as raw bytes through its stream buffer, so no character is translated or
// skipped.
std::vector<std::uint8_t> readFile (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// Writes only what changed, so an unchanged response keeps its time stamp and nothing that embeds
// it is rebuilt.
bool writeIfChanged (const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::error_code error;
    // If the existence check fails, the error goes into the error code and the file is simply
    // written anew; equal bytes count as success with nothing written.
    if (fs::exists (path, error) && readFile (path) == bytes)
        return true;
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    // False when the file could not be opened or written; the caller reports it.
    return out.good();
}

// "Handheld_wav" is embedded from "Handheld.wav".
std::string fileNameOf (const std::string& identifier)
{
    // Example: "Handheld_wav" has 12 characters and ends in the 4-character suffix, so it gives
    // "Handheld.wav". An identifier without the suffix, or with nothing before it, gives an empty
    // name.
    const std::string suffix = "_wav";
    if (identifier.size() <= suffix.size() || identifier.compare (identifier.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    return identifier.substr (0, identifier.size() - suffix.size()) + ".wav";
}

bool writeResponse (const fs::path& folder, const std::string& identifier)
{
    const auto& designs = speakers::speakerDesigns();
    const auto design = std::find_if (designs.begin(), designs.end(),
                                      [&] (const speakers::SpeakerDesign& d) { return d.identifier == identifier; });
    const auto fileName = fileNameOf (identifier);
    if (design == designs.end() || fileName.empty())
    {
        std::cerr << identifier << ": no design for this speaker\n";
        return false;
    }

    // An empty byte vector is the signal that the rendered channels do not fit the design's file
    // layout.
    const auto bytes = speakers::makeWave (design->layout, speakers::renderResponse (*design));
    if (bytes.empty())
    {
        std::cerr << identifier << ": the response does not fit its file layout\n";
        return false;
    }
    if (! writeIfChanged (folder / fileName, bytes))
    {
        std::cerr << "cannot write " << (folder / fileName).string() << "\n";
        return false;
    }
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    // Exit code 2 means wrong usage and 1 means a failed write.
    if (argc != 2)
    {
        std::cerr << "usage: QuarvoSpeakerResponseGenerator <folder>\n";
        return 2;
    }

    const fs::path folder (argv[1]);
    std::error_code error;
    // Succeeds without error when the folder already exists.
    fs::create_directories (folder, error);
    if (error)
    {
        std::cerr << "cannot create " << folder.string() << "\n";
        return 1;
    }

    bool ok = true;
    for (const auto& mode : SpeakerResponseTable::byMode)
        for (const char* identifier : { mode.small, mode.large })
            ok = writeResponse (folder, identifier) && ok;
    return ok ? 0 : 1;
}
