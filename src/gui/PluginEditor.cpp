/*
 * Sets the editor's starting size of 680 by 440 and fills its whole area with one opaque colour.
 */
#include "gui/PluginEditor.h"

NUVEL37AudioProcessorEditor::NUVEL37AudioProcessorEditor (NUVEL37AudioProcessor& p)
    : AudioProcessorEditor (p), processorRef (p)
{
    setSize (680, 440);
}

NUVEL37AudioProcessorEditor::~NUVEL37AudioProcessorEditor() = default;

void NUVEL37AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0a0e24));
}
