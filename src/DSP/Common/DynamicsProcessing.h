#pragma once

#include "DSP/Common/GateStereo.h"
#include "DSP/dsp_core/Compression.h"

// Per-sample processing of the gate and compressor bases, which hold only settings, ballistics
// and hooks. Linked stereo: one gain for both channels from the mean magnitude.
namespace DynamicsProcessing
{
// Runs the gate on one pair. The pair itself passes the look-ahead hook in place; the gated pair,
// blended with it by the gate's amount, comes out in gatedLeft and gatedRight.
void gate (GateStereo& gate, double& left, double& right, double& gatedLeft, double& gatedRight);

// Measures one pair and moves the compressor's gain; returns its gain in dB (0 or below in
// downward mode).
double compress (VazirEru::Compression::CompressorStereo& compressor, double left, double right);
} // namespace DynamicsProcessing
