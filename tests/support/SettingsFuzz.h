#pragma once

#include "App/WrapperSettings.h"

#include "support/CapturingLogger.h"
#include "support/RestoreFuzz.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// Hostile wrapper settings files, made from good ones at the level of their parts: saved states
// with telling lengths ("-1.", 2^32 - 1, twenty digits, one off), characters cut, added or outside
// the alphabet, state bytes mutated or hostile trees correctly encoded, the state as an element or
// twice, markup the wrapper never writes (declarations, comments, sections, entities, deep
// nesting, other roots and entries, its binary forms), and now and then the whole file mutated
// byte by byte. Shared by the suite's short run and the long run under the address sanitizer.
namespace testsupport
{
class WrapperSettingsGenerator
{
public:
    WrapperSettingsGenerator (const std::vector<juce::MemoryBlock>& goodStates, std::vector<juce::ValueTree> trees,
                              juce::int64 randomStart)
        : states (goodStates),
          stateMutator (goodStates, randomStart),
          treeGenerator (std::move (trees), randomStart),
          fileMutator ({ asBytes (goodFile (goodStates.front().toBase64Encoding())) }, randomStart),
          random (randomStart)
    {
    }

    juce::MemoryBlock next()
    {
        if (random.nextInt (8) == 0)
            return fileMutator.next();

        juce::String file;

        switch (random.nextInt (12))
        {
            case 0: return magicAndNoise ("PROP"); // the framework's binary forms, plain and compressed
            case 1: return magicAndNoise ("CPRP");
            case 2: file = "<SETTINGS>" + entries() + "</SETTINGS>"; break;
            case 3: file = "<!DOCTYPE PROPERTIES [<!ENTITY a \"" + stateValue() + "\">]><PROPERTIES>&a;" + entries() + "</PROPERTIES>"; break;
            case 4: file = "<PROPERTIES>" + nested (1 + random.nextInt (random.nextBool() ? 400 : 20000)) + entries() + "</PROPERTIES>"; break;
            default: file = goodHeader() + "<PROPERTIES>\n" + entries() + "</PROPERTIES>\n"; break;
        }

        return asBytes (file);
    }

    static juce::String goodFile (const juce::String& state)
    {
        return goodHeader() + "<PROPERTIES>\n" + "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\"/>\n  </VALUE>\n"
             + "  <VALUE name=\"filterState\" val=\"" + state + "\"/>\n</PROPERTIES>\n";
    }

private:
    static juce::String goodHeader() { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"; }

    static juce::MemoryBlock asBytes (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

    juce::MemoryBlock magicAndNoise (const char* magic)
    {
        juce::MemoryBlock bytes ((size_t) random.nextInt (64));
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        bytes.insert (magic, 4, 0);
        return bytes;
    }

    juce::String nested (int levels)
    {
        return juce::String::repeatedString ("<a>", levels) + (random.nextBool() ? juce::String::repeatedString ("</a>", levels) : juce::String());
    }

    juce::String entries()
    {
        juce::String text;

        for (int n = random.nextInt (5); --n >= 0;)
        {
            switch (random.nextInt (10))
            {
                case 0: text << "  <VALUE name=\"filterState\"><X v=\"" << stateValue() << "\"/></VALUE>\n"; break;
                case 1: text << "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\" audioDeviceRate=\""
                             << random.nextInt() << "\"/>\n  </VALUE>\n"; break;
                case 2: text << "  <VALUE name=\"windowX\" val=\"" << random.nextInt() << "\"/>\n"; break;
                case 3: text << "  <ITEM name=\"filterState\" val=\"" << stateValue() << "\"/>\n"; break;
                case 4: text << "  <!-- " << stateValue() << " -->\n"; break;
                case 5: text << "  <VALUE name=\"x\" val=\"" << juce::StringArray { "&amp;", "&foo;", "&#99999999;", "&#x;", "&", "&#65;", "&#0;", "&#xd800;", "&#x110000;" }[random.nextInt (9)] << "\"/>\n"; break;
                case 6: text << "  <VALUE name=\"\" val=\"1\"/>\n"; break;
                default: text << "  <VALUE name=\"filterState\" val=\"" << stateValue() << "\"/>\n"; break;
            }
        }

        return text;
    }

    juce::String stateValue()
    {
        const auto& good = states[(size_t) random.nextInt ((int) states.size())];

        switch (random.nextInt (8))
        {
            case 0:
            {
                static const char* const lengths[] { "-1", "4294967295", "18446744073709551616", "99999999999999999999", "0",
                                                     "1", "4194304", "4194305", "2147483647", "-2147483648", "" };
                const auto characters = good.toBase64Encoding().fromFirstOccurrenceOf (".", false, false);
                const juce::String length = random.nextBool() ? juce::String (lengths[random.nextInt ((int) std::size (lengths))])
                                                              : juce::StringArray { "+", "0", " ", "" }[random.nextInt (4)]
                                                                    + juce::String ((int) good.getSize() + random.nextInt (5) - 2);
                return length + "." + characters;
            }

            case 1: // characters cut, added or outside the alphabet
            {
                auto text = good.toBase64Encoding();
                const int at = random.nextInt (text.length() + 1);
                static const char* const odd[] { "=", "/", "-", "\xc3\xa9", " ", "..", "A", "AAAA" };
                return random.nextBool() ? text.substring (0, at) + text.substring (at + 1 + random.nextInt (4))
                                         : text.substring (0, at) + juce::String::fromUTF8 (odd[random.nextInt ((int) std::size (odd))]) + text.substring (at);
            }

            case 2: return stateMutator.next().toBase64Encoding();
            case 3: return treeGenerator.next().toBase64Encoding();
            case 4: return juce::StringArray { "", "0.", "AAAA", ".", "1." }[random.nextInt (5)];
            default: return good.toBase64Encoding();
        }
    }

    std::vector<juce::MemoryBlock> states;
    Mutator stateMutator;
    StateTreeGenerator treeGenerator;
    Mutator fileMutator;
    juce::Random random;
};

// Runs count settings files through the check the app makes, and those it accepts through what
// the wrapper does with them (its settings reader, its decoding of the state, the processor's
// restore), with the restore's oracle; neither the check nor the wrapper's reading may make the
// framework assert. Every 64th also goes through the check on disk, which must set a refused file
// aside untouched and leave an accepted one alone.
inline RestoreFuzzResult fuzzWrapperSettings (QuarvoAudioProcessor& processor, juce::int64 randomStart, juce::int64 count)
{
    RestoreFuzzResult result;
    std::vector<juce::ValueTree> trees;
    const auto states = goodStates (processor);
    for (const auto& bytes : states)
        trees.push_back (juce::ValueTree::readFromData (bytes.getData(), bytes.getSize()));

    WrapperSettingsGenerator generator (states, trees, randomStart);
    ScopedTempFolder folder;
    const auto file = folder / "Hovrin Tarmel.settings";
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    for (juce::int64 i = 0; i < count; ++i)
    {
        const auto input = generator.next();
        const auto where = "input " + juce::String (i);
        CapturingLogger log; // the check's reading, and the wrapper's of what it accepts, are no misuse
        const bool accepted = WrapperSettings::isWellFormed (input);

        if (log.sawAssertion())
        {
            result.failure = where + " made the framework's XML reader assert in the check: " + hex (input);
            return result;
        }

        if (i % 64 == 0 || accepted)
            writeBytes (file, input);

        if (i % 64 == 0)
        {
            juce::File copy;
            const auto check = WrapperSettings::checkFile (file, copy);
            juce::MemoryBlock kept;

            if (check != (accepted ? WrapperSettings::Check::accepted : WrapperSettings::Check::setAside)
                || ! (accepted ? file : copy).loadFileAsData (kept) || kept != input)
            {
                result.failure = where + (accepted ? " accepted but not left alone: " : " refused but not set aside whole: ") + hex (input);
                return result;
            }

            copy.deleteFile();
        }

        if (! accepted)
            continue;

        ++result.accepted;
        const juce::PropertiesFile settings (file, options);
        const auto state = settings.getValue ("filterState");

        if (! WrapperSettings::isWellFormedState (state))
        {
            result.failure = where + " accepted, but the wrapper reads a state the check refuses: " + hex (input);
            return result;
        }

        if (log.sawAssertion())
        {
            result.failure = where + " accepted, but the wrapper's reading of it asserts: " + hex (input);
            return result;
        }

        juce::MemoryBlock bytes;
        if (bytes.fromBase64Encoding (state) && bytes.getSize() > 0)
        {
            processor.setStateInformation (bytes.getData(), (int) bytes.getSize());

            if (const auto problem = problemAfterRestore (processor); problem.isNotEmpty())
            {
                result.failure = where + " accepted but left " + problem + ": " + hex (input);
                return result;
            }
        }

        if (i % 512 == 0)
            drainMessageLoop (1);
    }

    return result;
}
} // namespace testsupport
