#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <functional>

// The one gate for value-tree bytes that come from outside (preset files, the preferences file,
// a saved processor state). juce::ValueTree::readFromStream trusts every count in the stream: a
// few corrupt bytes can make it reserve gigabytes or loop for billions of steps on an exhausted
// stream. This walks the same binary layout without building anything, checks every count
// against the bytes that are left and keeps within a size, depth and item budget; only bytes it
// accepts are handed to the framework's reader.
class StateStreamValidator
{
public:
    // A processor state is a few kilobytes; anything near this is not ours.
    static constexpr size_t maxStreamBytes = 4 * 1024 * 1024;
    // Trees nested in trees plus arrays nested in properties; our trees are three levels deep.
    static constexpr int maxDepth = 32;
    // Trees, properties and array elements together: bounds the memory the parsed tree takes.
    static constexpr int maxItems = 100000;

    // True when the bytes hold exactly one complete tree stream, as juce::ValueTree::writeToStream
    // writes it, and nothing after it. On success the root's type is stored in rootType.
    static bool isValid (const void* data, size_t numBytes, juce::String* rootType = nullptr);

    // The tree of accepted bytes; an invalid tree for refused ones.
    static juce::ValueTree read (const void* data, size_t numBytes);

    // Decides, by the type of a tree and the name of one of its properties (both UTF-8), whether
    // the property is read in.
    using PropertyFilter = std::function<bool (const char* treeType, const char* propertyName)>;

    // The same, but with only the properties the filter keeps. They are left out before the
    // framework's reader sees them, which takes time in the square of a tree's number of
    // properties: tens of thousands of stray ones would freeze the caller for seconds.
    static juce::ValueTree read (const void* data, size_t numBytes, const PropertyFilter& keepProperty);

    // Why a file was not read.
    enum class FileProblem
    {
        none,
        notRegular, // missing, a folder, a pipe, a device or anything else that is no regular file
        tooLarge,   // more than maxStreamBytes, or grew while it was read
        unreadable  // there, but this process may not read it (or the read failed): not damaged
    };

    // Reads a whole regular file of at most maxStreamBytes. The size is checked before anything
    // is read, and a file that grows while it is read is refused too. False when the file is
    // missing, a folder, a pipe, a device or anything else that is no regular file (it is never
    // opened), too large or unreadable; dest is then empty, and problem (when given) says why.
    static bool readFileBounded (const juce::File& file, juce::MemoryBlock& dest, FileProblem* problem = nullptr);

    // A regular file, or a link to one: the only kind of file outside bytes are read from.
    static bool isRegularFile (const juce::File& file);
};
