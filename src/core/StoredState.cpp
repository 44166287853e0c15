#include "core/StoredState.h"

#include <algorithm>

namespace
{
const juce::Identifier kIdProperty { "id" };
const juce::Identifier kValueProperty { "value" };
const juce::Identifier kParamType { "PARAM" };

bool hasChildFor (const juce::ValueTree& tree, const juce::String& paramId)
{
    return tree.getChildWithProperty (kIdProperty, paramId).isValid();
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
        if (hasChildFor (newState, paramId))
            continue;

        auto* parameter = apvts.getParameter (paramId);
        juce::ValueTree child (kParamType);
        child.setProperty (kIdProperty, paramId, nullptr);
        child.setProperty (kValueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
        newState.appendChild (child, nullptr);
    }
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

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType().toString()))
        return;

    auto newState = juce::ValueTree::fromXml (*xml);
    if (! newState.isValid())
        return;

    appendChildrenForMissingParameters (apvts, newState);
    apvts.replaceState (newState);
}
