#pragma once

// The two static curves of the tube stage.
namespace TubeShaping
{
// Soft compression of the positive side: unchanged below 0.285, a parabolic bend down to slope
// 5/12 at 2.715, then a straight line of that slope. Negative inputs pass unchanged.
double knee (double a) noexcept;

// The asymmetric waveshaper, in single precision: a polynomial knee of order p that saturates at
// 2 on the positive side, tanh on the negative side, both with the small-signal slope p / (p - 1).
float curve (float s, float p) noexcept;
} // namespace TubeShaping
