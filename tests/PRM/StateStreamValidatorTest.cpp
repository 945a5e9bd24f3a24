/*
 * Tests the check on the framework's value-tree stream, both on hand-built bytes and on trees the
 * framework writes itself. Stream writes the format piece by piece: a type string, a property
 * count, each property as a name plus a sized value, then a child count and the children. This
 * lets a test break exactly one rule. The cases cover full acceptance and a round trip, every
 * truncation, impossible counts and sizes, and bad text. They also cover the depth, item and size
 * budgets, and the bounded file read that comes before any check.
 */
#include "PRM/StateStreamValidator.h"

#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Writes the value-tree stream by hand, so the tests can say what each byte means.
struct Stream
{
    // The framework's string writer adds a terminating zero byte, which is what the type and name
    // cases without a terminator leave out.
    Stream& name (const char* text)
    {
        out.writeString (text);
        return *this;
    }
    // Written in the framework's compressed form: a length byte followed by that many value bytes.
    Stream& count (int n)
    {
        out.writeCompressedInt (n);
        return *this;
    }
    Stream& byte (int b)
    {
        out.writeByte ((char) b);
        return *this;
    }
    Stream& bytes (std::initializer_list<int> list)
    {
        for (auto b : list)
            byte (b);
        return *this;
    }
    Stream& repeat (const std::function<void (Stream&)>& part, int times)
    {
        for (int i = 0; i < times; ++i)
            part (*this);
        return *this;
    }
    // An empty tree of the given type.
    Stream& leaf (const char* type) { return name (type).count (0).count (0); }

    juce::MemoryBlock block() const { return out.getMemoryBlock(); }

    juce::MemoryOutputStream out;
};

// Checks the whole block, so any byte left over after the tree counts against it.
bool accepts (const juce::MemoryBlock& block)
{
    return StateStreamValidator::isValid (block.getData(), block.getSize());
}

// Holds at least one of each value kind the framework writes, including an empty string, void and
// undefined values, binary data, and arrays nested inside arrays. It also has a child with a
// grandchild, so the round trip covers properties, nesting and ordering together.
juce::ValueTree everyKindOfValue()
{
    juce::ValueTree tree ("Quarvo");
    tree.setProperty ("int", 42, nullptr);
    tree.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
    tree.setProperty ("double", -0.25, nullptr);
    tree.setProperty ("on", true, nullptr);
    tree.setProperty ("off", false, nullptr);
    tree.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x8e\xb8")), nullptr);
    tree.setProperty ("empty", juce::String(), nullptr);
    tree.setProperty ("void", juce::var(), nullptr);
    tree.setProperty ("undefined", juce::var::undefined(), nullptr);
    tree.setProperty ("binary", juce::var (juce::MemoryBlock ("\0\1\2", 3)), nullptr);
    juce::Array<juce::var> inner;
    inner.add ("a", 2.5);
    juce::Array<juce::var> order;
    // The last element is an empty array, so a zero element count inside an array is checked too.
    order.add (0, 1, inner, juce::var (juce::Array<juce::var>()));
    tree.setProperty ("order", order, nullptr);

    juce::ValueTree child ("Curr_Preset");
    child.setProperty ("Curr_File", "/home/user/Presets/Basic/Bright.kqp", nullptr);
    child.appendChild (juce::ValueTree ("Deeper"), nullptr);
    tree.appendChild (child, nullptr);
    tree.appendChild (juce::ValueTree ("PARAM"), nullptr);
    return tree;
}
} // namespace

TEST (StateStreamValidator, AcceptsEveryValueKindTheFrameworkWritesAndReadsItBackWhole)
{
    const auto original = everyKindOfValue();
    const auto bytes = testsupport::bytesOf (original);

    juce::String rootType;
    // The optional third argument receives the root's type when the check succeeds.
    ASSERT_TRUE (StateStreamValidator::isValid (bytes.getData(), bytes.getSize(), &rootType));
    EXPECT_EQ (rootType, "Quarvo");
    EXPECT_TRUE (StateStreamValidator::read (bytes.getData(), bytes.getSize()).isEquivalentTo (original));
}

TEST (StateStreamValidator, RefusesEveryTruncationAndTrailingBytes)
{
    const auto bytes = testsupport::bytesOf (everyKindOfValue());

    // Every size from 0 up to one byte short is tried, so a cut inside any field must be noticed.
    for (size_t size = 0; size < bytes.getSize(); ++size)
        EXPECT_FALSE (StateStreamValidator::isValid (bytes.getData(), size)) << "cut at " << size;

    auto longer = bytes;
    // A single extra zero byte after a complete tree is enough for both the check and the read to
    // refuse; the read returns an invalid tree.
    longer.append ("\0", 1);
    EXPECT_FALSE (accepts (longer));
    EXPECT_FALSE (StateStreamValidator::read (longer.getData(), longer.getSize()).isValid());
}

// Each of these would make the framework's reader misread, reserve gigabytes or run on for
// billions of steps over an exhausted stream.
TEST (StateStreamValidator, RefusesCountsAndSizesTheBytesCannotHold)
{
    const auto maxInt = 0x7fffffff;

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };

    // In these streams a property name is followed by the value's size, one marker byte and the
    // payload. For example, "value size beyond the bytes" claims 9 bytes where only the marker and
    // two bytes follow, and "array count cut by the array size" gives a size of 2, which ends
    // before the element count. "compressed int above the int range" gives a length of 4 with 0x80
    // as the top byte, which is 0x80000000, one more than the largest int.
    const std::vector<Case> cases {
        { "children count far beyond the bytes", Stream().name ("a").count (0).count (maxInt).block() },
        { "one more child than there are", Stream().name ("a").count (0).count (2).leaf ("b").block() },
        { "property count far beyond the bytes", Stream().name ("a").count (maxInt).block() },
        { "negative property count", Stream().name ("a").count (-1).count (0).block() },
        { "negative children count", Stream().name ("a").count (0).count (-1).block() },
        { "array count far beyond the bytes", Stream().name ("a").count (1).name ("p").count (6).byte (7).count (maxInt).bytes ({ 0, 0, 0, 0 }).count (0).block() },
        { "array elements short of the array size", Stream().name ("a").count (1).name ("p").count (5).byte (7).count (1).byte (0).byte (0).count (0).block() },
        { "array count cut by the array size", Stream().name ("a").count (1).name ("p").count (2).byte (7).count (2).byte (0).byte (0).count (0).block() },
        { "binary size far beyond the bytes", Stream().name ("a").count (1).name ("p").count (maxInt).byte (8).count (0).block() },
        { "value size beyond the bytes", Stream().name ("a").count (1).name ("p").count (9).byte (4).bytes ({ 0, 0 }).block() },
        { "negative value size", Stream().name ("a").count (1).name ("p").count (-5).byte (1).bytes ({ 0, 0, 0, 0 }).count (0).block() },
        { "int whose size says otherwise", Stream().name ("a").count (1).name ("p").count (9).byte (1).bytes ({ 0, 0, 0, 0, 0, 0, 0, 0 }).count (0).block() },
        { "bool with a payload", Stream().name ("a").count (1).name ("p").count (2).byte (2).byte (0).count (0).block() },
        { "unknown value marker", Stream().name ("a").count (1).name ("p").count (1).byte (10).count (0).block() },
        { "compressed int longer than four bytes", Stream().name ("a").count (0).byte (5).bytes ({ 0, 0, 0, 0, 0 }).block() },
        { "compressed int above the int range", Stream().name ("a").count (0).byte (4).bytes ({ 0, 0, 0, 0x80 }).block() },
        { "empty root type", Stream().leaf ("").block() },
        { "empty child type", Stream().name ("a").count (0).count (1).leaf ("").block() },
        { "empty property name", Stream().name ("a").count (1).name ("").count (0).count (0).block() },
        { "type without terminator", Stream().bytes ({ 'a', 'b' }).block() },
        { "string without terminator", Stream().name ("a").count (1).name ("p").count (3).byte (5).bytes ({ 'x', 'y' }).count (0).block() },
        { "string with a zero inside", Stream().name ("a").count (1).name ("p").count (4).byte (5).bytes ({ 'x', 0, 0 }).count (0).block() },
        { "string cut inside a character", Stream().name ("a").count (1).name ("p").count (3).byte (5).bytes ({ 0xe2, 0 }).count (0).block() },
        { "type cut inside a character", Stream().bytes ({ 'a', 0xc3, 0 }).count (0).count (0).block() },
        { "six-byte character form", Stream().bytes ({ 0xfc, 0x80, 0x80, 0x80, 0x80, 0x80, 0 }).count (0).count (0).block() },
        { "character beyond U+10FFFF", Stream().bytes ({ 0xf4, 0x90, 0x80, 0x80, 0 }).count (0).count (0).block() },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (accepts (c.bytes)) << c.what;
}

TEST (StateStreamValidator, KeepsToItsDepthItemAndSizeBudgets)
{
    // Builds depth trees, each holding exactly one child, with an empty leaf at the bottom.
    const auto nested = [] (int depth)
    {
        Stream s;
        s.repeat ([] (Stream& t) { t.name ("n").count (0).count (1); }, depth - 1).leaf ("n");
        return s.block();
    };
    // Exactly maxDepth levels pass and one more fails, so the limit is inclusive.
    EXPECT_TRUE (accepts (nested (StateStreamValidator::maxDepth)));
    EXPECT_FALSE (accepts (nested (StateStreamValidator::maxDepth + 1)));

    // Arrays nested in a property count towards the same depth.
    juce::var deepArray = juce::Array<juce::var>();
    // The loop adds maxDepth - 1 wrappers around the empty array, giving maxDepth array levels.
    // Under the root tree that makes maxDepth + 1 levels, one too many if arrays count like trees.
    for (int i = 1; i < StateStreamValidator::maxDepth; ++i)
    {
        juce::Array<juce::var> wrapper;
        wrapper.add (deepArray);
        deepArray = wrapper;
    }
    juce::ValueTree holder ("a");
    holder.setProperty ("p", deepArray, nullptr);
    EXPECT_FALSE (accepts (testsupport::bytesOf (holder)));

    const auto flat = [] (int children)
    {
        return Stream().name ("a").count (0).count (children).repeat ([] (Stream& t) { t.leaf ("b"); }, children).block();
    };
    // The item limit falls between maxItems - 1 and maxItems children of one root.
    EXPECT_TRUE (accepts (flat (StateStreamValidator::maxItems - 1)));
    EXPECT_FALSE (accepts (flat (StateStreamValidator::maxItems)));

    juce::ValueTree big ("a");
    // The binary value alone is maxStreamBytes long. With the type, name, size and marker added,
    // the stream is already over the size budget.
    big.setProperty ("p", juce::var (juce::MemoryBlock (StateStreamValidator::maxStreamBytes, true)), nullptr);
    EXPECT_FALSE (accepts (testsupport::bytesOf (big)));
}

TEST (StateStreamValidator, ReadsFilesOnlyUpToItsCapAndChecksTheSizeFirst)
{
    testsupport::ScopedTempFolder folder;
    juce::MemoryBlock dest;

    const auto good = folder / "good.kqp";
    good.replaceWithData ("abc", 3);
    // An ordinary small file is read whole.
    ASSERT_TRUE (StateStreamValidator::readFileBounded (good, dest));
    EXPECT_EQ (dest, juce::MemoryBlock ("abc", 3));

    // A sparse file of 8 GiB takes no disk space; reading it would take the memory.
    const auto huge = folder / "huge.kqp";
    {
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
    }
    // Extends the empty file to 8 GiB without writing any data. A refusal here shows the size is
    // checked before anything is read.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) 8 << 30), 0);
    EXPECT_FALSE (StateStreamValidator::readFileBounded (huge, dest));
    // dest still held "abc" from the good read, so a failed read also leaves the destination
    // empty.
    EXPECT_TRUE (dest.isEmpty());

    const auto justOver = folder / "over.kqp";
    // One byte over maxStreamBytes is already refused, so the cap is inclusive.
    justOver.replaceWithData (juce::MemoryBlock (StateStreamValidator::maxStreamBytes + 1, true).getData(), StateStreamValidator::maxStreamBytes + 1);
    EXPECT_FALSE (StateStreamValidator::readFileBounded (justOver, dest));

    EXPECT_FALSE (StateStreamValidator::readFileBounded (folder / "missing.kqp", dest));
    // A missing path and a directory both fail rather than yield empty content.
    EXPECT_FALSE (StateStreamValidator::readFileBounded (folder.get(), dest));

    // A pipe would block the open until a writer comes, a device would never end: neither is
    // opened.
    const auto pipe = folder / "pipe.kqp";
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    // The calls run under a time limit, so a read that blocks on the pipe or runs on through
    // /dev/zero aborts the run instead of hanging it.
    testsupport::runOrAbortAfter (10, "reading a pipe", [&]
    {
        EXPECT_FALSE (StateStreamValidator::readFileBounded (pipe, dest));
        EXPECT_FALSE (StateStreamValidator::readFileBounded (juce::File ("/dev/zero"), dest));
    });
}
