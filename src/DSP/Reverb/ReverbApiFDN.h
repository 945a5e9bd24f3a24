#pragma once

namespace Pelbo
{
// What a feedback-delay-network reverb offers its owner beside its audio unit base. Engines are
// never deleted through this interface.
class ReverbApiFDN
{
public:
    // One sample pair in place.
    virtual void processSample (double& left, double& right) = 0;
    // Decay length in percent of 6.5 s.
    virtual void setLength (double percent) = 0;
    // Room size in percent; every delay scales by 0.2 * 25^(size / 100).
    virtual void setRoomSize (double percent) = 0;
    virtual void setDampHi (double hz) = 0;
    virtual void setDampLo (double hz) = 0;
    virtual void setDetuneDepth (double ms) = 0;
    virtual void setDetuneSpeed (double hz) = 0;

protected:
    ~ReverbApiFDN() = default;
};
} // namespace Pelbo
