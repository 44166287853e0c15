// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The plug-in's editor as its LV2 UI: an X11 UI that embeds the editor in the host's window and
// reaches the processor through the host's instance-access feature.
//
// Changes made in the editor reach the host's ports through the write function; changes the host
// makes to a port move the editor's controls. JUCE's messages and the window's events run when
// the host calls the idle interface, on the host's UI thread.

#include "formats/lv2/Lv2Plugin.h"

#include <lv2/ui/ui.h>

#include <array>
#include <atomic>
#include <memory>

/** What the UI's host needs of it: a window, port events and idle calls, all on its UI thread. */
class Lv2UiWindow
{
public:
    struct HostFeatures
    {
        LV2UI_Write_Function write = nullptr;
        LV2UI_Controller controller = nullptr;
        void* parentWindow = nullptr;
        const LV2UI_Resize* resize = nullptr;
        const LV2UI_Touch* touch = nullptr;
    };

    virtual ~Lv2UiWindow() = default;

    virtual LV2UI_Widget widget() const = 0;

    /** The host tells of a port's value. */
    virtual void portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer) = 0;

    /** The host's idle call. */
    virtual int idle() = 0;

protected:
    /** The host's UI thread is JUCE's message thread while a UI lives; the plug-in may have been
        created on another thread. */
    static void becomeMessageThread();

    /** Runs JUCE's pending messages and window events. */
    static void dispatchPendingEvents();

    /** Asks the host to fit its window to the component, where it offers to. */
    static void reportSize (const HostFeatures& host, const juce::Component& window);
};

class Lv2Ui : public Lv2UiWindow,
              private juce::AudioProcessorParameter::Listener,
              private juce::ComponentListener
{
public:
    Lv2Ui (Lv2PluginInstance& plugin, const HostFeatures& host);
    ~Lv2Ui() override;

    LV2UI_Widget widget() const override;
    void portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer) override;

    /** Publishes values the ports brought, runs JUCE's pending messages and window events, and
        writes the editor's changes to the ports. */
    int idle() override;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    void forgetUnsent (uint32_t parameterBits) noexcept;
    void writeUnsentValues();

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    Lv2PluginInstance& plugin;
    const HostFeatures host;
    std::array<std::atomic<bool>, Lv2::kNumParameterPorts> unsent {};
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** What a host gets when it pairs this library's UI with a plug-in instance of another library:
    with two installed copies of the bundle, a host may take the plug-in from one and the UI from
    the other. The other library's instance is never touched; the window says what happened. */
class Lv2DuplicateInstallNotice : public Lv2UiWindow
{
public:
    explicit Lv2DuplicateInstallNotice (const HostFeatures& host);
    ~Lv2DuplicateInstallNotice() override;

    LV2UI_Widget widget() const override;
    void portEvent (uint32_t, uint32_t, uint32_t, const void*) override {}
    int idle() override;

private:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<juce::Component> notice;
};
