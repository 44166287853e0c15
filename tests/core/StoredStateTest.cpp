// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/ProcessorHelpers.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

#include <random>

using namespace testing_support;

namespace
{
// What a fresh processor writes: PARAM children sorted by id rather than in host order, every
// value with one decimal, and no attributes on the root.
const char* const kDefaultDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters>"
    "<PARAM id=\"band1On\" value=\"1.0\"/><PARAM id=\"band2On\" value=\"1.0\"/>"
    "<PARAM id=\"bypass\" value=\"0.0\"/><PARAM id=\"highFreq\" value=\"1500.0\"/>"
    "<PARAM id=\"highFreq2\" value=\"6000.0\"/><PARAM id=\"highRes\" value=\"0.0\"/>"
    "<PARAM id=\"lowFreq\" value=\"300.0\"/><PARAM id=\"lowFreq2\" value=\"3000.0\"/>"
    "<PARAM id=\"outputGain\" value=\"0.0\"/><PARAM id=\"shiftSemitones\" value=\"0.0\"/>"
    "<PARAM id=\"shiftSemitones2\" value=\"0.0\"/></Parameters>";

juce::MemoryBlock save (NUVEL37AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::String documentOf (const juce::MemoryBlock& block)
{
    // Skips the 8 header bytes (4 magic, 4 length) and the final zero byte, so a block of N bytes
    // yields N - 9 characters of document.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize()) - 9);
}

// Values in host order, so index 0 is lowFreq, which the tests below rely on.
std::vector<float> allValues (NUVEL37AudioProcessor& p)
{
    std::vector<float> values;
    for (auto* id : ParamIds::hostOrder)
        values.push_back (getParam (p, id));
    return values;
}

// Ids of the state tree's children in the order they are stored, which is the order they are
// saved.
juce::StringArray childOrder (NUVEL37AudioProcessor& p)
{
    juce::StringArray ids;
    for (const auto& child : p.apvts.copyState())
        ids.add (child.getProperty ("id").toString());
    return ids;
}

/** Moves every parameter away from its default so a restore has something to change. */
void setNonDefaults (NUVEL37AudioProcessor& p)
{
    // Every value here differs from its default in kTable, so a restore that keeps a value can be
    // told apart from one that resets it.
    setParam (p, "lowFreq", 250.0f);
    setParam (p, "highFreq", 2100.0f);
    setParam (p, "shiftSemitones", 1.5f);
    setParam (p, "lowFreq2", 4000.0f);
    setParam (p, "highFreq2", 9000.0f);
    setParam (p, "shiftSemitones2", -0.75f);
    setParam (p, "outputGain", -3.5f);
    setParam (p, "bypass", 1.0f);
    setParam (p, "highRes", 1.0f);
    setParam (p, "band1On", 0.0f);
    setParam (p, "band2On", 0.0f);
}
} // namespace

TEST (StoredState, FreshProcessorWritesTheExactBlock)
{
    NUVEL37AudioProcessor p;
    const auto block = save (p);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());

    // A block must at least hold the 8-byte header, the trailing zero and some document.
    ASSERT_GT (block.getSize(), 9u);
    // The first four bytes must be this fixed magic, byte for byte.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length field is little-endian and counts only the document: for a block of N bytes it
    // holds N - 9.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    // The document is followed by a single zero byte.
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    EXPECT_EQ (documentOf (block), kDefaultDocument);
}

TEST (StoredState, RoundTripGivesIdenticalBytes)
{
    for (const bool withScale : { false, true })
    {
        SCOPED_TRACE (withScale ? "with uiScale" : "without uiScale");
        NUVEL37AudioProcessor source;
        setNonDefaults (source);
        // uiScale is stored as a property on the root of the state tree, so it must come back as a
        // root attribute.
        if (withScale)
            source.apvts.state.setProperty ("uiScale", 1.25, nullptr);

        const auto first = save (source);
        NUVEL37AudioProcessor copy;
        restore (copy, first);

        EXPECT_EQ (allValues (copy), allValues (source));
        // Saving the restored copy must reproduce the first block byte for byte, header included.
        EXPECT_EQ (save (copy), first);
        EXPECT_EQ (documentOf (first).contains ("uiScale=\"1.25\""), withScale);
    }

    // The editor at scale 1.0 adds one root attribute in front of the children.
    NUVEL37AudioProcessor p;
    // A scale of 1.0 is still written, as "1.0", rather than being dropped as a default.
    p.apvts.state.setProperty ("uiScale", 1.0, nullptr);
    EXPECT_EQ (documentOf (save (p)),
               juce::String (kDefaultDocument).replace ("<Parameters>", "<Parameters uiScale=\"1.0\">"));
}

TEST (StoredState, RestoreRules)
{
    struct Case
    {
        const char* name;
        const char* document;
        const char* id;
        float expected;
    };
    // setNonDefaults runs first, so the expected values show which rule applied: a PARAM without a
    // value resets lowFreq to 300 instead of keeping 250, "abc" reads as 0 and clamps to 20, the
    // later of two duplicates wins, and a parameter absent from the document keeps 1.5.
    const Case cases[] = {
        { "gain above range clamps", R"(<Parameters><PARAM id="outputGain" value="40"/></Parameters>)", "outputGain", 12.0f },
        { "gain snaps to step", R"(<Parameters><PARAM id="outputGain" value="-7.04"/></Parameters>)", "outputGain", -7.0f },
        { "no value resets to default", R"(<Parameters><PARAM id="lowFreq"/></Parameters>)", "lowFreq", 300.0f },
        { "lower-case root accepted", R"(<parameters><PARAM id="lowFreq" value="555"/></parameters>)", "lowFreq", 555.0f },
        { "later duplicate wins", R"(<Parameters><PARAM id="lowFreq" value="400"/><PARAM id="lowFreq" value="700"/></Parameters>)", "lowFreq", 700.0f },
        { "non-numeric reads as 0 then clamps", R"(<Parameters><PARAM id="lowFreq" value="abc"/></Parameters>)", "lowFreq", 20.0f },
        { "non-numeric switch reads as off", R"(<Parameters><PARAM id="band1On" value="on"/></Parameters>)", "band1On", 0.0f },
        { "missing parameter keeps its value", R"(<Parameters><PARAM id="lowFreq" value="555"/></Parameters>)", "shiftSemitones", 1.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NUVEL37AudioProcessor p;
        setNonDefaults (p);
        restore (p, blockFor (c.document));
        EXPECT_NEAR (getParam (p, c.id), c.expected, 1.0e-5f);
    }
}

TEST (StoredState, MissingChildrenAreAppendedInIdentifierOrder)
{
    NUVEL37AudioProcessor p;
    setNonDefaults (p);
    const auto before = allValues (p);

    // The document names only lowFreq; the other ten parameters must keep their non-default
    // values.
    restore (p, blockFor (R"(<Parameters><PARAM id="lowFreq" value="555"/></Parameters>)"));

    auto expected = before;
    // Index 0 is lowFreq in host order; it alone takes the restored 555.
    expected[0] = 555.0f;
    EXPECT_EQ (allValues (p), expected);
    // The restored child stays first and the ten missing ones follow in alphabetical id order, not
    // host order.
    EXPECT_EQ (childOrder (p).joinIntoString (","),
               "lowFreq,band1On,band2On,bypass,highFreq,highFreq2,highRes,lowFreq2,outputGain,shiftSemitones,shiftSemitones2");

    // The appended children carry the kept values into the next save.
    NUVEL37AudioProcessor copy;
    // A second round trip checks that the appended children really hold the kept values and are
    // not placeholders.
    restore (copy, save (p));
    EXPECT_EQ (allValues (copy), expected);
}

TEST (StoredState, UnknownContentSurvivesARoundTrip)
{
    NUVEL37AudioProcessor p;
    // Unknown root attributes, a PARAM with an unknown id and a non-PARAM element must all be
    // saved again in their original order.
    restore (p, blockFor (R"(<Parameters uiScale="1.25" future="x7"><PARAM id="retired" value="3.0"/>)"
                          R"(<NOTES text="keep me"/><PARAM id="lowFreq" value="400.0"/></Parameters>)"));

    const auto document = documentOf (save (p));
    EXPECT_TRUE (document.contains (R"(<Parameters uiScale="1.25" future="x7">)")) << document;
    EXPECT_TRUE (document.contains (R"(<PARAM id="retired" value="3.0"/><NOTES text="keep me"/><PARAM id="lowFreq" value="400.0"/>)")) << document;
    EXPECT_EQ (getParam (p, "lowFreq"), 400.0f);
}

TEST (StoredState, OnlyParamElementsDriveParameters)
{
    // Another element that carries a parameter's id is content like any other: it neither sets
    // the parameter nor receives its value when the state is saved again. After the restore the
    // test moves lowFreq to 600; the saved document must show that in the PARAM child only.
    struct Case { const char* name; const char* document; float restoredLowFreq; const char* saved; };
    // Each case pairs the lowFreq expected straight after the restore with a fragment the next
    // save must contain; in the first case 250 survives from setNonDefaults because the NOTES
    // element is ignored.
    const Case cases[] = {
        { "other element only: a PARAM child is appended for the kept value",
          R"(<Parameters><NOTES id="lowFreq" value="500"/></Parameters>)", 250.0f,
          R"(<NOTES id="lowFreq" value="500"/><PARAM id="band1On" value="0.0"/>)" },
        { "other element before the PARAM",
          R"(<Parameters><NOTES id="lowFreq" value="500"/><PARAM id="lowFreq" value="400.0"/></Parameters>)", 400.0f,
          R"(<NOTES id="lowFreq" value="500"/><PARAM id="lowFreq" value="600.0"/>)" },
        { "other element after the PARAM",
          R"(<Parameters><PARAM id="lowFreq" value="400.0"/><NOTES id="lowFreq" value="500"/></Parameters>)", 400.0f,
          R"(<PARAM id="lowFreq" value="600.0"/><NOTES id="lowFreq" value="500"/>)" },
        { "a value that is not a number stays as written",
          R"(<Parameters><NOTES value="nan" id="lowFreq"/><PARAM id="lowFreq" value="400.0"/></Parameters>)", 400.0f,
          R"(<NOTES value="nan" id="lowFreq"/><PARAM id="lowFreq" value="600.0"/>)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NUVEL37AudioProcessor p;
        setNonDefaults (p);
        restore (p, blockFor (c.document));
        // The non-PARAM element must not have set lowFreq, whatever its value attribute says.
        EXPECT_EQ (getParam (p, "lowFreq"), c.restoredLowFreq);

        setParam (p, "lowFreq", 600.0f);
        const auto document = documentOf (save (p));
        EXPECT_TRUE (document.contains (c.saved)) << document;
        // The new 600 must appear in the PARAM child, while the other element keeps its old 500.
        EXPECT_TRUE (document.contains (R"(<PARAM id="lowFreq" value="600.0"/>)")) << document;
    }
}

TEST (StoredState, LengthFieldLargerThanTheBlockIsCut)
{
    auto block = blockFor (R"(<Parameters><PARAM id="lowFreq" value="640"/></Parameters>)");
    // The second 32-bit word is the length field; 100000 is far beyond the block, and the restore
    // must still read the document that is there.
    static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian (juce::uint32 { 100000 });

    NUVEL37AudioProcessor p;
    restore (p, block);
    EXPECT_EQ (getParam (p, "lowFreq"), 640.0f);
}

TEST (StoredState, MalformedBlocksChangeNothing)
{
    const auto valid = blockFor (R"(<Parameters><PARAM id="lowFreq" value="640"/></Parameters>)");
    const auto* validBytes = static_cast<const char*> (valid.getData());

    // Copies the valid block and applies one edit, leaving valid untouched for the next case.
    auto withBytes = [&] (std::function<void (juce::MemoryBlock&)> edit)
    {
        juce::MemoryBlock b (valid);
        edit (b);
        return b;
    };

    struct Case { const char* name; juce::MemoryBlock block; };
    // Each block is unusable, through a short header, a bad magic, an impossible length, text that
    // is not XML or the wrong root, and must leave the state as it was.
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "4 bytes", juce::MemoryBlock (validBytes, 4) },
        { "8 bytes", juce::MemoryBlock (validBytes, 8) },
        { "wrong magic", withBytes ([] (auto& b) { static_cast<char*> (b.getData())[0] = 'X'; }) },
        { "zero length", withBytes ([] (auto& b) { static_cast<juce::uint32*> (b.getData())[1] = 0; }) },
        { "negative length", withBytes ([] (auto& b) { static_cast<juce::uint32*> (b.getData())[1] = 0xfffffff0u; }) },
        { "not XML", blockFor ("this is not xml at all") },
        { "unterminated XML", blockFor (R"(<Parameters><PARAM id="lowFreq" value="640")") },
        { "wrong root tag", blockFor (R"(<Settings><PARAM id="lowFreq" value="640"/></Settings>)") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NUVEL37AudioProcessor p;
        setNonDefaults (p);
        // uiScale is set too, so the byte comparison also catches a restore that drops or changes
        // root attributes.
        p.apvts.state.setProperty ("uiScale", 1.5, nullptr);
        const auto before = save (p);

        restore (p, c.block);
        // Byte equality of the whole saved block shows that no parameter and no attribute moved.
        EXPECT_EQ (save (p), before);
    }

    NUVEL37AudioProcessor p;
    // A null pointer with a non-zero size must be refused, leaving the fresh processor's default
    // document.
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (documentOf (save (p)), kDefaultDocument);
}

TEST (StoredState, SeededMutationsNeverCorruptTheParameters)
{
    // Truncations, flipped bytes and bogus lengths of real blocks: afterwards every parameter either
    // kept its value or took the value that some valid document could give it (in range, on a step).
    NUVEL37AudioProcessor source;
    setNonDefaults (source);
    source.apvts.state.setProperty ("uiScale", 1.25, nullptr);
    const auto original = save (source);

    // A fixed seed makes any failing iteration reproducible.
    std::mt19937 rng (20261213);
    NUVEL37AudioProcessor target;

    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        juce::MemoryBlock block (original);
        auto* bytes = static_cast<unsigned char*> (block.getData());
        // The iterations rotate through three mutations: truncation, bit flips and a random length
        // field.
        switch (iteration % 3)
        {
            // Truncates to anywhere from 0 bytes to the full size.
            case 0: block.setSize (rng() % (original.getSize() + 1)); break;
            case 1:
                // Flips one to four random bits; the block keeps its full size, so the index is
                // always in range.
                for (int flips = 1 + static_cast<int> (rng() % 4); --flips >= 0;)
                    bytes[rng() % block.getSize()] ^= static_cast<unsigned char> (1u << (rng() % 8));
                break;
            // Overwrites the length field with a random 32-bit value.
            default: static_cast<juce::uint32*> (block.getData())[1] = static_cast<juce::uint32> (rng()); break;
        }

        target.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        for (size_t i = 0; i < ParamIds::hostOrder.size(); ++i)
        {
            auto* param = target.apvts.getParameter (ParamIds::hostOrder[i]);
            const float value = getParam (target, ParamIds::hostOrder[i]);
            const auto& range = param->getNormalisableRange();
            ASSERT_TRUE (std::isfinite (value));
            ASSERT_GE (value, range.start);
            ASSERT_LE (value, range.end);
            // snapToLegalValue returns the value unchanged only if it already lies on a legal
            // step, so this catches off-step values such as -7.04 dB.
            ASSERT_EQ (range.snapToLegalValue (value), value) << ParamIds::hostOrder[i] << " after iteration " << iteration;
        }
    }

    // The untouched block still restores exactly.
    restore (target, original);
    // After 3000 damaged restores the intact block must still bring back every value of the
    // source.
    EXPECT_EQ (allValues (target), allValues (source));
}
