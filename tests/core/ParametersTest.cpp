// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// One row of what the host should see for a parameter: min, max and default are in plain units,
// and isSwitch says whether the parameter must report itself as boolean.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float min, max, defaultValue;
    bool isSwitch;
};

// Row i must describe the parameter at host index i, so this order is checked as well as the
// contents; the eleven rows match the size asserted below.
const ExpectedParameter kTable[] = {
    { "lowFreq", "Low Frequency", 20, 8000, 300, false },
    { "highFreq", "High Frequency", 20, 8000, 1500, false },
    { "shiftSemitones", "Formant Shift", -2, 2, 0, false },
    { "lowFreq2", "Low Frequency 2", 20, 15000, 3000, false },
    { "highFreq2", "High Frequency 2", 20, 15000, 6000, false },
    { "shiftSemitones2", "Formant Shift 2", -2, 2, 0, false },
    { "outputGain", "Output Gain", -24, 12, 0, false },
    { "bypass", "Bypass", 0, 1, 0, true },
    { "highRes", "Hi-Res", 0, 1, 0, true },
    { "band1On", "Band 1 On", 0, 1, 1, true },
    { "band2On", "Band 2 On", 0, 1, 1, true },
};

// Dereferences the lookup without a null check, so callers pass only ids that exist in kTable or
// ParamIds::hostOrder.
juce::RangedAudioParameter& param (NUVEL37AudioProcessor& p, const char* id)
{
    return *p.apvts.getParameter (id);
}
} // namespace

TEST (Parameters, HostSeesElevenParametersInTableOrder)
{
    NUVEL37AudioProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 11);

    for (int i = 0; i < 11; ++i)
    {
        const auto& expected = kTable[i];
        // ASSERT_NE stops the test at the first parameter that is not a RangedAudioParameter,
        // before any member is read through a null pointer.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (ranged->paramID, expected.id);
        EXPECT_EQ (ranged->getParameterIndex(), i);
        EXPECT_EQ (ranged->getName (100), expected.name);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->getLabel(), "");
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_EQ (ranged->getNormalisableRange().start, expected.min);
        EXPECT_EQ (ranged->getNormalisableRange().end, expected.max);
        // The default is compared in plain units by mapping the normalised default back through
        // the range, e.g. lowFreq's default of about 0.366 maps back to 300.
        EXPECT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), expected.defaultValue);
        EXPECT_EQ (getParam (p, expected.id), expected.defaultValue);
        EXPECT_EQ (ranged->isBoolean(), expected.isSwitch);
    }

    // With a length limit of 3 the host must get "Low", not the full "Low Frequency".
    EXPECT_EQ (param (p, "lowFreq").getName (3), "Low");
}

TEST (Parameters, NormalisedValuesMapToPlainUnits)
{
    struct Case { const char* id; float normalised; float plain; };
    // The midpoints show the frequency ranges are skewed: lowFreq at 0.5 is 812 Hz, far below the
    // linear midpoint of 4010 Hz, and lowFreq2 at 0.75 is 5762 Hz.
    const Case cases[] = {
        { "lowFreq", 0.0f, 20.0f },       { "lowFreq", 1.0f, 8000.0f },
        { "lowFreq2", 1.0f, 15000.0f },   { "shiftSemitones", 0.5f, 0.0f },
        { "shiftSemitones", 1.0f, 2.0f }, { "outputGain", 0.0f, -24.0f },
        { "lowFreq", 0.5f, 812.0f },      { "lowFreq2", 0.75f, 5762.0f },
    };

    NUVEL37AudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.normalised));
        param (p, c.id).setValueNotifyingHost (c.normalised);
        // Frequencies above 100 get a 1 Hz tolerance because the skew mapping is not exact at
        // those sizes; small values such as semitones and dB must match almost exactly.
        EXPECT_NEAR (getParam (p, c.id), c.plain, c.plain > 100 ? 1.0f : 1.0e-6f);
    }

    // Defaults in the host's 0..1 scale follow from the skew.
    EXPECT_NEAR (param (p, "lowFreq").getDefaultValue(), 0.366f, 5.0e-4f);
    // highFreq2's default of 6000 in 20..15000 sits at about 0.759 on the skewed scale.
    EXPECT_NEAR (param (p, "highFreq2").getDefaultValue(), 0.759f, 5.0e-4f);
    // Gain is linear: 0 dB in -24..12 lies 24 of 36 dB up, which is 0.667.
    EXPECT_NEAR (param (p, "outputGain").getDefaultValue(), 0.667f, 5.0e-4f);
}

TEST (Parameters, PlainValuesSnapToStepAndClampToRange)
{
    struct Case { const char* id; float set; float expected; };
    // Each case pins a step size or a limit: gain steps by 0.1 (-7.04 becomes -7.0), frequencies
    // step by 1 with halves rounding up (300.5 becomes 301), shifts step by 0.01, and out-of-range
    // values clamp (20 dB becomes 12, 99999 Hz becomes 15000).
    const Case cases[] = {
        { "outputGain", -7.04f, -7.0f }, { "outputGain", 20.0f, 12.0f },
        { "lowFreq", 300.4f, 300.0f },   { "lowFreq", 300.5f, 301.0f },
        { "shiftSemitones", 1.234f, 1.23f }, { "highFreq2", 99999.0f, 15000.0f },
    };

    NUVEL37AudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " set to " + juce::String (c.set));
        setParam (p, c.id, c.set);
        EXPECT_NEAR (getParam (p, c.id), c.expected, 1.0e-5f);
    }

    // The low edge may sit above the high edge: the set imposes no order.
    setParam (p, "lowFreq", 5000.0f);
    // Setting highFreq below lowFreq must neither move lowFreq nor be refused.
    setParam (p, "highFreq", 200.0f);
    EXPECT_EQ (getParam (p, "lowFreq"), 5000.0f);
    EXPECT_EQ (getParam (p, "highFreq"), 200.0f);
}

TEST (Parameters, TextConversionInBothDirections)
{
    NUVEL37AudioProcessor p;

    struct ToText { const char* id; float plain; const char* text; };
    // Frequencies print with no decimals, shifts with two, gain with one, and switches as Off or
    // On.
    const ToText toText[] = {
        { "lowFreq", 300.0f, "300" },         { "highFreq", 1500.0f, "1500" },
        { "shiftSemitones", 0.0f, "0.00" },   { "shiftSemitones2", -1.25f, "-1.25" },
        { "outputGain", 0.0f, "0.0" },        { "outputGain", -6.5f, "-6.5" },
        { "bypass", 0.0f, "Off" },            { "band1On", 1.0f, "On" },
    };
    for (const auto& c : toText)
    {
        auto& r = param (p, c.id);
        EXPECT_EQ (r.getText (r.convertTo0to1 (c.plain), 100), c.text) << c.id;
    }
    // A length limit of 2 cuts "1500" to "15".
    EXPECT_EQ (param (p, "highFreq").getText (param (p, "highFreq").convertTo0to1 (1500.0f), 2), "15");

    struct FromText { const char* id; const char* text; float plain; };
    // "1.5k" yields 20, the bottom of highFreq's range, so the k suffix is not scaled up. A
    // trailing unit is ignored, text with no number reads as 0 dB, and switches accept yes, On and
    // any non-zero number as on.
    const FromText fromText[] = {
        { "highFreq", "1.5k", 20.0f },     { "highFreq", "2500 Hz", 2500.0f },
        { "outputGain", "-7.04", -7.0f },  { "outputGain", "loud", 0.0f },
        { "band2On", "yes", 1.0f },        { "band2On", "0", 0.0f },
        { "band2On", "2", 1.0f },          { "band2On", "FALSE", 0.0f },
        { "band2On", "On", 1.0f },
    };
    for (const auto& c : fromText)
    {
        auto& r = param (p, c.id);
        EXPECT_NEAR (r.convertFrom0to1 (r.getValueForText (c.text)), c.plain, 1.0e-5f) << c.id << " '" << c.text << "'";
    }
}

TEST (Parameters, TypedTextThatIsNotAFiniteNumberReadsAsZero)
{
    // JUCE's number reader takes these as NaN or infinity; every float parameter reads them as 0
    // (then limited to its range), as it reads text that starts with no number at all.
    NUVEL37AudioProcessor p;
    // Each of these strings parses to NaN, infinity or an out-of-float-range value, including
    // leading spaces and a unit after a huge exponent.
    const char* const texts[] = { "nan", "NaN", "-nan", "nan0.0", "inf", "-inf", "Infinity", "1e39",
                                  "1e4294967297", " +7.5e0000012345678901 dB" };

    for (auto* id : ParamIds::hostOrder)
    {
        auto& r = param (p, id);
        // Switches are skipped; only float parameters have this rule.
        if (dynamic_cast<juce::AudioParameterFloat*> (&r) == nullptr)
            continue;

        // Text with no number gives the baseline that every string in the list must match.
        const float asZero = r.getValueForText ("no number");
        for (auto* text : texts)
        {
            const float normalised = r.getValueForText (text);
            EXPECT_EQ (normalised, asZero) << id << " '" << text << "'";
            // The displayed text must match too, so the host shows no NaN or inf.
            EXPECT_EQ (r.getText (normalised, 100), r.getText (asZero, 100)) << id << " '" << text << "'";
        }
    }
    // "inf" on gain gives 0 dB, the value 0 itself, because 0 lies inside -24..12.
    EXPECT_EQ (param (p, "outputGain").convertFrom0to1 (param (p, "outputGain").getValueForText ("inf")), 0.0f);
    // "-inf" on lowFreq reads as 0, which then clamps to the 20 Hz floor.
    EXPECT_EQ (param (p, "lowFreq").convertFrom0to1 (param (p, "lowFreq").getValueForText ("-inf")), 20.0f);
}

TEST (Parameters, TypedNumbersWithLongExponentsReadAsJuceReadsThem)
{
    // Only exponents too long for JUCE's reader are taken away from it; everything else reads as before.
    NUVEL37AudioProcessor p;
    auto& gain = param (p, "outputGain");
    struct Case { const char* text; float plain; };
    const Case cases[] = { { "1e1", 10.0f }, { "-5e000000000000000", -5.0f }, { "1.2.3e4294967297", 1.2f },
                           { "e4294967297", 0.0f }, { "5e-000000001", 0.5f } };
    for (const auto& c : cases)
        EXPECT_NEAR (gain.convertFrom0to1 (gain.getValueForText (c.text)), c.plain, 1.0e-5f) << c.text;
}
