/*
 * Checks that each AMP_n_DB constant, for n = 6 to 96 in steps of 6 dB, equals 10^(-n/20) exactly
 * as double arithmetic computes it.
 */
#include "DSP/dsp_core/Utility.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST (LevelConstants, EachIsExactlyTheDoubleOfItsDecibels)
{
    using namespace VazirEru::Utility;
    const double constants[] = { AMP_6_DB,  AMP_12_DB, AMP_18_DB, AMP_24_DB, AMP_30_DB, AMP_36_DB,
                                 AMP_42_DB, AMP_48_DB, AMP_54_DB, AMP_60_DB, AMP_66_DB, AMP_72_DB,
                                 AMP_78_DB, AMP_84_DB, AMP_90_DB, AMP_96_DB };
    for (int i = 0; i < 16; ++i)
    {
        // Index 0 is 6 dB and index 15 is 96 dB, so the array must list the constants in rising
        // order.
        const int db = 6 * (i + 1);
        EXPECT_EQ (constants[i], std::pow (10.0, -db / 20.0)) << db << " dB";
    }
}
} // namespace
