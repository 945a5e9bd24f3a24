#include "PluginEditor/HelpText.h"

#include "GUI/HelpEmitter.h"
#include "GUI/RepaintCounter.h"
#include "GUI/Stylesheet.h"
#include "support/DesktopWindows.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace
{
struct Emitter : juce::Component, HelpEmitter
{
    explicit Emitter (const juce::String& text = {})
    {
        if (text.isNotEmpty())
            helpText = text;
    }
};

// Answers by the pointer's place, like a control with several hot areas. A component hears a
// move before its parents' listeners do, so the help line asks after the place is known.
struct TwoAreaEmitter : Emitter
{
    void mouseMove (const juce::MouseEvent& e) override { pointerX = e.x; }

    juce::String getHelpText() const override
    {
        return pointerX < getWidth() / 2 ? "Left area" : "Right area";
    }

    int pointerX = 0;
};

// Stands in for the editor's content: controls, a surface that explains nothing, and the help
// line wired as the editor wires it. Design size 400 x 124; children follow the scale factor.
struct Content : juce::Component, Scalable
{
    Content()
    {
        for (auto* c : std::initializer_list<juce::Component*> { &first, &sameText, &plain, &twoAreas, &unnamed, &longText })
            addAndMakeVisible (c);

        addAndMakeVisible (helpText);
        helpText.toBack();
        addMouseListener (&helpText, true);
    }

    void resized() override
    {
        const auto place = [this] (juce::Component& c, int x, int y, int w, int h)
        { c.setBounds (juce::Rectangle<int> (x, y, w, h) * scaleFactor); };

        place (first, 0, 0, 60, 40);
        place (sameText, 60, 0, 60, 40);
        place (plain, 120, 0, 60, 40);
        place (twoAreas, 180, 0, 60, 40);
        place (unnamed, 240, 0, 60, 40);
        place (longText, 300, 0, 60, 40);
        place (helpText, 0, 100, 400, 24);
    }

    Emitter first { "Controls the wet mix of this module's output." };
    Emitter sameText { "Controls the wet mix of this module's output." };
    juce::Component plain;
    TwoAreaEmitter twoAreas;
    Emitter unnamed;
    Emitter longText;
    HelpText helpText;
};

// What the help line drew: the icon's rectangle and each glyph with its font.
struct Drawing
{
    struct Glyph
    {
        juce::juce_wchar character; // the embedded typeface numbers its glyphs by character
        juce::Font font;
        juce::AffineTransform transform;
    };

    std::vector<juce::Rectangle<float>> images;
    std::vector<Glyph> glyphs;

    juce::String text() const
    {
        juce::String drawn;
        for (const auto& g : glyphs)
            drawn += juce::String::charToString (g.character);
        return drawn;
    }
};

class RecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    RecordingContext (const juce::Image& canvas, Drawing& drawingToFill)
        : LowLevelGraphicsSoftwareRenderer (canvas), drawing (drawingToFill)
    {
    }

    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        drawing.images.push_back (image.getBounds().toFloat().transformedBy (t));
        LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        drawing.glyphs.push_back ({ (juce::juce_wchar) glyphNumber, getFont(), t });
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

private:
    Drawing& drawing;
};

class HelpTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::tolerateXErrorsAsTheAppDoes();
        content.setBounds (10, 10, 400, 124);
        content.addToDesktop (0);
        content.setVisible (true);
        peer = content.getPeer();
        ASSERT_NE (peer, nullptr) << "no display: window tests run under Xvfb";

        content.helpText.setCachedComponentImage (repaints);
        newRepaints(); // installing the counter repaints once
    }

    // Moves the main mouse through the window, as the platform would.
    void moveTo (juce::Point<int> positionInContent)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, positionInContent.toFloat(), {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    void moveOver (juce::Component& c, int dx = 0)
    {
        moveTo (c.getBounds().getCentre().translated (dx, 0));
    }

    // The help line's repaint requests since the last call.
    int newRepaints()
    {
        const auto count = repaints->requests - repaintsSeen;
        repaintsSeen = repaints->requests;
        return count;
    }

    // Runs the message loop until the help line shows the text, within a generous bound.
    bool waitUntilShown (const juce::String& text)
    {
        return testsupport::runMessageLoopUntil ([this, text] { return shown() == text; });
    }

    Drawing paintHelpLine()
    {
        Drawing drawing;
        juce::Image canvas (juce::Image::ARGB, content.helpText.getWidth(), content.helpText.getHeight(), true);
        RecordingContext context (canvas, drawing);
        juce::Graphics g (context);
        content.helpText.paint (g);
        return drawing;
    }

    const juce::String& shown() const { return content.helpText.getCurrentText(); }

    juce::ScopedJuceInitialiser_GUI gui;
    Content content;
    juce::ComponentPeer* peer = nullptr;
    guitest::RepaintCounter* repaints = new guitest::RepaintCounter (content.helpText); // owned by the help line
    int repaintsSeen = 0;
};

TEST_F (HelpTextTest, ShowsTheTextOfTheControlUnderThePointer)
{
    EXPECT_EQ (shown(), "");

    moveOver (content.first);
    EXPECT_EQ (shown(), content.first.helpText);
    EXPECT_EQ (newRepaints(), 1);

    // Another move over the same control, and a move onto another control with the same text,
    // leave the line as it is.
    moveOver (content.first, 3);
    EXPECT_EQ (newRepaints(), 0);
    moveOver (content.sameText);
    EXPECT_EQ (shown(), content.first.helpText);
    EXPECT_EQ (newRepaints(), 0);

    // A control is asked again on every move, so its hot areas tell apart.
    moveOver (content.twoAreas, -10);
    EXPECT_EQ (shown(), "Left area");
    moveOver (content.twoAreas, 10);
    EXPECT_EQ (shown(), "Right area");
    EXPECT_EQ (newRepaints(), 2);

    // A control whose owner gave it no text says so.
    moveOver (content.unnamed);
    EXPECT_EQ (shown(), "Undefined");
}

TEST_F (HelpTextTest, EmptiesAtOnceOffEveryControl)
{
    struct Place
    {
        const char* name;
        juce::Point<int> position;
    };
    const Place placesWithoutHelp[] {
        { "a component that is no control", content.plain.getBounds().getCentre() },
        { "the editor's background", { 200, 70 } },
        { "the help line itself", content.helpText.getBounds().getCentre() },
    };

    for (const auto& place : placesWithoutHelp)
    {
        moveOver (content.first);
        newRepaints();

        moveTo (place.position);
        EXPECT_EQ (shown(), "") << place.name;
        EXPECT_GE (newRepaints(), 1) << place.name;
    }
}

TEST_F (HelpTextTest, ClearsWhenThePointerLeavesTheEditorFromAControl)
{
    moveOver (content.first);

    // Resting on the control keeps the text while the line checks several times.
    ASSERT_TRUE (content.helpText.isTimerRunning());
    ASSERT_TRUE (testsupport::waitForTimerCallbacks (content.helpText.getTimerInterval(), 3));
    EXPECT_EQ (shown(), content.first.helpText);
    newRepaints();

    // Straight off the window: no move inside the editor reports it.
    moveTo ({ 600, 60 });
    EXPECT_EQ (shown(), content.first.helpText);
    EXPECT_TRUE (waitUntilShown (""));
    EXPECT_EQ (newRepaints(), 1);

    // Back on a control, the line works as before.
    moveOver (content.sameText);
    EXPECT_EQ (shown(), content.sameText.helpText);
}

TEST_F (HelpTextTest, IconAndFontFollowTheScaleFactor)
{
    moveOver (content.first);

    for (float scale : { 1.0f, 2.0f, 0.5f })
    {
        SCOPED_TRACE (scale);
        content.setSize (juce::roundToInt (400 * scale), juce::roundToInt (124 * scale));
        content.setScaleFactor (scale);
        ASSERT_EQ (content.helpText.getHeight(), juce::roundToInt (24 * scale));

        const auto drawn = paintHelpLine();

        // The 48-pixel icon fills a square of the line's height at its left end.
        ASSERT_EQ (drawn.images.size(), 1u);
        const auto iconSide = 24.0f * scale;
        EXPECT_NEAR (drawn.images[0].getX(), 0.0f, 0.01f);
        EXPECT_NEAR (drawn.images[0].getWidth(), iconSide, 0.01f);
        EXPECT_NEAR (drawn.images[0].getHeight(), iconSide, 0.01f);

        EXPECT_EQ (drawn.text(), content.first.helpText.removeCharacters (" "));
        for (const auto& glyph : drawn.glyphs)
        {
            EXPECT_NEAR (glyph.font.getHeightInPoints(), 13.0f * scale, 0.01f);
            EXPECT_FLOAT_EQ (glyph.font.getHorizontalScale(), 1.0f);
            EXPECT_GE (glyph.transform.getTranslationX(), std::round (iconSide));
        }
    }

    // Narrower than the icon: the icon takes the whole width and no text is drawn.
    content.helpText.setBounds (0, 100, 30, 48);
    content.helpText.setScaleFactor (2.0f);
    const auto drawn = paintHelpLine();
    ASSERT_EQ (drawn.images.size(), 1u);
    EXPECT_NEAR (drawn.images[0].getWidth(), 30.0f, 0.01f);
    EXPECT_TRUE (drawn.glyphs.empty());
}

TEST_F (HelpTextTest, FitsALongTextOntoOneLineSqueezedThenShortened)
{
    const juce::String text ("Displays the phase relationships between the left and right channels. "
                             "Keep between 0 and +1 to avoid phase issues.");
    const auto glyphsOfText = text.removeCharacters (" ");
    const auto textWidth = Stylesheet::getNexaRegular().withPointHeight (13.0f).getStringWidthFloat (text);

    content.longText.helpText = text;
    moveOver (content.longText);
    ASSERT_EQ (shown(), text);

    // The framework squeezes a line to 70 % of its width at most; beyond that it cuts it short
    // and ends it with an ellipsis.
    for (float lengthOverRoom : { 1.2f, 2.0f })
    {
        SCOPED_TRACE (lengthOverRoom);
        content.helpText.setSize (24 + juce::roundToInt (textWidth / lengthOverRoom), 24);
        const auto drawn = paintHelpLine();
        ASSERT_GT (drawn.glyphs.size(), 3u);

        const auto shortened = lengthOverRoom > 1.0f / 0.7f;
        const auto squeezedGlyphs = drawn.glyphs.size() - (shortened ? 3 : 0);
        const auto baseline = drawn.glyphs.front().transform.getTranslationY();

        for (size_t i = 0; i < drawn.glyphs.size(); ++i)
        {
            const auto& glyph = drawn.glyphs[i];
            EXPECT_FLOAT_EQ (glyph.transform.getTranslationY(), baseline) << i;
            EXPECT_LE (glyph.transform.getTranslationX(), (float) content.helpText.getWidth()) << i;
            if (i < squeezedGlyphs)
            {
                EXPECT_LT (glyph.font.getHorizontalScale(), 1.0f) << i;
            }
        }

        if (shortened)
        {
            EXPECT_TRUE (drawn.text().endsWith ("..."));
            EXPECT_TRUE (glyphsOfText.startsWith (drawn.text().dropLastCharacters (3)));
            EXPECT_LT (drawn.glyphs.size(), (size_t) glyphsOfText.length());
        }
        else
        {
            EXPECT_EQ (drawn.text(), glyphsOfText);
        }
    }
}
} // namespace
