#pragma once

#include "PictureTable.h"

namespace pictures
{
// One picture of every picture of the table for a person to review: each on a checkerboard
// (so transparency shows), labelled with its identifier, size and state. Strips show their
// frames side by side; pictures under 40 pixels are also shown enlarged.
juce::Image makeContactSheet (const std::vector<PictureEntry>& table, const std::vector<juce::Image>& rendered);
} // namespace pictures
