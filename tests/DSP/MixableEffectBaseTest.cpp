/*
 * Only checks that the MixableEffectBase header compiles and links.
 */
#include "DSP/MixableEffectBase.h"
#include <gtest/gtest.h>
TEST(Placeholder, Builds) { SUCCEED(); }
