// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/ProcessorHelpers.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

// State blocks that a broken or hostile host may hand over. JUCE's XML reader recurses once per
// element level, so the restore has to refuse deep documents before they reach it.
using namespace testing_support;

namespace
{
juce::MemoryBlock fromBase64 (const char* text)
{
    juce::MemoryOutputStream out;
    juce::Base64::convertFromBase64 (out, text);
    return out.getMemoryBlock();
}

juce::String repeated (const char* piece, int times)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < times; ++i)
        out << piece;
    return out.toString();
}

/** A document that sets lowFreq to 640 Hz, with its root holding `depth` levels of elements in all. */
juce::String nestedDocument (int depth)
{
    const int inner = depth - 1;
    return "<Parameters><PARAM id=\"lowFreq\" value=\"640\"/>" + repeated ("<x>", inner - 1)
           + (inner > 0 ? "<x/>" : "") + repeated ("</x>", inner - 1) + "</Parameters>";
}

constexpr float kUntouched = 250.0f;

std::unique_ptr<NUVEL37AudioProcessor> processorWithLowFreqMoved()
{
    auto p = std::make_unique<NUVEL37AudioProcessor>();
    setParam (*p, "lowFreq", kUntouched);
    return p;
}
} // namespace

TEST (HostileState, NestingIsReadUpToSixtyFourLevelsAndRefusedBeyond)
{
    struct Case { int depth; float expected; };
    for (const auto& c : { Case { 2, 640.0f }, Case { 64, 640.0f }, Case { 65, kUntouched } })
    {
        SCOPED_TRACE (c.depth);
        auto p = processorWithLowFreqMoved();
        restore (*p, blockFor (nestedDocument (c.depth)));
        EXPECT_EQ (getParam (*p, "lowFreq"), c.expected);
    }
}

TEST (HostileState, DeepDocumentsAreIgnoredWithoutOverflowingTheStack)
{
    constexpr int kDeep = 100000;
    struct Case { const char* name; juce::String document; };
    const Case cases[] = {
        { "plain elements", "<Parameters>" + repeated ("<x>", kDeep) },
        { "closed again", nestedDocument (kDeep) },
        // A counter that looked for "/>" without reading quotes would take these for empty elements.
        { "quoted '/>' in attributes", "<Parameters>" + repeated ("<x a=\"/>\">", kDeep) },
        // The reader takes "&...;" up to the next ';' as an entity name and, when that name starts
        // with '<', parses it again as elements: here it swallows the comment opener, so the
        // elements that seem commented out are read for real.
        { "entity swallowing a comment opener", "<Parameters>&<!--;" + repeated ("<x>", kDeep) + "-->" },
        // Entities defined in a DOCTYPE expand into elements, and into themselves.
        { "self-referencing entity", "<!DOCTYPE Parameters [<!ENTITY a \"<x>&a;</x>\">]><Parameters>&a;</Parameters>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = processorWithLowFreqMoved();
        restore (*p, blockFor (c.document));
        EXPECT_EQ (getParam (*p, "lowFreq"), kUntouched);
    }
}

TEST (HostileState, ProcessingInstructionsInsideTheRootAreSkipped)
{
    // Found by the fuzzer: JUCE's own reader loops for ever on these; the state's reader skips them.
    const char* const documents[] = {
        "<Parameters><PARAM id=\"lowFreq\" value=\"640\"/><?x?>text</Parameters>",
        "<Parameters><PARAM id=\"lowFreq\" value=\"640\"/>  <?note version=\"1.0\"?> </Parameters>",
    };

    for (const auto* document : documents)
    {
        SCOPED_TRACE (document);
        auto p = processorWithLowFreqMoved();
        restore (*p, blockFor (document));
        EXPECT_EQ (getParam (*p, "lowFreq"), 640.0f);
    }
}

TEST (HostileState, MalformedUtf8IsIgnoredBeforeTheReaderRunsPastTheBlock)
{
    // Found by the fuzzer: JUCE's UTF-8 reader steps over the bytes that 0xff announces without
    // looking for the end, and the XML reader then reads past the block (AddressSanitizer sees it).
    const auto found = fromBase64 (
        "VkMyIWMAAAA8P3htbCB2ZXJzaW9uPSIxLjAiIGVuY29kaW5nPSJVVEYtOCL///////////////////////////////////"
        "////////////////////////////8/PiA4UGFyYW1ldGVycz48UEFSQU0gaWQ9Imxvd0ZyZXEiIHZhbHVlPSIxNDcuMCIv"
        "PjwvUGFyYW1ldGVycz4A");
    const std::string valid = "<Parameters><PARAM id=\"lowFreq\" value=\"640\"/></Parameters>";

    struct Case { const char* name; juce::MemoryBlock block; float expected; };
    const Case cases[] = {
        { "fuzzer's block", found, kUntouched },
        { "sequence cut by the end of the text", blockForBytes (valid.substr (0, valid.size() - 13) + "\xe2\x82"), kUntouched },
        { "sequence cut after the root is never read", blockForBytes (valid + "\xe2\x82"), 640.0f },
        { "stray continuation byte", blockForBytes ("\x80" + valid), kUntouched },
        { "lead byte before plain ASCII", blockForBytes ("<Parameters note=\"\xf0\">" + valid.substr (12)), kUntouched },
        { "well-formed UTF-8 is read", blockForBytes ("<Parameters note=\"Gr\xc3\xbc\xc3\x9f\xe2\x82\xac\xf0\x9f\x8e\xb5\">" + valid.substr (12)), 640.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = processorWithLowFreqMoved();
        restore (*p, c.block);
        EXPECT_EQ (getParam (*p, "lowFreq"), c.expected);
    }
}

TEST (HostileState, ValuesThatAreNotFiniteNumbersReadAsZero)
{
    // JUCE reads "nan..." and "inf" as numbers that are not finite; without care the parameter itself
    // would hold NaN (found by the fuzzer). They read as 0, then limited to the range, as typed text does.
    struct Case { const char* id; const char* value; float expected; };
    const Case cases[] = {
        { "lowFreq", "nan", 20.0f },       { "lowFreq", "nan0.0", 20.0f }, { "lowFreq", "-NaN", 20.0f },
        { "lowFreq", "inf", 20.0f },       { "lowFreq", "-inf", 20.0f },   { "lowFreq", "1e39", 20.0f },
        { "outputGain", "inf", 0.0f },     { "outputGain", "-inf", 0.0f }, { "shiftSemitones", "nan", 0.0f },
        // Found by the fuzzer: JUCE's reader overflows an int on these exponents (10 with wrapping).
        { "outputGain", "1e4294967297", 0.0f }, { "outputGain", "-0.5E-00000000009999999999", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + c.value);
        auto p = processorWithLowFreqMoved();
        setParam (*p, "outputGain", -5.0f);
        setParam (*p, "shiftSemitones", 1.0f);
        restore (*p, blockFor (juce::String ("<Parameters><PARAM id=\"") + c.id + "\" value=\"" + c.value + "\"/></Parameters>"));
        EXPECT_EQ (getParam (*p, c.id), c.expected);
    }
}

TEST (HostileState, EverythingJuceWritesIsStillRead)
{
    // Escapes, comments, CDATA, processing instructions and odd spacing are all part of ordinary XML:
    // the nesting check must not refuse them.
    const char* const documents[] = {
        R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters note="a&amp;b&lt;c&gt;d&quot;e&apos;f&#10;g&#x41;"><PARAM id="lowFreq" value="640"/></Parameters>)",
        "<?note x?><!-- saved by hand --><Parameters>\n  <PARAM id = 'lowFreq'\tvalue='640' />\n  <![CDATA[<<<]]>text &amp; more\n</Parameters >",
    };

    for (const auto* document : documents)
    {
        SCOPED_TRACE (document);
        auto p = processorWithLowFreqMoved();
        restore (*p, blockFor (document));
        EXPECT_EQ (getParam (*p, "lowFreq"), 640.0f);
    }
}

TEST (HostileState, DocumentsOutsideWhatAStateCanHoldAreIgnored)
{
    const juce::String param = "<PARAM id=\"lowFreq\" value=\"640\"/>";
    juce::String manyAttributes, tooManyAttributes;
    for (int i = 0; i < 64; ++i)
        manyAttributes << " a" << i << "=\"\"";
    tooManyAttributes = manyAttributes + " last=\"\"";

    struct Case { const char* name; juce::String document; float expected; };
    const Case cases[] = {
        { "document type without entities", "<!DOCTYPE Parameters><Parameters>" + param + "</Parameters>", kUntouched },
        { "undefined entity", "<Parameters note=\"&nbsp;\">" + param + "</Parameters>", kUntouched },
        { "repeated attribute", "<Parameters a=\"1\" a=\"2\">" + param + "</Parameters>", kUntouched },
        { "two roots: the first is read", "<Parameters>" + param + "</Parameters><Parameters/>", 640.0f },
        { "text after the root is not read", "<Parameters>" + param + "</Parameters>&<<junk", 640.0f },
        { "64 attributes are read", "<Parameters" + manyAttributes + ">" + param + "</Parameters>", 640.0f },
        { "65 attributes are refused", "<Parameters" + tooManyAttributes + ">" + param + "</Parameters>", kUntouched },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = processorWithLowFreqMoved();
        restore (*p, blockFor (c.document));
        EXPECT_EQ (getParam (*p, "lowFreq"), c.expected);
    }

    // States are UTF-8 whatever they declare: a Latin-1 byte is malformed UTF-8 and refused.
    auto p = processorWithLowFreqMoved();
    restore (*p, blockForBytes ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Parameters note=\"\xfc\">"
                                "<PARAM id=\"lowFreq\" value=\"640\"/></Parameters>"));
    EXPECT_EQ (getParam (*p, "lowFreq"), kUntouched);
}

TEST (HostileState, HugeButShallowDocumentsAreRead)
{
    struct Case { const char* name; juce::String document; };
    const Case cases[] = {
        { "50 MB attribute", "<Parameters junk=\"" + juce::String::repeatedString ("0123456789", 5 * 1024 * 1024)
                                 + "\"><PARAM id=\"lowFreq\" value=\"640\"/></Parameters>" },
        { "200000 children", "<Parameters>" + repeated ("<PARAM id=\"retired\" value=\"1.0\"/>", 200000)
                                 + "<PARAM id=\"lowFreq\" value=\"640\"/></Parameters>" },
        { "200000 other elements naming a parameter", "<Parameters>" + repeated ("<NOTE id=\"lowFreq\" value=\"1.0\"/>", 200000)
                                 + "<PARAM id=\"lowFreq\" value=\"640\"/></Parameters>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = processorWithLowFreqMoved();
        restore (*p, blockFor (c.document));
        EXPECT_EQ (getParam (*p, "lowFreq"), 640.0f);

        // The unknown content is kept, and a second processor can restore what the first one saves.
        juce::MemoryBlock saved;
        p->getStateInformation (saved);
        EXPECT_GT (saved.getSize(), static_cast<size_t> (c.document.getNumBytesAsUTF8()) / 2);
        auto copy = processorWithLowFreqMoved();
        restore (*copy, saved);
        EXPECT_EQ (getParam (*copy, "lowFreq"), 640.0f);
    }
}
