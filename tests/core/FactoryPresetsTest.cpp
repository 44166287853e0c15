// SPDX-License-Identifier: GPL-3.0-or-later

// The factory preset table: names a user can type, values the parameters hold exactly, and state
// blocks that bring every preset back whole.

#include "core/PresetState.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

using namespace testing_support;

namespace
{
// Compares every parameter the preset sets by exact float equality. Each failure names both the
// preset and the parameter.
void expectHoldsPreset (NUVEL37AudioProcessor& p, const FactoryPreset& preset)
{
    for (const auto& [id, value] : settingsOf (preset))
        EXPECT_EQ (getParam (p, id), value) << preset.name << ": " << id;
}

// Spaces become hyphens and everything else is lower-cased; other characters stay, so "Giant
// Voice" gives "giant-voice". The cast to unsigned char keeps std::tolower defined for bytes above
// 127.
std::string slugFrom (std::string name)
{
    for (auto& c : name)
        c = c == ' ' ? '-' : static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
    return name;
}
} // namespace

TEST (FactoryPresets, AreBetweenEightAndTwelveWithUniqueNamesSlugsAndSettings)
{
    EXPECT_GE (kFactoryPresets.size(), 8u);
    EXPECT_LE (kFactoryPresets.size(), 12u);

    std::set<std::string> names, slugs;
    // Values are compared as vectors in settingsOf order, so two presets clash only when every
    // value matches.
    std::set<std::vector<float>> settings;
    for (const auto& preset : kFactoryPresets)
    {
        SCOPED_TRACE (preset.name);
        EXPECT_TRUE (names.insert (preset.name).second);
        EXPECT_TRUE (slugs.insert (preset.slug).second);
        EXPECT_EQ (preset.slug, slugFrom (preset.name)) << "files and URIs are named after the preset";
        EXPECT_FALSE (std::string (preset.description).empty());
        // A description must be a single line.
        EXPECT_EQ (std::string (preset.description).find ('\n'), std::string::npos);

        std::vector<float> values;
        for (const auto& setting : settingsOf (preset))
            values.push_back (setting.value);
        EXPECT_TRUE (settings.insert (values).second) << "two presets with the same settings";
    }
}

// A value off the parameter's grid or outside its range would load as something else in a host.
TEST (FactoryPresets, HoldExactlyTheirValuesOnceLoadedAndKeepBypassOff)
{
    for (const auto& preset : kFactoryPresets)
    {
        NUVEL37AudioProcessor p;
        // Bypass is switched on first, so the check below proves that applying a preset turns it
        // off.
        setParam (p, "bypass", 1.0f);
        applyFactoryPreset (p, preset);
        expectHoldsPreset (p, preset);
        EXPECT_EQ (getParam (p, "bypass"), 0.0f) << preset.name;
        EXPECT_TRUE (preset.band1On || preset.band2On) << preset.name << " would do nothing";
    }
}

TEST (FactoryPresets, StateBlockRestoresThePresetOverAnyEarlierSetting)
{
    for (size_t i = 0; i < kFactoryPresets.size(); ++i)
    {
        const auto& preset = kFactoryPresets[i];
        const auto block = factoryPresetState (preset);
        NUVEL37AudioProcessor p;
        // The next preset, wrapping to the first after the last, is applied beforehand. Since no
        // two presets share settings, the restore must change something.
        applyFactoryPreset (p, kFactoryPresets[(i + 1) % kFactoryPresets.size()]);
        p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        expectHoldsPreset (p, preset);

        // The text is read from after an 8-byte header and without the block's last byte.
        const auto document = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8,
                                                      static_cast<int> (block.getSize()) - 9);
        EXPECT_FALSE (document.contains ("uiScale")) << "a preset must not resize the user's editor";
    }
}

TEST (FactoryPresets, AreFoundByNameOrSlugInAnyCaseAndNothingElse)
{
    // The preset is found by index. The name assertion stops the test if the table order changes.
    const auto& giant = kFactoryPresets[5];
    ASSERT_STREQ (giant.name, "Giant Voice");
    for (const auto* name : { "Giant Voice", "giant voice", "GIANT-VOICE", "giant-voice" })
        EXPECT_EQ (findFactoryPreset (name), &giant) << name;
    // Rejected inputs include the empty name, a prefix, a doubled or trailing space, a path-like
    // name and an underscore instead of a hyphen.
    for (const auto* name : { "", "Giant", "Giant  Voice", "Giant Voice ", "../giant-voice", "giant_voice" })
        EXPECT_EQ (findFactoryPreset (name), nullptr) << "'" << name << "'";
}
