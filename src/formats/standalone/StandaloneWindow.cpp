// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/standalone/StandaloneWindow.h"

#include <iostream>

namespace
{
// Builds the standalone window around JUCE's StandalonePluginHolder, which owns the processor, the
// device manager and the settings. The window owns a Content component holding the editor and a
// status strip. Change broadcasts from the device manager and changes to the shared mute Value
// both lead to updateStatus. updateStatus puts statusText's result into the strip and echoes new
// text to standard error. The Options menu opens an AudioSettingsPanel dialog, the holder's save
// and load prompts, or a reset that tears down the content and the processor and builds them again
// in that order.
constexpr int kStatusHeight = 30;

juce::Colour windowBackground()
{
    return juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
}

// Takes the channel count from the default layout of the first bus in the given direction, or 0
// when the processor has no such bus. It caps the channels the selector offers.
int mainBusChannels (juce::AudioProcessor& processor, bool isInput)
{
    if (auto* bus = processor.getBus (isInput, 0))
        return juce::jmax (0, bus->getDefaultLayout().size());
    return 0;
}

/** The device selector without MIDI: the plug-in neither takes nor sends MIDI. Below it, when the
    input can reach the output through the room, the switch that mutes the input. */
class AudioSettingsPanel final : public juce::Component
{
public:
    // Channels are offered as stereo pairs, and the advanced device options are shown directly
    // rather than behind a button.
    AudioSettingsPanel (juce::AudioDeviceManager& devices, juce::AudioProcessor& processor,
                        juce::Value& inputMuted, bool inputCanFeedBack)
        : selector (devices,
                    0, mainBusChannels (processor, true),
                    0, mainBusChannels (processor, false),
                    false, false,   // no MIDI input list, no MIDI output box
                    true, false),
          showMuteSwitch (inputCanFeedBack)
    {
        setOpaque (true);
        addAndMakeVisible (selector);

        if (showMuteSwitch)
        {
            // The toggle shares the holder's mute Value through inputMuted. Flipping it updates
            // the holder and reaches the window's valueChanged without any callback here.
            muteSwitch.getToggleStateValue().referTo (inputMuted);
            addAndMakeVisible (muteSwitch);
            muteLabel.attachToComponent (&muteSwitch, true);
        }

        // The provisional size gives the selector a width to lay out in. fitToSelector then keeps
        // that width and takes the height from the selector plus the mute row.
        setSize (500, 400);
        fitToSelector();
    }

    void paint (juce::Graphics& g) override { g.fillAll (windowBackground()); }

    void resized() override
    {
        // Marks the layout as running, so the selector's setBounds below, which reports back
        // through childBoundsChanged, cannot start a resize from inside this one.
        const juce::ScopedValueSetter<bool> laidOut (layingOut, true);
        auto area = getLocalBounds();

        if (showMuteSwitch)
        {
            const auto row = area.removeFromTop (muteRowHeight());
            // The switch starts 35% across the row, leaving room for the label attached on its
            // left, and sits half an item down. For example, an item height of 24 gives a 36-tall
            // row with the switch 24 tall at y = 12.
            muteSwitch.setBounds (row.getX() + row.proportionOfWidth (0.35f), row.getY() + selector.getItemHeight() / 2,
                                  row.proportionOfWidth (0.6f), selector.getItemHeight());
        }

        selector.setBounds (area);
    }

    // The selector changes its own height when another device type or device is chosen.
    void childBoundsChanged (juce::Component* child) override
    {
        if (! layingOut && child == &selector)
            fitToSelector();
    }

private:
    int muteRowHeight() const { return showMuteSwitch ? selector.getItemHeight() * 3 / 2 : 0; }

    void fitToSelector() { setSize (getWidth(), selector.getHeight() + muteRowHeight()); }

    juce::AudioDeviceSelectorComponent selector;
    juce::ToggleButton muteSwitch { "Mute audio input" };
    juce::Label muteLabel { {}, "Feedback loop:" };
    const bool showMuteSwitch;
    bool layingOut = false;
};
} // namespace

//==============================================================================
/** The editor with the status line above it; follows the editor's size, and the window follows. */
class StandaloneWindow::Content final : public juce::Component,
                                        private juce::ComponentListener
{
public:
    Content (juce::AudioProcessor& processor, std::function<void()> openSettings)
        : editor (processor.createEditorIfNeeded())
    {
        statusLine.setColour (juce::Label::textColourId, juce::Colours::black);
        settingsButton.onClick = std::move (openSettings);
        // The status line and its button start hidden; setStatus shows both once there is text.
        addChildComponent (statusLine);
        addChildComponent (settingsButton);

        editor->addComponentListener (this);
        addAndMakeVisible (*editor);
        fitToEditor();
    }

    ~Content() override
    {
        editor->removeComponentListener (this);
        // Pairs with createEditorIfNeeded so the processor forgets this editor; the unique_ptr
        // member deletes the editor only after this body has run.
        editor->processor.editorBeingDeleted (editor.get());
    }

    void setStatus (const juce::String& text)
    {
        statusLine.setText (text, juce::dontSendNotification);
        const auto show = text.isNotEmpty();

        // Only a change of visibility alters the height, so a new text of the same kind skips the
        // resize.
        if (show != statusLine.isVisible())
        {
            statusLine.setVisible (show);
            settingsButton.setVisible (show);
            fitToEditor();
        }
    }

    void paint (juce::Graphics& g) override
    {
        if (! statusLine.isVisible())
            return;

        // Paints a 30-pixel strip whose bottom row is a darker border line; the 29 rows above it
        // take the lighter fill.
        auto strip = getLocalBounds().removeFromTop (kStatusHeight);
        g.setColour (juce::Colours::darkgoldenrod);
        g.fillRect (strip.removeFromBottom (1));
        g.setColour (juce::Colours::lightgoldenrodyellow);
        g.fillRect (strip);
    }

    void resized() override
    {
        auto area = getLocalBounds();

        if (statusLine.isVisible())
        {
            auto strip = area.removeFromTop (kStatusHeight).reduced (5);
            settingsButton.setBounds (strip.removeFromRight (80));
            statusLine.setBounds (strip);
        }

        // Only the editor's position is set here. Its size stays its own, and fitToEditor follows
        // that size.
        editor->setTopLeftPosition (area.getTopLeft());
    }

private:
    int statusHeight() const { return statusLine.isVisible() ? kStatusHeight : 0; }

    void fitToEditor()
    {
        setSize (editor->getWidth(), editor->getHeight() + statusHeight());
        // Called explicitly because setSize triggers resized only when the size actually changes,
        // and the editor must still be placed below the strip.
        resized();
    }

    // The editor resizes itself with its corner handle.
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            fitToEditor();
    }

    juce::Label statusLine;
    juce::TextButton settingsButton { "Settings..." };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

//==============================================================================
StandaloneWindow::StandaloneWindow (const juce::String& title, juce::PropertySet& settings)
    : DocumentWindow (title, windowBackground(), DocumentWindow::minimiseButton | DocumentWindow::closeButton),
      holder (&settings, false)
{
    // False keeps minimise and close on the right, leaving the left of the title bar to the
    // Options button placed in resized.
    setTitleBarButtonsRequired (DocumentWindow::minimiseButton | DocumentWindow::closeButton, false);
    // Component:: is named explicitly so the button becomes a child of the window itself, over the
    // title bar, not of the content.
    Component::addAndMakeVisible (optionsButton);
    optionsButton.setTriggeredOnMouseDown (true);
    optionsButton.onClick = [this] { showOptionsMenu(); };

    // inputMuted refers to the holder's Value, so changes made in the settings panel reach
    // valueChanged and then the status line.
    inputMuted.referTo (holder.getMuteInputValue());
    inputMuted.addListener (this);
    holder.deviceManager.addChangeListener (this);

    // Content must exist first: its size gives the window the width and height used below.
    rebuildContent();

    // Where the window was last time, kept on screen; centred the first time.
    constexpr int unset = -100000;
    const auto x = settings.getIntValue ("windowX", unset);
    const auto y = settings.getIntValue ("windowY", unset);
    if (x != unset && y != unset)
        setBoundsConstrained ({ x, y, getWidth(), getHeight() });
    else
        centreWithSize (getWidth(), getHeight());
}

StandaloneWindow::~StandaloneWindow()
{
    if (auto* settings = holder.settings.get())
    {
        settings->setValue ("windowX", getX());
        settings->setValue ("windowY", getY());
    }

    holder.deviceManager.removeChangeListener (this);
    // Audio stops before the content and its editor are cleared; the holder, a member, destroys
    // the processor only after this body.
    holder.stopPlaying();
    clearContentComponent();
}

// A missing device takes precedence: with no device open and the input muted, only the first
// message shows. A muted input is reported only where the processor could feed back; otherwise the
// text is empty.
juce::String StandaloneWindow::statusText (bool deviceOpen, bool muted, bool inputCanFeedBack)
{
    if (! deviceOpen)
        return "No audio device is open: choose one under Options > Audio Settings.";
    if (muted && inputCanFeedBack)
        return "The input is muted to avoid a feedback loop: unmute it under Options > Audio Settings.";
    return {};
}

void StandaloneWindow::savePluginState()
{
    holder.savePluginState();
}

void StandaloneWindow::closeButtonPressed()
{
    savePluginState();
    juce::JUCEApplicationBase::quit();
}

void StandaloneWindow::resized()
{
    DocumentWindow::resized();
    // The button is inset 8 from the left and 6 from the top and is 8 shorter than the title bar.
    // For example, a 26-pixel title bar gives an 18-pixel button.
    optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);
}

void StandaloneWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateStatus();
}

void StandaloneWindow::valueChanged (juce::Value&)
{
    updateStatus();
}

void StandaloneWindow::showOptionsMenu()
{
    // The ids start at 1 because showMenuAsync reports 0 when the menu is dismissed, and 0 falls
    // to default.
    enum Item { audioSettings = 1, saveState, loadState, reset };

    juce::PopupMenu menu;
    menu.addItem (audioSettings, "Audio Settings...");
    menu.addSeparator();
    menu.addItem (saveState, "Save current state...");
    menu.addItem (loadState, "Load a saved state...");
    menu.addSeparator();
    menu.addItem (reset, "Reset to default state");

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (optionsButton),
                        [safeThis = juce::Component::SafePointer<StandaloneWindow> (this)] (int chosen)
                        {
                            // The menu's callback can run after the window has been deleted; the
                            // SafePointer then reads null.
                            if (safeThis == nullptr)
                                return;

                            switch (chosen)
                            {
                                case audioSettings: safeThis->showAudioSettings(); break;
                                case saveState:     safeThis->holder.askUserToSaveState(); break;
                                case loadState:     safeThis->holder.askUserToLoadState(); break;
                                case reset:         safeThis->resetToDefaultState(); break;
                                default:            break;
                            }
                        });
}

void StandaloneWindow::showAudioSettings()
{
    juce::DialogWindow::LaunchOptions options;
    // The dialog owns the panel, and launchAsync returns at once without waiting for the dialog to
    // close.
    options.content.setOwned (new AudioSettingsPanel (holder.deviceManager, *holder.processor, inputMuted,
                                                      holder.getProcessorHasPotentialFeedbackLoop()));
    options.dialogTitle = "Audio Settings";
    options.dialogBackgroundColour = windowBackground();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

// As in JUCE's standalone: a fresh processor, and no stored state to bring the old one back.
void StandaloneWindow::resetToDefaultState()
{
    // Audio stops before the editor and processor are deleted, and the new processor exists before
    // rebuildContent asks it for an editor.
    holder.stopPlaying();
    clearContentComponent();
    holder.deletePlugin();

    if (auto* settings = holder.settings.get())
        settings->removeValue ("filterState");

    holder.createPlugin();
    rebuildContent();
    holder.startPlaying();
}

void StandaloneWindow::rebuildContent()
{
    // true resizes the window to the new content. Replacing owned content deletes the previous
    // Content, whose destructor releases its editor.
    setContentOwned (new Content (*holder.processor, [this] { showAudioSettings(); }), true);
    updateStatus();
}

void StandaloneWindow::updateStatus()
{
    const auto text = statusText (holder.deviceManager.getCurrentAudioDevice() != nullptr,
                                  (bool) inputMuted.getValue(),
                                  holder.getProcessorHasPotentialFeedbackLoop());

    // The cast gives null while no Content is set, as between clearContentComponent and
    // rebuildContent; then only the terminal report below runs.
    if (auto* content = dynamic_cast<Content*> (getContentComponent()))
        content->setStatus (text);

    // Someone who started the program from a terminal reads it there too.
    if (text != lastReportedStatus && text.isNotEmpty())
        std::cerr << "nuvel37: " << text << std::endl;
    lastReportedStatus = text;
}
