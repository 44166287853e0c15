/*
 * Declares the editor component, which keeps a reference to its processor, so the processor must
 * outlive it, and which cannot be copied.
 */
#pragma once

#include "core/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The plug-in's editor window. */
class NUVEL37AudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit NUVEL37AudioProcessorEditor (NUVEL37AudioProcessor& processor);
    ~NUVEL37AudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    NUVEL37AudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NUVEL37AudioProcessorEditor)
};
