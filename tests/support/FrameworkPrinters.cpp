#include "support/FrameworkPrinters.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace juce
{
// As the test framework shows a std::string: quoted, with what does not print escaped.
void PrintTo (const String& text, std::ostream* os)
{
    *os << ::testing::PrintToString (text.toStdString());
}

void PrintTo (const StringArray& texts, std::ostream* os)
{
    *os << "{";
    for (int i = 0; i < texts.size(); ++i)
    {
        *os << (i == 0 ? " " : ", ");
        PrintTo (texts[i], os);
    }
    *os << (texts.isEmpty() ? "}" : " }");
}

void PrintTo (const Identifier& name, std::ostream* os)
{
    PrintTo (name.toString(), os);
}

// A byte block's size and its first bytes.
void PrintTo (const MemoryBlock& block, std::ostream* os)
{
    *os << block.getSize() << " bytes: "
        << String::toHexString (block.getData(), (int) jmin<size_t> (block.getSize(), 48)).toStdString()
        << (block.getSize() > 48 ? " ..." : "");
}
} // namespace juce
