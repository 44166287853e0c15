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

TEST (HostileState, ProcessingInstructionInsideTheRootIsIgnoredInsteadOfHangingTheReader)
{
    // Found by the fuzzer: JUCE's reader skips the instruction, finds text, rolls back to before the
    // instruction to read that text, stops at its '<' and starts over, for ever.
    const char* const documents[] = {
        "<Parameters><PARAM id=\"lowFreq\" value=\"640\"/><?x?>text</Parameters>",
        "<Parameters><PARAM id=\"lowFreq\" value=\"640\"/>  <?xml version=\"1.0\"?> </Parameters>",
    };

    for (const auto* document : documents)
    {
        SCOPED_TRACE (document);
        auto p = processorWithLowFreqMoved();
        restore (*p, blockFor (document));
        EXPECT_EQ (getParam (*p, "lowFreq"), kUntouched);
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
        { "sequence cut by the end of the text", blockForBytes (valid + "\xe2\x82"), kUntouched },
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

TEST (HostileState, ValuesThatAreNotNumbersReadAsZeroAndInfinitiesAsTheRangeEnds)
{
    // JUCE reads "nan..." as NaN; without care the parameter itself would hold NaN (found by the fuzzer).
    struct Case { const char* value; float expected; };
    const Case cases[] = { { "nan", 20.0f }, { "nan0.0", 20.0f }, { "-NaN", 20.0f }, { "inf", 8000.0f }, { "-inf", 20.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        auto p = processorWithLowFreqMoved();
        restore (*p, blockFor (juce::String ("<Parameters><PARAM id=\"lowFreq\" value=\"") + c.value + "\"/></Parameters>"));
        EXPECT_EQ (getParam (*p, "lowFreq"), c.expected);
    }
}

TEST (HostileState, EverythingJuceWritesIsStillRead)
{
    // Escapes, comments, CDATA, processing instructions and odd spacing are all part of ordinary XML:
    // the nesting check must not refuse them.
    const char* const documents[] = {
        R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters note="a&amp;b&lt;c&gt;d&quot;e&apos;f&#10;g&#x41;"><PARAM id="lowFreq" value="640"/></Parameters>)",
        "<?note x?><!-- saved by hand --><Parameters>\n  <PARAM id = 'lowFreq'\tvalue='640' />\n  <![CDATA[<<<]]>text &AMP; more\n</Parameters >",
    };

    for (const auto* document : documents)
    {
        SCOPED_TRACE (document);
        auto p = processorWithLowFreqMoved();
        restore (*p, blockFor (document));
        EXPECT_EQ (getParam (*p, "lowFreq"), 640.0f);
    }
}

TEST (HostileState, HugeButShallowDocumentsAreRead)
{
    struct Case { const char* name; juce::String document; };
    const Case cases[] = {
        { "50 MB attribute", "<Parameters junk=\"" + juce::String::repeatedString ("0123456789", 5 * 1024 * 1024)
                                 + "\"><PARAM id=\"lowFreq\" value=\"640\"/></Parameters>" },
        { "200000 children", "<Parameters>" + repeated ("<PARAM id=\"retired\" value=\"1.0\"/>", 200000)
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
