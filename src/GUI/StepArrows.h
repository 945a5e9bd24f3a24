#pragma once

#include <juce_graphics/juce_graphics.h>

// The small step arrows of the mode selectors and the preset bar: the left-pointing picture,
// plain and lit, and the same pair turned half a turn about the picture's integer centre for the
// right arrow, made once rather than at every paint.
struct StepArrows
{
    juce::Image left, leftLit, right, rightLit;

    static StepArrows load();
};
