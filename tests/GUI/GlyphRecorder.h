#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace guitest
{
// What a component wrote when painted: each glyph with its font and place. The embedded
// typeface numbers its glyphs by character, and spaces draw no glyph.
struct WrittenText
{
    struct Glyph
    {
        juce::juce_wchar character;
        juce::Font font;
        juce::Point<float> origin;
    };

    std::vector<Glyph> glyphs;

    juce::String text() const
    {
        juce::String written;
        for (const auto& g : glyphs)
            written += juce::String::charToString (g.character);
        return written;
    }
};

// Paints a component's own paint() into a canvas of its size and records the glyphs.
inline WrittenText recordText (juce::Component& component)
{
    struct Recorder : juce::LowLevelGraphicsSoftwareRenderer
    {
        Recorder (const juce::Image& canvas, WrittenText& w) : LowLevelGraphicsSoftwareRenderer (canvas), written (w) {}

        void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
        {
            written.glyphs.push_back ({ (juce::juce_wchar) glyphNumber, getFont(), { t.getTranslationX(), t.getTranslationY() } });
            LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
        }

        WrittenText& written;
    };

    WrittenText written;
    juce::Image canvas (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    Recorder context (canvas, written);
    juce::Graphics g (context);
    component.paint (g);
    return written;
}
} // namespace guitest
