// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/editor/PluginEditor.h"
#include "gui/editor/ZoomCanvas.h"

#include <gtest/gtest.h>

#include <memory>

/** An editor over a fresh processor, with the ways in that the editor tests share: its content by
    stacking position, parameters in plain units, and a rendered picture of the whole window. */
class EditorFixture : public ::testing::Test
{
protected:
    // Stacking order inside the canvas, bottom to top.
    enum Content { display, shiftKnob1, band1Button, shiftKnob2, band2Button, gainKnob, gainLabel,
                   bypassButton, hiResButton, veil, contentCount };

    void openEditor() { editor = std::make_unique<NUVEL37AudioProcessorEditor> (processor); }
    void closeEditor() { editor.reset(); }

    ZoomCanvas& canvas() const
    {
        for (auto* child : editor->getChildren())
            if (auto* found = dynamic_cast<ZoomCanvas*> (child))
                return *found;
        throw std::runtime_error ("the editor has no canvas");
    }

    juce::Component& content (Content which) const { return *canvas().getChildComponent (which); }

    template <typename Type>
    Type& contentAs (Content which) const
    {
        auto* typed = dynamic_cast<Type*> (&content (which));
        if (typed == nullptr)
            throw std::runtime_error ("unexpected component type in the canvas");
        return *typed;
    }

    void setParam (const char* id, float plainValue)
    {
        auto* param = processor.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    juce::Image render() const
    {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    }

    static int channelDistance (juce::Colour a, juce::Colour b)
    {
        return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()),
                           std::abs ((int) a.getGreen() - (int) b.getGreen()),
                           std::abs ((int) a.getBlue() - (int) b.getBlue()) });
    }

    NUVEL37AudioProcessor processor;
    std::unique_ptr<NUVEL37AudioProcessorEditor> editor;
};
