// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    Holds the editor's content in fixed design units. The editor scales this one component, so the
    background it paints and every child inside grow and shrink together as one picture.
*/
class ZoomCanvas : public juce::Component
{
public:
    ZoomCanvas() = default;
    ~ZoomCanvas() override;

    /** Paints the background beneath the children; nothing is drawn while it is empty. */
    std::function<void (juce::Graphics&)> painter;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomCanvas)
};
