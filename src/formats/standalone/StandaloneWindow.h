// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

// JUCE's header expects the modules above to be included already.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

/**
    The standalone program's window: the plug-in's editor under a title bar with an Options menu.

    JUCE's StandalonePluginHolder opens the audio device, keeps the audio setup and the plug-in's
    state in the settings file and feeds the processor, exactly as in JUCE's own standalone. The
    window around it is ours because JUCE's fixes two things in private code: its audio settings
    always list MIDI inputs, which this plug-in does not take, and it stays silent when no audio
    device could be opened. This one shows a line above the editor whenever the program cannot be
    heard as expected (no device, or the input muted), and says where to change it.
*/
class StandaloneWindow final : public juce::DocumentWindow,
                               private juce::ChangeListener,
                               private juce::Value::Listener
{
public:
    /** settings must outlive the window; the audio setup and the plug-in's state are kept there. */
    StandaloneWindow (const juce::String& title, juce::PropertySet& settings);
    ~StandaloneWindow() override;

    /** Stores the plug-in's state in the settings, as on closing the window. */
    void savePluginState();

    void closeButtonPressed() override;
    void resized() override;

private:
    class Content;

    /** What the line above the editor says, empty when all is well. */
    static juce::String statusText (bool deviceOpen, bool inputMuted, bool inputCanFeedBack);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueChanged (juce::Value&) override;

    void showOptionsMenu();
    void showAudioSettings();
    void resetToDefaultState();
    void rebuildContent();
    void updateStatus();

    juce::StandalonePluginHolder holder;
    juce::Value inputMuted;
    juce::TextButton optionsButton { "Options" };
    juce::String lastReportedStatus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
