/*
 * Builds one review image from the table of pictures and their rendered images, which are read by
 * the same index, so rendered needs an image for every entry. makeContactSheet first orders the
 * entries with the large ones first, then turns each into a sheet picture with sheetPicture and
 * places the cells on shelves from left to right, starting a new shelf when a cell would pass the
 * right margin. The sheet's height is known only once every cell is placed, so the cells are
 * collected first and drawn afterwards. Each cell is drawn on a checkerboard with a two-line label
 * below it.
 */
#include "ContactSheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace pictures
{
namespace
{
constexpr int sheetWidth = 2200;
constexpr int margin = 24;
constexpr int gap = 28;
constexpr int labelHeight = 44;
constexpr int smallPicture = 40;
constexpr int enlargement = 4;

// Every '.' in the file name becomes '_', so "knob.png" is labelled knob_png.
juce::String identifierOf (const PictureEntry& entry)
{
    return juce::String (entry.file).replaceCharacter ('.', '_');
}

// entry points into the caller's table, so a Cell is valid only while makeContactSheet runs; area
// spans the picture and its label.
struct Cell
{
    const PictureEntry* entry;
    juce::Image picture;
    juce::Rectangle<int> area;

    int pictureWidth() const { return picture.getWidth(); }
    int pictureHeight() const { return picture.getHeight(); }
};

// The picture as laid out on the sheet: strips' frames side by side, small ones enlarged beside
// their actual size, the vector picture rendered.
juce::Image sheetPicture (const PictureEntry& entry, const juce::Image& rendered)
{
    // Vector entries ignore the rendered image and draw their SVG text at four times the entry's
    // size; if the text does not parse, the result is that size left fully transparent.
    if (entry.isVector())
    {
        const auto svg = entry.vectorText();
        auto drawable = juce::Drawable::createFromImageData (svg.toRawUTF8(), svg.getNumBytesAsUTF8());
        juce::Image picture (juce::Image::ARGB, entry.width * enlargement, entry.height * enlargement, true);
        if (drawable != nullptr)
        {
            juce::Graphics g (picture);
            drawable->drawWithin (g, picture.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }
        return picture;
    }

    // A strip's frames are stacked vertically in the rendered image and are laid out in a row with
    // 8-pixel gaps. Three frames 40 wide give (40 + 8) * 3 - 8 = 136 pixels.
    if (entry.frames() > 1)
    {
        const auto frameHeight = rendered.getHeight() / entry.frames();
        juce::Image row (juce::Image::ARGB, (rendered.getWidth() + 8) * entry.frames() - 8, frameHeight, true);
        juce::Graphics g (row);
        for (int i = 0; i < entry.frames(); ++i)
            g.drawImage (rendered, i * (rendered.getWidth() + 8), 0, rendered.getWidth(), frameHeight, 0, i * frameHeight,
                         rendered.getWidth(), frameHeight);
        return row;
    }

    // A picture of 20 by 16 becomes 20 + 8 + 80 = 108 by 64 pixels: the original at x 0 and the x4
    // copy at x 28. Low resampling quality keeps the enlarged pixels blocky.
    if (juce::jmax (rendered.getWidth(), rendered.getHeight()) < smallPicture)
    {
        const auto w = rendered.getWidth();
        const auto h = rendered.getHeight();
        juce::Image both (juce::Image::ARGB, w + 8 + w * enlargement, h * enlargement, true);
        juce::Graphics g (both);
        g.drawImageAt (rendered, 0, 0);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImage (rendered, w + 8, 0, w * enlargement, h * enlargement, 0, 0, w, h);
        return both;
    }

    return rendered;
}

// Squares are counted from the area's corner, so the pattern starts the same in every cell, and
// squares at the right and bottom edges are clipped to the area.
void checkerboard (juce::Graphics& g, juce::Rectangle<int> area)
{
    constexpr int square = 8;
    g.setColour (juce::Colours::white);
    g.fillRect (area);
    g.setColour (juce::Colour (0xffd9d9d9));
    for (int y = area.getY(); y < area.getBottom(); y += square)
        for (int x = area.getX(); x < area.getRight(); x += square)
            if ((((x - area.getX()) / square + (y - area.getY()) / square) % 2) != 0)
                g.fillRect (juce::Rectangle<int> (x, y, square, square).getIntersection (area));
}
} // namespace

juce::Image makeContactSheet (const std::vector<PictureEntry>& table, const std::vector<juce::Image>& rendered)
{
    // Shelf layout: the large backgrounds first, then the rest, each in table order, so the
    // small pictures share shelves instead of standing beside tall ones.
    std::vector<size_t> order;
    // A picture counts as large if it is at least 300 pixels high or 500 wide.
    const auto isLarge = [&table] (size_t i) { return table[i].height >= 300 || table[i].width >= 500; };
    for (size_t i = 0; i < table.size(); ++i)
        if (isLarge (i))
            order.push_back (i);
    for (size_t i = 0; i < table.size(); ++i)
        if (! isLarge (i))
            order.push_back (i);

    std::vector<Cell> cells;
    // The first shelf starts 48 pixels below the margin, below the 32-pixel title line.
    int x = margin, y = margin + 48, shelfHeight = 0;
    for (auto i : order)
    {
        Cell cell { &table[i], sheetPicture (table[i], rendered[i]), {} };
        // Cells are at least 300 pixels wide, so a narrow picture still leaves room for its label.
        const auto width = juce::jmax (cell.pictureWidth(), 300);
        const auto height = cell.pictureHeight() + labelHeight;
        // The x > margin test places the first cell of a shelf even when it is wider than the
        // sheet, so an oversized cell runs past the edge instead of wrapping again and again.
        if (x > margin && x + width > sheetWidth - margin)
        {
            x = margin;
            y += shelfHeight + gap;
            shelfHeight = 0;
        }
        cell.area = { x, y, width, height };
        x += width + gap;
        shelfHeight = juce::jmax (shelfHeight, height);
        cells.push_back (cell);
    }

    // The height comes from the last shelf's top plus its tallest cell and the bottom margin.
    juce::Image sheet (juce::Image::RGB, sheetWidth, y + shelfHeight + margin, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xfff4f4f4));
    g.setColour (juce::Colour (0xff303030));
    g.setFont (font (26.0f));
    g.drawText ("Editor pictures: " + juce::String ((int) table.size()) + ", shown at their pixel size on a checkerboard "
                    "(strips frame by frame, small ones also x4, the vector grip rendered x4)",
                margin, margin, sheetWidth - 2 * margin, 32, juce::Justification::centredLeft);

    for (const auto& cell : cells)
    {
        // The picture keeps its own size at the cell's top-left corner; the checkerboard covers
        // only the picture, not the wider cell.
        const auto pictureArea = cell.area.withSize (cell.pictureWidth(), cell.pictureHeight());
        checkerboard (g, pictureArea);
        g.drawImageAt (cell.picture, pictureArea.getX(), pictureArea.getY());

        const auto& entry = *cell.entry;
        // The label starts 4 pixels under the picture and holds a 20-pixel line and a 16-pixel
        // line, which fit inside the 44-pixel labelHeight.
        auto label = cell.area.withTrimmedTop (cell.pictureHeight() + 4);
        g.setColour (juce::Colour (0xff202020));
        g.setFont (font (17.0f));
        g.drawText (identifierOf (entry) + "  " + juce::String (entry.width) + " x " + juce::String (entry.height),
                    label.removeFromTop (20), juce::Justification::centredLeft);
        g.setColour (juce::Colour (0xff707070));
        g.setFont (font (14.0f));
        // The state is added in parentheses only when it is not empty.
        g.drawText (juce::String (entry.depicts) + (juce::String (entry.state).isEmpty() ? "" : " (" + juce::String (entry.state) + ")"),
                    label.removeFromTop (16), juce::Justification::centredLeft);
    }
    return sheet;
}
} // namespace pictures
