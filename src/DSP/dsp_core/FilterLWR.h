#pragma once

#include "DSP/dsp_core/BiquadRBJ.h"

#include <algorithm>
#include <cmath>

namespace VazirEru::FilterIIR
{
// Linkwitz-Riley section types.
enum LinkwitzRileyType
{
    lrLowPass = 0,
    lrHighPass = 1,
    lrAllPass = 2
};

// One section: coefficients and direct form I memory.
struct LinkwitzRileySection
{
    BiquadCoefficients k;
    BiquadState s;
};

// Computes the coefficients of the used sections of one channel. Order k uses 2^k sections; each
// Butterworth section appears twice, which gives the Linkwitz-Riley response.
void computeLinkwitzRiley (LinkwitzRileySection* sections, int type, int order, double freq,
                           double sampleRate) noexcept;

// A first-order all-pass coefficient for the frequency, shared by every all-pass of the system.
double firstOrderAllPassCoefficient (double freq, double sampleRate) noexcept;

// The stereo Linkwitz-Riley filter shared by the global filter and its VazirEru twin.
template <bool FlushDenormals>
class LinkwitzRileyStereo
{
public:
    static constexpr int maxOrder = 3;
    static constexpr int maxSections = 1 << maxOrder;

    LinkwitzRileyStereo() { update(); }
    LinkwitzRileyStereo (int filterType, double frequency, int filterOrder = 0)
        : freq (frequency), type (filterType), order (filterOrder)
    {
        update();
    }

    // Recomputes the coefficients of the used sections; the memory stays. Orders of 4 or more
    // are ignored.
    void update() noexcept
    {
        if (order < 0 || order > maxOrder)
            return;
        computeLinkwitzRiley (sections[0], type, order, freq, sampleRate);
        computeLinkwitzRiley (sections[1], type, order, freq, sampleRate);
    }

    // Stores the rate, clears every section and recomputes.
    void initialize (double rate) noexcept
    {
        sampleRate = rate;
        reset();
        update();
    }

    void reset() noexcept
    {
        for (auto& channel : sections)
            for (auto& section : channel)
                section.s.reset();
    }

    void setFreq (double f) noexcept { freq = f; update(); }
    void setType (int t) noexcept { type = t; update(); }
    void setOrder (int o) noexcept { order = o; update(); }

    double processSample (int channel, double x) noexcept
    {
        // An order outside 0..3 keeps the last coefficients, and must not run past the sections.
        const int used = 1 << std::clamp (order, 0, maxOrder);
        for (int i = 0; i < used; ++i)
            x = sections[channel][i].s.template step<FlushDenormals> (sections[channel][i].k, x);
        return x;
    }

    void process (double& left, double& right) noexcept
    {
        left = processSample (0, left);
        right = processSample (1, right);
    }

    double getSampleRate() const noexcept { return sampleRate; }
    double getFreq() const noexcept { return freq; }
    int getType() const noexcept { return type; }
    int getOrder() const noexcept { return order; }
    const LinkwitzRileySection& getSection (int channel, int index) const noexcept
    {
        return sections[channel][index];
    }
    // For block loops that run the two channels side by side.
    LinkwitzRileySection& section (int channel, int index) noexcept { return sections[channel][index]; }

private:
    double sampleRate = 44100.0;
    double freq = 1000.0;
    int type = lrLowPass;
    int order = 0;
    LinkwitzRileySection sections[2][maxSections];
};

// The VazirEru twin, with denormal flushing after every section.
class FilterLWRStaticStereo : public LinkwitzRileyStereo<true>
{
public:
    using LinkwitzRileyStereo<true>::LinkwitzRileyStereo;
};
} // namespace VazirEru::FilterIIR
