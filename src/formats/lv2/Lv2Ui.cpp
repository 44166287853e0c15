// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/lv2/Lv2Ui.h"

#include "gui/theme/Theme.h"

#include <cmath>
#include <stdexcept>

namespace juce
{
// JUCE's own step of its Linux event loop (juce_events): one message or window event, if any.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Enough for every timer and window event that piles up between two idle calls; a bound keeps a
// flood of events from holding the host's UI thread.
constexpr int kMaxEventsPerIdle = 512;
} // namespace

Lv2Ui::Lv2Ui (Lv2PluginInstance& pluginIn, const HostFeatures& hostIn)
    : plugin (pluginIn), host (hostIn)
{
    becomeMessageThread();

    // One editor per instance: the processor keeps track of it and is told when it goes.
    auto& processor = plugin.getProcessor();
    if (processor.getActiveEditor() != nullptr)
        throw std::runtime_error ("the plug-in's editor is already open");
    editor.reset (processor.createEditorIfNeeded());
    if (editor == nullptr)
        throw std::runtime_error ("the plug-in made no editor");
    editor->setOpaque (true);
    editor->addToDesktop (0, host.parentWindow);
    editor->setVisible (true);
    editor->addComponentListener (this);

    // A state restored from an earlier layout, or a port never read, leaves the host showing other
    // values than the plug-in holds: the host's ports follow the plug-in from the first idle call.
    for (size_t i = 0; i < Lv2::kNumParameterPorts; ++i)
    {
        plugin.parameter (i).addListener (this);
        unsent[i].store (! plugin.portAgreesWithParameter (i));
    }

    reportSize (host, *editor);
}

Lv2Ui::~Lv2Ui()
{
    becomeMessageThread();

    for (size_t i = 0; i < Lv2::kNumParameterPorts; ++i)
        plugin.parameter (i).removeListener (this);

    editor->removeComponentListener (this);
    editor.reset();
}

void Lv2UiWindow::becomeMessageThread()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void Lv2UiWindow::dispatchPendingEvents()
{
    for (int i = 0; i < kMaxEventsPerIdle && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        ;
}

LV2UI_Widget Lv2Ui::widget() const
{
    return reinterpret_cast<LV2UI_Widget> (editor->getWindowHandle());
}

void Lv2Ui::portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    const auto index = Lv2::parameterOfPort (port);
    if (! index || format != 0 || bufferSize != sizeof (float) || buffer == nullptr)
        return;

    // Hosts report every port when the UI opens: a value the plug-in has already read from the
    // port is no change, and the parameter may since have moved on (a restored state).
    const float value = *static_cast<const float*> (buffer);
    if (! std::isfinite (value) || plugin.portLastHeld (*index, value))
        return;

    auto& parameter = plugin.parameter (*index);
    const float normalised = parameter.convertTo0to1 (value);
    if (normalised != parameter.getValue())
        parameter.setValueNotifyingHost (normalised);

    // The host already holds this value.
    forgetUnsent (1u << *index);
}

int Lv2Ui::idle()
{
    becomeMessageThread();

    forgetUnsent (plugin.publishHostChanges());
    dispatchPendingEvents();
    writeUnsentValues();
    return 0;
}

void Lv2Ui::parameterValueChanged (int parameterIndex, float)
{
    // Any thread may change a parameter (a state restore, the editor, the ports' hand-over): only
    // mark it here; idle() writes it to the host from the UI thread.
    if (parameterIndex >= 0 && static_cast<size_t> (parameterIndex) < unsent.size())
        unsent[static_cast<size_t> (parameterIndex)].store (true);
}

void Lv2Ui::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (host.touch == nullptr || parameterIndex < 0 || static_cast<size_t> (parameterIndex) >= unsent.size()
        || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    host.touch->touch (host.touch->handle, Lv2::portOfParameter (static_cast<size_t> (parameterIndex)), gestureIsStarting);
}

void Lv2Ui::forgetUnsent (uint32_t parameterBits) noexcept
{
    for (size_t i = 0; i < unsent.size(); ++i)
        if ((parameterBits & (1u << i)) != 0)
            unsent[i].store (false);
}

void Lv2Ui::writeUnsentValues()
{
    for (size_t i = 0; i < unsent.size(); ++i)
    {
        if (! unsent[i].exchange (false))
            continue;

        const auto& parameter = plugin.parameter (i);
        const float value = parameter.convertFrom0to1 (parameter.getValue());
        host.write (host.controller, Lv2::portOfParameter (i), sizeof (float), 0, &value);
    }
}

void Lv2Ui::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        reportSize (host, *editor);
}

void Lv2UiWindow::reportSize (const HostFeatures& host, const juce::Component& window)
{
    if (host.resize != nullptr && host.resize->ui_resize != nullptr)
        host.resize->ui_resize (host.resize->handle, window.getWidth(), window.getHeight());
}

//==============================================================================
namespace
{
class DuplicateInstallText : public juce::Component
{
public:
    DuplicateInstallText() { setSize (560, 120); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (Theme::panel);
        g.setColour (Theme::ink);
        g.setFont (Theme::sans (15.0f, false));
        g.drawFittedText ("Two copies of NUVEL37 are installed, and the host took this window from the other copy. "
                          "Remove one copy (a user copy in ~/.lv2 or the package's in /usr/lib/lv2) and load the "
                          "plug-in again. The host's own controls work meanwhile.",
                          getLocalBounds().reduced (16), juce::Justification::centredLeft, 4);
    }
};
} // namespace

Lv2DuplicateInstallNotice::Lv2DuplicateInstallNotice (const HostFeatures& host)
{
    becomeMessageThread();
    notice = std::make_unique<DuplicateInstallText>();
    notice->addToDesktop (0, host.parentWindow);
    notice->setVisible (true);
    reportSize (host, *notice);
}

Lv2DuplicateInstallNotice::~Lv2DuplicateInstallNotice()
{
    becomeMessageThread();
    notice.reset();
}

LV2UI_Widget Lv2DuplicateInstallNotice::widget() const
{
    return reinterpret_cast<LV2UI_Widget> (notice->getWindowHandle());
}

int Lv2DuplicateInstallNotice::idle()
{
    becomeMessageThread();
    dispatchPendingEvents();
    return 0;
}
