#pragma once

#include "Canvas.h"

#include <vector>

namespace pictures
{
// One picture the editor embeds. The file name gives the embedded identifier: the binary-data
// step turns "Mid_Side.png" into BinaryData::Mid_Side_png.
struct PictureEntry
{
    const char* file;
    int width;   // pixels: twice the size it takes on screen at scale 1
    int height;
    const char* depicts;
    const char* state;
    void (*paint) (Canvas&) = nullptr;
    // Strips: five frames of width x height / 5, stacked, one per rack position 0 to 4.
    void (*paintFrame) (Canvas&, int rackPosition) = nullptr;
    // Vector pictures: the file's text; width and height are its view box.
    juce::String (*vectorText)() = nullptr;
    // Painted as a bottom layer: no transparent pixel.
    bool opaque = false;

    int frames() const noexcept { return paintFrame != nullptr ? 5 : 1; }
    bool isVector() const noexcept { return vectorText != nullptr; }
};

const std::vector<PictureEntry>& pictureTable();

// Draws one raster picture at its size.
juce::Image render (const PictureEntry&);
} // namespace pictures
