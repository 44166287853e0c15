#include "core/Parameters.h"

namespace
{
/** The leading number of typed text. JUCE's reader also takes "nan", "inf" and "-inf" (and numbers
    too large for a float) as numbers; those read as 0, like text that starts with no number at all,
    and are then limited to the range. Stored states follow the same rule. */
float readTypedValue (const juce::String& text)
{
    return finiteOrZero (text.getFloatValue());
}

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name,
                                                      float min, float max, float step,
                                                      float skew, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, kParameterVersion },
                                                        name,
                                                        juce::NormalisableRange<float> { min, max, step, skew },
                                                        defaultValue,
                                                        juce::AudioParameterFloatAttributes().withValueFromStringFunction (readTypedValue));
}

std::unique_ptr<juce::AudioParameterBool> makeSwitch (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, kParameterVersion },
                                                       name,
                                                       defaultValue);
}
} // namespace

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
