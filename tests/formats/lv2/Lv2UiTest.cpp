// SPDX-License-Identifier: GPL-3.0-or-later

// The editor as the plug-in's LV2 UI, embedded in a host window and driven as a user and a host
// would: each change reaches the other side, and nothing comes back as an echo.

#include "Lv2TestHost.h"

#include "gui/editor/PluginEditor.h"
#include "support/XErrors.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
struct PortWrite
{
    uint32_t port;
    float value;
    bool operator== (const PortWrite& other) const { return port == other.port && value == other.value; }
};

struct Touch
{
    uint32_t port;
    bool grabbed;
    bool operator== (const Touch& other) const { return port == other.port && grabbed == other.grabbed; }
};

/** The host's side of the UI: its window, and what the UI wrote and touched. */
class TestUiHost
{
public:
    explicit TestUiHost (TestPlugin& pluginIn) : plugin (pluginIn)
    {
        installHostLikeXErrorHandler();
        window.setSize (1100, 700);
        window.addToDesktop (0);
        window.setVisible (true);

        instanceAccess = { LV2_INSTANCE_ACCESS_URI, plugin.handle };
        parent = { LV2_UI__parent, window.getWindowHandle() };
        touchFeature = { LV2_UI__touch, &touch };
        features = { &instanceAccess, &parent, &touchFeature, nullptr };
    }

    ~TestUiHost()
    {
        if (ui != nullptr)
            descriptor->cleanup (ui);
    }

    LV2UI_Handle open (void* instanceHandle = nullptr)
    {
        if (instanceHandle != nullptr)
            instanceAccess.data = instanceHandle;
        LV2UI_Widget widget = nullptr;
        ui = descriptor->instantiate (descriptor, Lv2::kPluginUri, "", write, this, &widget, features.data());
        return ui;
    }

    void idle()
    {
        const auto* idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        idle->idle (ui);
    }

    void portEvent (const char* id, float value)
    {
        descriptor->port_event (ui, Lv2::portOfParameter (TestPlugin::indexOf (id)), sizeof (float), 0, &value);
    }

    NUVEL37AudioProcessorEditor& editor() { return *dynamic_cast<NUVEL37AudioProcessorEditor*> (plugin.processor().getActiveEditor()); }

    /** The editor's control for a parameter, found as a host finds it under the mouse. */
    template <typename Control>
    Control& control (const char* id)
    {
        const int wanted = static_cast<int> (TestPlugin::indexOf (id));
        for (auto* child : editor().getChildren())
            for (auto* component : withDescendants (*child))
                if (auto* typed = dynamic_cast<Control*> (component); typed != nullptr && editor().getControlParameterIndex (*typed) == wanted)
                    return *typed;
        ADD_FAILURE() << "no control for " << id;
        throw std::runtime_error ("no control");
    }

    std::vector<PortWrite> writes;
    std::vector<Touch> touches;

private:
    static std::vector<juce::Component*> withDescendants (juce::Component& component)
    {
        std::vector<juce::Component*> all { &component };
        for (auto* child : component.getChildren())
            for (auto* descendant : withDescendants (*child))
                all.push_back (descendant);
        return all;
    }

    static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        ASSERT_EQ (size, sizeof (float));
        ASSERT_EQ (protocol, 0u);
        static_cast<TestUiHost*> (controller)->writes.push_back ({ port, *static_cast<const float*> (buffer) });
    }

    TestPlugin& plugin;
    const LV2UI_Descriptor* descriptor = lv2ui_descriptor (0);
    LV2UI_Handle ui = nullptr;
    juce::Component window;
    LV2UI_Touch touch { this, [] (LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
                           static_cast<TestUiHost*> (h)->touches.push_back ({ port, grabbed });
                       } };
    LV2_Feature instanceAccess {}, parent {}, touchFeature {};
    std::array<const LV2_Feature*, 4> features {};
};

uint32_t portOf (const char* id) { return Lv2::portOfParameter (TestPlugin::indexOf (id)); }

/** A running plug-in with its UI open and settled: what the UI writes from now on is the test's. */
class Lv2UiOpen : public testing::Test
{
protected:
    void SetUp() override
    {
        plugin.run();
        ASSERT_NE (host.open(), nullptr);
        host.idle();
        host.writes.clear();
    }

    TestPlugin plugin;
    TestUiHost host { plugin };
};
} // namespace

TEST_F (Lv2UiOpen, EditorChangesReachTheHostsPorts)
{
    // A knob turned, a switch clicked, and a band edge dragged (the display sets its parameter
    // inside a gesture).
    host.control<juce::Slider> (ParamIds::shiftSemitones).setValue (1.25, juce::sendNotificationSync);
    host.control<juce::Button> (ParamIds::band2On).triggerClick();
    auto& edge = *plugin.processor().apvts.getParameter (ParamIds::lowFreq2);
    edge.beginChangeGesture();
    edge.setValueNotifyingHost (edge.convertTo0to1 (2500.0f));
    edge.endChangeGesture();
    host.idle();

    const std::vector<PortWrite> expected { { portOf (ParamIds::shiftSemitones), 1.25f },
                                            { portOf (ParamIds::lowFreq2), 2500.0f },
                                            { portOf (ParamIds::band2On), 0.0f } };
    EXPECT_EQ (host.writes, expected);

    // A switch's click and an edge's drag are gestures that the host's automation can follow.
    // (A button's click arrives through the message loop, after the edge's gesture.)
    const std::vector<Touch> gestures { { portOf (ParamIds::lowFreq2), true }, { portOf (ParamIds::lowFreq2), false },
                                        { portOf (ParamIds::band2On), true }, { portOf (ParamIds::band2On), false } };
    EXPECT_EQ (host.touches, gestures);
}

TEST_F (Lv2UiOpen, HostChangesMoveTheEditorWithoutAnEcho)
{
    // Told through the UI's port event...
    host.portEvent (ParamIds::shiftSemitones2, -1.5f);
    host.idle();
    EXPECT_EQ (host.control<juce::Slider> (ParamIds::shiftSemitones2).getValue(), -1.5);

    // ...or only through the port the plug-in reads while it runs.
    plugin.port (ParamIds::outputGain) = -6.0f;
    plugin.port (ParamIds::highRes) = 1.0f;
    plugin.run();
    host.idle();
    EXPECT_EQ (host.control<juce::Slider> (ParamIds::outputGain).getValue(), -6.0);
    EXPECT_TRUE (host.control<juce::Button> (ParamIds::highRes).getToggleState());

    EXPECT_TRUE (host.writes.empty()) << host.writes.size() << " values written back to the host";
}

TEST_F (Lv2UiOpen, ARestoredStateReachesTheHostsPorts)
{
    TestPlugin source;
    source.port (ParamIds::highFreq) = 5000.0f;
    source.run();
    const auto saved = source.saveState();

    ASSERT_EQ (plugin.restoreState (saved), LV2_STATE_SUCCESS);
    host.idle();
    EXPECT_EQ (host.writes, (std::vector<PortWrite> { { portOf (ParamIds::highFreq), 5000.0f } }));
}

TEST (Lv2Ui, AnInstanceOfAnotherLibraryGetsANoticeAndIsLeftAlone)
{
    TestPlugin plugin;
    TestUiHost host (plugin);

    // Another copy of the bundle is another library: its instance is no Lv2PluginInstance here,
    // and reading it as one would read foreign memory.
    const std::array<unsigned char, 4096> foreign {};
    ASSERT_NE (host.open (const_cast<unsigned char*> (foreign.data())), nullptr);
    host.idle();
    host.portEvent (ParamIds::shiftSemitones, 1.0f);
    host.idle();

    EXPECT_EQ (plugin.processor().getActiveEditor(), nullptr);
    EXPECT_TRUE (std::all_of (foreign.begin(), foreign.end(), [] (unsigned char b) { return b == 0; }));
    EXPECT_TRUE (host.writes.empty());
}
