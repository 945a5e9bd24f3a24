// Draws every picture of the editor into a folder, for the binary-data step to embed, and a
// contact sheet of them all for review. Usage: QuarvoPictureGenerator <picture folder> <sheet>
#include "ContactSheet.h"
#include "PictureTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return stream.getMemoryBlock();
}

// Writes only what changed, so an unchanged picture keeps its time stamp and nothing that
// embeds it is rebuilt.
bool writeIfChanged (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock existing;
    if (file.existsAsFile() && file.loadFileAsData (existing) && existing == bytes)
        return true;
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

bool hasExpectedSize (const pictures::PictureEntry& entry, const juce::Image& image)
{
    return image.getWidth() == entry.width && image.getHeight() == entry.height && entry.height % entry.frames() == 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: QuarvoPictureGenerator <picture folder> <contact sheet png>\n";
        return 2;
    }

    // The vector picture is parsed into components for the sheet, which need the message loop's
    // bookkeeping (no display is opened).
    const juce::ScopedJuceInitialiser_GUI gui;

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File sheetFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    if (! folder.createDirectory() || ! sheetFile.getParentDirectory().createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const auto& table = pictures::pictureTable();
    std::vector<juce::Image> rendered;
    rendered.reserve (table.size());
    bool ok = true;

    for (const auto& entry : table)
    {
        const auto file = folder.getChildFile (entry.file);
        if (entry.isVector())
        {
            const auto text = entry.vectorText();
            ok = writeIfChanged (file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())) && ok;
            rendered.emplace_back();
            continue;
        }

        auto image = pictures::render (entry);
        if (! hasExpectedSize (entry, image))
        {
            std::cerr << entry.file << ": drawn at " << image.getWidth() << " x " << image.getHeight() << "\n";
            ok = false;
        }
        if (! writeIfChanged (file, encodePng (image)))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            ok = false;
        }
        rendered.push_back (std::move (image));
    }

    ok = writeIfChanged (sheetFile, encodePng (pictures::makeContactSheet (table, rendered))) && ok;
    return ok ? 0 : 1;
}
