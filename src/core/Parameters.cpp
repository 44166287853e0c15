// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/Parameters.h"

namespace
{
/** JUCE's reader accumulates an exponent in an int and overflows (undefined behaviour) when it
    has ten or more significant digits. Such a number is infinite or zero, so it can be read as 0
    without being handed to JUCE. Follows JUCE's grammar: sign, digits with at most one point, then
    an exponent only if some digit came before it. */
bool hasExponentTooLongForJuce (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;

    bool digits = false, point = false;
    for (;; ++p)
    {
        if (p.isDigit())
            digits = true;
        else if (*p == '.' && ! point)
            point = true;
        else
            break;
    }
    if (! digits || (*p != 'e' && *p != 'E'))
        return false;

    ++p;
    if (*p == '-' || *p == '+')
        ++p;
    while (*p == '0')
        ++p;

    int exponentDigits = 0;
    for (; p.isDigit(); ++p)
        ++exponentDigits;
    return exponentDigits >= 10;
}

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name,
                                                      float min, float max, float step,
                                                      float skew, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, kParameterVersion },
                                                        name,
                                                        juce::NormalisableRange<float> { min, max, step, skew },
                                                        defaultValue,
                                                        // Typed text follows the stored states' rule for numbers.
                                                        juce::AudioParameterFloatAttributes().withValueFromStringFunction (readFiniteNumber));
}

std::unique_ptr<juce::AudioParameterBool> makeSwitch (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, kParameterVersion },
                                                       name,
                                                       defaultValue);
}
} // namespace

float readFiniteNumber (const juce::String& text)
{
    return hasExponentTooLongForJuce (text) ? 0.0f : finiteOrZero (text.getFloatValue());
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace ParamIds;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makeFloat (lowFreq, "Low Frequency", 20.0f, 8000.0f, 1.0f, 0.3f, 300.0f),
                makeFloat (highFreq, "High Frequency", 20.0f, 8000.0f, 1.0f, 0.3f, 1500.0f),
                makeFloat (shiftSemitones, "Formant Shift", -2.0f, 2.0f, 0.01f, 1.0f, 0.0f),
                makeFloat (lowFreq2, "Low Frequency 2", 20.0f, 15000.0f, 1.0f, 0.3f, 3000.0f),
                makeFloat (highFreq2, "High Frequency 2", 20.0f, 15000.0f, 1.0f, 0.3f, 6000.0f),
                makeFloat (shiftSemitones2, "Formant Shift 2", -2.0f, 2.0f, 0.01f, 1.0f, 0.0f),
                makeFloat (outputGain, "Output Gain", -24.0f, 12.0f, 0.1f, 1.0f, 0.0f),
                makeSwitch (bypass, "Bypass", false),
                makeSwitch (highRes, "Hi-Res", false),
                makeSwitch (band1On, "Band 1 On", true),
                makeSwitch (band2On, "Band 2 On", true));
    return layout;
}
