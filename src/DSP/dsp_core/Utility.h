#pragma once

#include <algorithm>
#include <cmath>

namespace VazirEru::Utility
{
// Linear amplitudes of -6 dB to -96 dB in 6 dB steps: AMP_k_DB == pow(10, -k / 20) exactly.
// AMP_96_DB is the floor of every level measurement; LEVEL_FLOOR_DB is that floor in dB.
inline constexpr double AMP_6_DB = 0.5011872336272722;
inline constexpr double AMP_12_DB = 0.251188643150958;
inline constexpr double AMP_18_DB = 0.12589254117941673;
inline constexpr double AMP_24_DB = 0.06309573444801933;
inline constexpr double AMP_30_DB = 0.03162277660168379;
inline constexpr double AMP_36_DB = 0.015848931924611134;
inline constexpr double AMP_42_DB = 0.007943282347242814;
inline constexpr double AMP_48_DB = 0.003981071705534973;
inline constexpr double AMP_54_DB = 0.001995262314968879;
inline constexpr double AMP_60_DB = 0.001;
inline constexpr double AMP_66_DB = 0.0005011872336272725;
inline constexpr double AMP_72_DB = 0.00025118864315095795;
inline constexpr double AMP_78_DB = 0.00012589254117941674;
inline constexpr double AMP_84_DB = 6.309573444801929e-05;
inline constexpr double AMP_90_DB = 3.1622776601683795e-05;
inline constexpr double AMP_96_DB = 1.584893192461114e-05;
inline constexpr double LEVEL_FLOOR_DB = -96.0;

// dB per neper, 20 / ln 10: 20 log10 (x) = ln (x) * this, at a fraction of the cost of log10 (the
// two agree to the last bit or two).
inline constexpr double DB_PER_NEPER = 8.685889638065035;
// Nepers per dB, ln 10 / 20: 10^(dB / 20) = exp (dB * this), at a fraction of the cost of pow.
inline constexpr double NEPER_PER_DB = 0.11512925464970229;

// A magnitude in dB, or floorDb for anything below floorGain (silence, and magnitudes too small
// to matter, get one fixed level instead of minus infinity).
inline double levelDb (double magnitude, double floorGain, double floorDb) noexcept
{
    return magnitude >= floorGain ? std::log (magnitude) * DB_PER_NEPER : floorDb;
}

// A magnitude in dB with the floor of level measurements.
inline double flooredLevelDb (double magnitude) noexcept
{
    return levelDb (magnitude, AMP_96_DB, LEVEL_FLOOR_DB);
}

// The largest magnitude a sample may carry into single-precision processing (the speaker
// convolutions, the reverbs' delay lines, the host's block): 120 dB above full scale, beyond any
// real signal, and so far below the float range that no sum a convolution or a reverb loop forms
// from it can overflow. A wild but finite value from outside would otherwise turn into an
// infinity there and stay in the unit's memory.
inline constexpr double FLOAT_STAGE_LIMIT = 1.0e6;

inline double limitForFloatStage (double x) noexcept
{
    return std::clamp (x, -FLOAT_STAGE_LIMIT, FLOAT_STAGE_LIMIT);
}

inline float toFloatStage (double x) noexcept
{
    return static_cast<float> (limitForFloatStage (x));
}
} // namespace VazirEru::Utility
