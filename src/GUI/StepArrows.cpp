/*
 * Loads the left arrow pictures and makes each right one by drawing the left one rotated by pi
 * into a blank image of the same size.
 */
#include "GUI/StepArrows.h"

#include "GUI/EmbeddedPictures.h"

namespace
{
juce::Image pointingRight (const juce::Image& left)
{
    juce::Image right (juce::Image::ARGB, left.getWidth(), left.getHeight(), true);
    juce::Graphics g (right);
    // Integer halves: a width of 7 puts the pivot at x = 3.0 rather than 3.5.
    g.drawImageTransformed (left, juce::AffineTransform::rotation (juce::MathConstants<float>::pi, (float) (left.getWidth() / 2),
                                                                   (float) (left.getHeight() / 2)));
    return right;
}
} // namespace

StepArrows StepArrows::load()
{
    StepArrows arrows;
    arrows.left = EmbeddedPictures::image ("Combo_Left_Inactive_png");
    arrows.leftLit = EmbeddedPictures::image ("Combo_Left_Hover_png");
    arrows.right = pointingRight (arrows.left);
    arrows.rightLit = pointingRight (arrows.leftLit);
    return arrows;
}
