// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A translucent dark layer laid over the content while the plug-in is bypassed. It never takes the
    mouse, so every control beneath it keeps working.
*/
class BypassVeil : public juce::Component
{
public:
    BypassVeil();
    ~BypassVeil() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassVeil)
};
