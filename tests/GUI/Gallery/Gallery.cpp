/*
 * Renders each gallery entry into one labelled sheet image and then checks the result. The Stage
 * holds a single window and parameter tree that every shot shares. renderSheet first sizes the
 * whole sheet from every entry's row width and height. It then draws the heading and, row by row,
 * the labels and one face per state, with two shots on each face from shoot. shoot makes a fresh
 * control for each state and scale, places and scales it, applies the state, snapshots it and
 * leaves the window empty again. expectEveryShotDrawn walks entries, states and scales in the same
 * nested order renderSheet pushes shots, so the two must stay in step.
 */
#include "GUI/Gallery/Gallery.h"

#include "GUI/DruboModuleComponent/Scalable.h"
#include "GUI/Stylesheet.h"
#include "PluginProcessor/ParameterTable.h"

#include <gtest/gtest.h>

namespace gallery
{
namespace
{
// renderSheet and expectEveryShotDrawn both loop over this array, and the "x1"/"x2" mark compares
// against 1.0f, so adding a scale changes both the layout and the check.
constexpr float scales[] { 1.0f, 2.0f };
constexpr int margin = 28;
constexpr int labelColumn = 300;
constexpr int cellPadding = 10;
constexpr int cellGap = 16;
constexpr int captionHeight = 20;
constexpr int scaleMarkHeight = 16;
constexpr int minimumCellWidth = 150;
constexpr int rowGap = 18;

const juce::Colour sheetGround (0xffe4e4e4);
const juce::Colour ink (0xff2a2a2a);
const juce::Colour quietInk (0xff6f6f6f);
const juce::Colour faintInk (0xffa0a0a0);

// Where a control stands in the stage window.
const juce::Point<int> placeInWindow { 12, 12 };

juce::Font textFont (float height)
{
    return Stylesheet::getNexaRegular().withPointHeight (height);
}

juce::Point<int> scaledSize (const Entry& entry, float scale)
{
    // expectEveryShotDrawn repeats this rounding, so the snapshot sizes it expects match the
    // bounds given here.
    return { juce::roundToInt (entry.designSize.x * scale), juce::roundToInt (entry.designSize.y * scale) };
}

struct Cell
{
    const State* state;
    int width = 0;
};

int cellWidth (const Entry& entry)
{
    // Both scales sit side by side with a gap. For example, a 64 x 73 knob gives 64 + 16 + 128 =
    // 208, plus padding 228; a 5-wide meter gives 31 + 20 = 51, which is raised to 150.
    const auto inner = scaledSize (entry, 1.0f).x + cellGap + scaledSize (entry, 2.0f).x;
    return juce::jmax (minimumCellWidth, inner + 2 * cellPadding);
}

int cellHeight (const Entry& entry)
{
    // Only the scale-2 height counts, since it is the taller image. The 64 x 73 knob gives 20 + 10
    // + 146 + 16 + 10 = 202.
    return captionHeight + cellPadding + scaledSize (entry, 2.0f).y + scaleMarkHeight + cellPadding;
}

int rowHeight (const Entry& entry)
{
    // 96 is the height the label column uses: the title at +4, the note from +28 to +82, and the
    // size line from +80 to +96. A 5 x 16 meter (cell height 88) still gets a 96 row.
    return juce::jmax (cellHeight (entry), 96);
}

int rowWidth (const Entry& entry)
{
    // Each state cell brings one trailing gap, so the widest row sets the sheet width.
    return labelColumn + (int) entry.states.size() * (cellWidth (entry) + cellGap);
}
} // namespace

// records is declared after processor, so the manager already exists when the table is built from
// it.
Stage::Stage()
    : records (ParameterTable::build (processor.manager))
{
    processor.manager.addParams (records, processor, "Quarvo", nullptr);
}

const ParameterManager::ParamData& Stage::record (const juce::String& paramID) const
{
    // A linear search by ID. On an unknown ID a debug build asserts, and the caller gets a
    // default-constructed static record.
    for (const auto& r : records)
        if (r.paramID == paramID)
            return r;

    jassertfalse; // the gallery names a parameter the table does not have
    static const ParameterManager::ParamData none;
    return none;
}

void Stage::hover (juce::Component& control)
{
    controlWindow.move (controlWindow.centreOf (control));
}

void Stage::disable (juce::Component& control)
{
    control.setEnabled (false);
    // The alpha stays on the control, and shoot copies it into the Shot so the sheet can draw the
    // image at that opacity.
    control.setAlpha (0.4f);
}

Shot shoot (const Entry& entry, const State& state, float scale, Stage& stage)
{
    // A fresh control for every state and scale, so nothing one state sets carries into the next;
    // the unique_ptr destroys it when shoot returns.
    auto control = entry.make (stage);
    const auto size = scaledSize (entry, scale);
    stage.window().add (*control, { placeInWindow.x, placeInWindow.y, size.x, size.y });
    if (auto* scalable = dynamic_cast<Scalable*> (control.get()))
        scalable->setScaleFactor (scale);

    // The state runs only after placement and scaling, because pointer states move the pointer to
    // window positions of the placed control.
    if (state.apply)
        state.apply (*control, stage);

    // The snapshot covers the local bounds, which are the scaled size, and that size is what
    // expectEveryShotDrawn checks.
    Shot shot { control->createComponentSnapshot (control->getLocalBounds(), true, 1.0f), control->getAlpha() };

    // Leave the window as it was: no pointer over anything, no child.
    stage.window().moveAway();
    // The control leaves the window before the unique_ptr deletes it at return.
    stage.window().content().removeChildComponent (control.get());
    return shot;
}

juce::Image renderSheet (const std::vector<Entry>& entries, Stage& stage, std::vector<Shot>* shots)
{
    return renderSheet (entries, stage, shots,
                        { "Quarvo controls: every control in each state, at scale 1 and at scale 2",
                          "Each cell shows the control at its size in the editor (left) and twice that (right), on the face it "
                          "sits on. Pointer states come from real pointer moves; a switched-off module draws its controls "
                          "disabled at 40 % alpha." });
}

juce::Image renderSheet (const std::vector<Entry>& entries, Stage& stage, std::vector<Shot>* shots, const Heading& heading)
{
    // The first 70 pixels under the margin hold the heading: the title from +0 to +30 and the note
    // from +34 to +54.
    int width = 0, height = margin + 70;
    for (const auto& entry : entries)
    {
        width = juce::jmax (width, rowWidth (entry));
        height += rowHeight (entry) + rowGap;
    }
    width += 2 * margin;
    height += margin;

    juce::Image sheet (juce::Image::RGB, width, height, true);
    juce::Graphics g (sheet);
    g.fillAll (sheetGround);

    g.setColour (ink);
    g.setFont (textFont (24.0f));
    g.drawText (heading.title, margin, margin, width - 2 * margin, 30, juce::Justification::centredLeft);
    g.setColour (quietInk);
    g.setFont (textFont (14.0f));
    g.drawText (heading.note, margin, margin + 34, width - 2 * margin, 20, juce::Justification::centredLeft);

    int y = margin + 70;
    for (const auto& entry : entries)
    {
        const auto rowH = rowHeight (entry);

        g.setColour (juce::Colours::black.withAlpha (0.08f));
        // A faint separator sits half a row gap above each row.
        g.fillRect (margin, y - rowGap / 2, width - 2 * margin, 1);

        g.setColour (ink);
        g.setFont (textFont (17.0f));
        g.drawText (entry.title, margin, y + 4, labelColumn - 20, 22, juce::Justification::centredLeft);
        g.setColour (quietInk);
        g.setFont (textFont (13.0f));
        g.drawFittedText (entry.note, margin, y + 28, labelColumn - 24, 54, juce::Justification::topLeft, 3, 1.0f);
        g.setColour (faintInk);
        g.drawText (juce::String (entry.designSize.x) + " x " + juce::String (entry.designSize.y) + " at scale 1", margin,
                    y + 80, labelColumn - 20, 16, juce::Justification::centredLeft);

        auto x = margin + labelColumn;
        const auto cellW = cellWidth (entry);
        for (const auto& state : entry.states)
        {
            g.setColour (ink);
            g.setFont (textFont (13.0f));
            g.drawFittedText (state.caption, x, y, cellW, captionHeight, juce::Justification::centredLeft, 1, 0.8f);

            // The face starts below the caption, so its height is the row height less the caption.
            const juce::Rectangle<int> face (x, y + captionHeight, cellW, rowH - captionHeight);
            g.setColour (entry.backdrop);
            g.fillRoundedRectangle (face.toFloat(), 6.0f);

            // The x1 image comes first and the x2 one after it, one gap apart, which is the inner
            // width cellWidth reserves.
            auto imageX = x + cellPadding;
            for (auto scale : scales)
            {
                const auto shot = shoot (entry, state, scale, stage);
                const auto top = face.getY() + cellPadding;
                g.setOpacity (shot.alpha);
                g.drawImageAt (shot.image, imageX, top);
                // The opacity is reset so the scale mark and later captions draw opaque.
                g.setOpacity (1.0f);

                g.setColour (faintInk);
                g.setFont (textFont (11.0f));
                g.drawText (scale == 1.0f ? "x1" : "x2", imageX, top + shot.image.getHeight() + 2, 40, scaleMarkHeight - 2,
                            juce::Justification::centredLeft);

                imageX += shot.image.getWidth() + cellGap;
                // shots may be null when only the picture is wanted.
                if (shots != nullptr)
                    shots->push_back (shot);
            }

            x += cellW + cellGap;
        }

        y += rowH + rowGap;
    }

    return sheet;
}

namespace
{
// A snapshot of a control that paints nothing stays fully transparent, so any pixel with alpha
// above zero counts as drawn.
bool hasInk (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;
    return false;
}
} // namespace

void expectEveryShotDrawn (const std::vector<Entry>& entries, const std::vector<Shot>& shots)
{
    size_t shot = 0;
    for (const auto& entry : entries)
        for (const auto& state : entry.states)
            for (float scale : scales)
            {
                SCOPED_TRACE ((entry.title + ", " + state.caption + ", x" + juce::String (scale)).toStdString());
                // The assert stops this check before indexing past the end when renderSheet made
                // fewer shots.
                ASSERT_LT (shot, shots.size());
                const auto& image = shots[shot++].image;
                EXPECT_EQ (image.getWidth(), juce::roundToInt (entry.designSize.x * scale));
                EXPECT_EQ (image.getHeight(), juce::roundToInt (entry.designSize.y * scale));
                EXPECT_TRUE (hasInk (image));
            }
    // The count must also match in the other direction, so extra shots fail too.
    EXPECT_EQ (shot, shots.size());
}

void expectWritten (const juce::Image& sheet, const juce::String& fileName)
{
    const auto file = juce::File (QUARVO_BUILD_DIR).getChildFile (fileName);
    // A juce::FileOutputStream opened on an existing file writes at its end, so the old file is
    // deleted to start from empty.
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
    }
    const auto reread = juce::ImageFileFormat::loadFrom (file);
    // Only the bounds are compared, as proof the PNG decodes at the right size.
    EXPECT_EQ (reread.getBounds(), sheet.getBounds());
}
} // namespace gallery
