// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/XmlDocumentReader.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/** The tree as one line: type, properties in order, children in brackets. */
std::string outline (const juce::ValueTree& node)
{
    // Recursion flattens the whole tree: type name, then each property as " name=value" in the
    // tree's own property order, so a reordered or renamed attribute changes the string.
    std::string text = node.getType().toString().toStdString();
    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto name = node.getPropertyName (i);
        text += " " + name.toString().toStdString() + "=" + node.getProperty (name).toString().toStdString();
    }
    // Brackets appear only when there are children, so a childless node prints bare and R with one
    // child C prints as "R [C]".
    if (node.getNumChildren() > 0)
    {
        text += " [";
        for (int i = 0; i < node.getNumChildren(); ++i)
            text += (i == 0 ? "" : ", ") + outline (node.getChild (i));
        text += "]";
    }
    return text;
}

// Builds depth opening tags and then as many closing ones; depth 2 gives "<e><e></e></e>", a
// well-formed document nested exactly depth deep.
std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<e>";
    for (int i = 0; i < depth; ++i)
        text += "</e>";
    return text;
}
} // namespace

TEST (XmlDocumentReader, ReadsElementsAndAttributesOnly)
{
    // An empty outline means the case only checks that reading succeeds, as for the
    // deepest-nesting document.
    struct Case { const char* name; std::string document; const char* outline; };
    // Each case runs under its own SCOPED_TRACE; the last one shows that text after the root
    // element, even a bare "&<", is never parsed.
    const Case cases[] = {
        { "as JUCE writes it",
          R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters uiScale="1.0"><PARAM id="lowFreq" value="300.0"/></Parameters>)",
          "Parameters uiScale=1.0 [PARAM id=lowFreq value=300.0]" },
        { "escapes and character references decoded",
          R"(<R a="x&amp;&lt;&gt;&quot;&apos;&#10;&#x41;"/>)", "R a=x&<>\"'\nA" },
        { "text, comments, CDATA and instructions skipped",
          "<?pi?><!-- c --><R>text<!-- c --><![CDATA[<x>]]><?pi x?><C/>more</R>", "R [C]" },
        { "attribute order kept", R"(<R z="1" a="2" m="3"/>)", "R z=1 a=2 m=3" },
        { "UTF-8 kept", "<R a=\"Gr\xc3\xbc\xc3\x9f\"/>", "R a=Gr\xc3\xbc\xc3\x9f" },
        { "deepest nesting allowed", nested (kMaxElementNesting), "" },
        { "content after the root not read", "<R/><S/>&<", "R" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto root = readXmlAsValueTree (c.document);
        ASSERT_TRUE (root.isValid());
        if (*c.outline != '\0')
        {
            EXPECT_EQ (outline (root), c.outline);
        }
    }
}

TEST (XmlDocumentReader, RefusesWhatIsNotAWellFormedElementWithinTheLimits)
{
    struct Case { const char* name; std::string document; };
    const Case cases[] = {
        { "empty", "" },
        { "text only", "no markup" },
        { "unclosed root", "<R><C/>" },
        { "mismatched tags", "<R></S>" },
        { "malformed UTF-8", "<R a=\"\xff\"/>" },
        { "cut UTF-8 sequence", "<R a=\"\xe2\x82\"/>" },
        { "document type", "<!DOCTYPE R><R/>" },
        { "entity definitions", "<!DOCTYPE R [<!ENTITY a \"<x/>\">]><R>&a;</R>" },
        { "undefined entity", "<R>&nbsp;</R>" },
        { "bare ampersand", "<R>&<!--;</R>" },
        { "repeated attribute", "<R a=\"1\" a=\"2\"/>" },
        { "one level too deep", nested (kMaxElementNesting + 1) },
        { "far too deep", nested (100000) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case must yield an invalid ValueTree, including a document nested only one level
        // past kMaxElementNesting.
        EXPECT_FALSE (readXmlAsValueTree (c.document).isValid());
    }
}

TEST (XmlDocumentReader, Base64AttributesBecomeBinaryPropertiesAsJuceReadsThem)
{
    // JUCE writes a binary property as "base64:name" in its own encoding; one that does not decode
    // stays text under its full name.
    const std::string encoded = juce::MemoryBlock ("\0\1\2", 3).toBase64Encoding().toStdString();
    const std::string document = "<R base64:blob=\"" + encoded + "\" base64:bad=\"***\" plain=\"x\"/>";
    // The expected tree comes from JUCE's own XML parser and ValueTree::fromXml, so the reader is
    // compared against JUCE's handling of the base64: prefix.
    const auto expected = juce::ValueTree::fromXml (*juce::parseXML (juce::String (document)));
    const auto actual = readXmlAsValueTree (document);
    ASSERT_TRUE (actual.isValid());
    EXPECT_TRUE (actual.isEquivalentTo (expected));
    // The decoded property lives under the name without its prefix and holds the three original
    // bytes.
    ASSERT_NE (actual.getProperty ("blob").getBinaryData(), nullptr);
    EXPECT_EQ (actual.getProperty ("blob").getBinaryData()->getSize(), 3u);
    // The attribute that does not decode keeps its prefixed name and its raw text.
    EXPECT_EQ (actual.getProperty ("base64:bad").toString(), "***");
}
