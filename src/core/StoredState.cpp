// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/StoredState.h"

#include "core/Parameters.h"
#include "core/XmlDocumentReader.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace
{
const juce::Identifier kIdProperty { "id" };
const juce::Identifier kValueProperty { "value" };
const juce::Identifier kParamType { "PARAM" };

constexpr juce::uint32 kStateMagic = 0x21324356; // "VC2!", as AudioProcessor::copyXmlToBinary writes it

/** The XML text of a state block exactly as AudioProcessor::getXmlFromBinary would read it: the
    length field is trusted only up to the end of the block, and the text stops at a zero byte.
    Empty when the block has no document. */
std::string_view documentText (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != kStateMagic)
        return {};

    const auto declared = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (declared <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto available = static_cast<size_t> (std::min (sizeInBytes - 8, declared));
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));
    return { text, zero != nullptr ? static_cast<size_t> (zero - text) : available };
}

//==============================================================================
/** Only PARAM children stand for parameters; an element of another type keeps whatever it carries. */
bool drivesParameter (juce::AudioProcessorValueTreeState& apvts, const juce::ValueTree& child)
{
    return child.hasType (kParamType) && apvts.getParameter (child.getProperty (kIdProperty).toString()) != nullptr;
}

bool hasParamChildFor (const juce::ValueTree& tree, const juce::String& paramId)
{
    for (const auto& child : tree)
        if (child.hasType (kParamType) && child.getProperty (kIdProperty).toString() == paramId)
            return true;
    return false;
}

juce::StringArray parameterIdsInIdentifierOrder (juce::AudioProcessorValueTreeState& apvts)
{
    juce::StringArray ids;
    for (auto* parameter : apvts.processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->paramID);

    // Plain character-code order, as the tree orders its children when it is first built.
    std::sort (ids.begin(), ids.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
    return ids;
}

/** The tree would otherwise reset a parameter without a child to its default: give it a child
    that carries the value it has now. */
void appendChildrenForMissingParameters (juce::AudioProcessorValueTreeState& apvts, juce::ValueTree& newState)
{
    for (const auto& paramId : parameterIdsInIdentifierOrder (apvts))
    {
        if (hasParamChildFor (newState, paramId))
            continue;

        auto* parameter = apvts.getParameter (paramId);
        juce::ValueTree child (kParamType);
        child.setProperty (kIdProperty, paramId, nullptr);
        child.setProperty (kValueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
        newState.appendChild (child, nullptr);
    }
}

/** The number a PARAM child's value stands for, read once here under the rule that typed text
    follows: JUCE would take "nan" or "inf" as numbers that are not finite and hand them to the
    parameter as they are, and an overlong exponent makes its reader overflow. */
void readValuesAsNumbers (juce::AudioProcessorValueTreeState& apvts, juce::ValueTree& newState)
{
    for (auto child : newState)
    {
        if (! drivesParameter (apvts, child) || ! child.hasProperty (kValueProperty))
            continue;

        const auto& value = child.getProperty (kValueProperty);
        const float number = value.isString() ? readFiniteNumber (value.toString()) : finiteOrZero (static_cast<float> (value));
        child.setProperty (kValueProperty, number, nullptr);
    }
}

/** A child that is not a PARAM but carries a parameter's "id", and that id. */
struct HiddenId
{
    juce::ValueTree child;
    juce::var id;
};

/** The parameter tree connects every child whose "id" names a parameter, whatever its type, and
    would then write that parameter's value into it. While the tree is connected, such children
    carry an empty id instead; a property changed in place keeps its position among the others. */
std::vector<HiddenId> hideIdsOfOtherElements (juce::AudioProcessorValueTreeState& apvts, juce::ValueTree& newState)
{
    std::vector<HiddenId> hidden;
    for (auto child : newState)
    {
        const auto id = child.getProperty (kIdProperty);
        if (! child.hasType (kParamType) && apvts.getParameter (id.toString()) != nullptr)
        {
            hidden.push_back ({ child, id });
            child.setProperty (kIdProperty, juce::String(), nullptr);
        }
    }
    return hidden;
}

/** Only PARAM children are listened to once the tree is connected, so the ids can return. */
void restoreIds (std::vector<HiddenId>& hidden)
{
    for (auto& entry : hidden)
        entry.child.setProperty (kIdProperty, entry.id, nullptr);
}
} // namespace

void saveParameterState (juce::AudioProcessorValueTreeState& apvts, juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

void restoreParameterState (juce::AudioProcessorValueTreeState& apvts, const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return;

    // Outside bytes go to expat only: JUCE's own reader recurses per level, runs past malformed
    // UTF-8 and loops on some processing instructions.
    auto newState = readXmlAsValueTree (documentText (data, sizeInBytes));
    if (! newState.isValid() || ! newState.getType().toString().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    readValuesAsNumbers (apvts, newState);
    appendChildrenForMissingParameters (apvts, newState);
    auto hidden = hideIdsOfOtherElements (apvts, newState);
    apvts.replaceState (newState);
    restoreIds (hidden);
}
