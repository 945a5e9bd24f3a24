#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// Repeatable hostile states made from good ones at the level of the tree: children renamed or
// copied under other types, values set to NaN and infinity bit patterns or to arrays, binaries,
// text and nothing, ids that are no text, orders that are no orders, deep nesting; then, now and
// then, a name or a text cut by a lead byte that is not UTF-8. A byte-level mutator sees few of
// these, because most of its inputs fail the stream checks long before a value is looked at.
namespace testsupport
{
class StateTreeGenerator
{
public:
    StateTreeGenerator (std::vector<juce::ValueTree> goodTrees, juce::int64 randomStart)
        : corpus (std::move (goodTrees)), random (randomStart)
    {
    }

    juce::MemoryBlock next()
    {
        auto tree = corpus[(size_t) random.nextInt ((int) corpus.size())].createCopy();

        for (int rounds = 1 + random.nextInt (4); --rounds >= 0;)
            mutate (tree);

        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        auto bytes = out.getMemoryBlock();

        if (random.nextInt (4) == 0)
            plantInvalidUtf8 (bytes);

        return bytes;
    }

private:
    static juce::var doubleWithBits (std::uint64_t bits)
    {
        double d;
        std::memcpy (&d, &bits, sizeof (d));
        return d;
    }

    juce::var hostileValue()
    {
        switch (random.nextInt (14))
        {
            case 0:  return std::numeric_limits<double>::quiet_NaN();
            case 1:  return doubleWithBits (0xfff8000000000001ull); // a negative NaN with a payload
            case 2:  return doubleWithBits (0x7ff0000000000001ull); // a signalling NaN
            case 3:  return std::numeric_limits<double>::infinity();
            case 4:  return -std::numeric_limits<double>::infinity();
            case 5:  return random.nextBool() ? 1.0e308 : -1.0e308;
            case 6:  return std::numeric_limits<double>::denorm_min();
            case 7:  return (juce::int64) random.nextInt64();
            case 8:  return random.nextBool();
            case 9:  return juce::String ("loud");
            case 10: return juce::Array<juce::var> { std::numeric_limits<double>::quiet_NaN(), 1, "x" };
            case 11: return juce::var (juce::MemoryBlock ("\xff\xff\xff\x7f", 4));
            case 12: return juce::var::undefined();
            default: return {};
        }
    }

    juce::Identifier childType()
    {
        static const char* const types[] { "PARAM", "Extra", "param", "PARAMS", "Curr_Preset", "Quarvo", "X" };
        return types[random.nextInt ((int) std::size (types))];
    }

    juce::ValueTree anyChild (juce::ValueTree& tree)
    {
        return tree.getNumChildren() == 0 ? juce::ValueTree() : tree.getChild (random.nextInt (tree.getNumChildren()));
    }

    // The same properties and children under another type, so the framework may still bind it.
    static juce::ValueTree retyped (const juce::ValueTree& child, const juce::Identifier& type)
    {
        juce::ValueTree copy (type);
        copy.copyPropertiesAndChildrenFrom (child, nullptr);
        return copy;
    }

    void mutate (juce::ValueTree& tree)
    {
        auto child = anyChild (tree);

        switch (random.nextInt (10))
        {
            case 0: // the same child under another type, in its place
                if (child.isValid())
                {
                    const int index = tree.indexOf (child);
                    tree.removeChild (index, nullptr);
                    tree.addChild (retyped (child, childType()), index, nullptr);
                }
                break;

            case 1: // a hostile value
                if (child.isValid())
                    child.setProperty ("value", hostileValue(), nullptr);
                break;

            case 2: // a copy with a hostile value under any type, before or after the original
                if (child.isValid())
                {
                    auto copy = retyped (child, childType());
                    copy.setProperty ("value", hostileValue(), nullptr);
                    tree.addChild (copy, random.nextBool() ? -1 : 0, nullptr);
                }
                break;

            case 3: // an id that is no text, or none
                if (child.isValid())
                {
                    if (random.nextBool())
                        child.removeProperty ("id", nullptr);
                    else
                        child.setProperty ("id", hostileValue(), nullptr);
                }
                break;

            case 4: // a value removed, or a child removed
                if (child.isValid())
                {
                    if (random.nextBool())
                        child.removeProperty ("value", nullptr);
                    else
                        tree.removeChild (child, nullptr);
                }
                break;

            case 5: // an order that is no order
            {
                juce::Array<juce::var> order { 0, 1, 2, 3, 4 };
                order.set (random.nextInt (5), hostileValue());
                if (random.nextBool())
                    order.add (random.nextInt (5));
                tree.removeProperty ("processor_order", nullptr);
                tree.setProperty ("processor_order", random.nextInt (4) == 0 ? hostileValue() : juce::var (order), nullptr);
                break;
            }

            case 6: // root properties of any kind
                tree.setProperty (random.nextBool() ? "has_changed" : "extra", hostileValue(), nullptr);
                break;

            case 7: // deep nesting of trees, or of arrays in a property
            {
                const int depth = 1 + random.nextInt (40);

                if (random.nextBool())
                {
                    juce::ValueTree nested (childType());
                    for (int i = 0; i < depth; ++i)
                    {
                        juce::ValueTree outer (childType());
                        outer.appendChild (nested, nullptr);
                        nested = outer;
                    }
                    nested.setProperty ("id", "dirt_tone", nullptr).setProperty ("value", hostileValue(), nullptr);
                    tree.appendChild (nested, nullptr);
                }
                else
                {
                    juce::var nested = hostileValue();
                    for (int i = 0; i < depth; ++i)
                        nested = juce::Array<juce::var> { nested };
                    (child.isValid() ? child : tree).setProperty (random.nextBool() ? "value" : "processor_order", nested, nullptr);
                }
                break;
            }

            case 8: // another root type
                tree = retyped (tree, childType());
                break;

            default: // a current preset of any shape
            {
                auto current = tree.getOrCreateChildWithName ("Curr_Preset", nullptr);
                current.setProperty (random.nextBool() ? "Curr_File" : "Curr_Cat", hostileValue(), nullptr);
                if (random.nextBool())
                    current.setProperty ("id", "master_output", nullptr).setProperty ("value", hostileValue(), nullptr);
                break;
            }
        }
    }

    // A lead byte in place of a letter: a character cut short, an overlong or a surrogate form,
    // or a byte that never starts one.
    void plantInvalidUtf8 (juce::MemoryBlock& bytes)
    {
        static const juce::uint8 leads[] { 0x80, 0xbf, 0xc0, 0xc1, 0xc3, 0xe0, 0xed, 0xf0, 0xf4, 0xf8, 0xfe, 0xff };
        auto* data = static_cast<juce::uint8*> (bytes.getData());
        std::vector<size_t> letters;

        for (size_t i = 0; i < bytes.getSize(); ++i)
            if (juce::CharacterFunctions::isLetter ((juce::juce_wchar) data[i]))
                letters.push_back (i);

        for (int n = 1 + random.nextInt (2); ! letters.empty() && --n >= 0;)
            data[letters[(size_t) random.nextInt ((int) letters.size())]] = leads[random.nextInt ((int) std::size (leads))];
    }

    std::vector<juce::ValueTree> corpus;
    juce::Random random;
};
} // namespace testsupport
