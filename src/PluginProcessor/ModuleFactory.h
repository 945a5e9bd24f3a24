#pragma once

#include "DSP/Common/PelboDspEffect.h"

#include <memory>

namespace ModuleFactory
{
inline constexpr int numModules = 5;

// Builds the module of one type, completely; the processor asks once for each type.
std::unique_ptr<PelboDspEffect> makeModule (PelboDspEffect::Type type);
} // namespace ModuleFactory
