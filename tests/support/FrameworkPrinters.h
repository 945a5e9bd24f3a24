#pragma once

// Every test source sees these first (the build includes this header before all else), so that a
// failing comparison of the framework's strings, string lists or byte blocks shows their contents
// instead of the objects' raw bytes. Found by argument-dependent lookup, hence in the framework's
// namespace.
#include <iosfwd>

namespace juce
{
class String;
class StringArray;
class Identifier;
class MemoryBlock;

void PrintTo (const String& text, std::ostream* os);
void PrintTo (const StringArray& texts, std::ostream* os);
void PrintTo (const Identifier& name, std::ostream* os);
void PrintTo (const MemoryBlock& block, std::ostream* os);
} // namespace juce
