// SPDX-License-Identifier: GPL-3.0-or-later

// Two installed copies of the LV2 bundle (a user's ~/.lv2 beside a system folder), the way a host
// meets them: the plug-in loaded, its editor opened, everything unloaded, and loaded again, in one
// process. lilv lists the plug-in once, from the first copy, but may take the UI's library from
// the other one, which then runs beside the plug-in's library and is unloaded when the editor
// closes: nothing of it may keep running.

#include "HostedPlugin.h"

#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace
{
const juce::String kPluginUri = NUVEL37_LV2_URI;

/** The editor is 680 × 440 at least; the notice of a duplicate install is far smaller. */
bool showsTheNotice (const juce::AudioProcessorEditor& editor) { return editor.getWidth() < 680 || editor.getHeight() < 440; }

struct Round
{
    bool editorOpened = false;
    bool uiFromTheOtherCopy = false;
};

/** One host session: scan both folders, load, process, open and close the editor, unload. */
Round loadAndUnload (const juce::File& first, const juce::File& second)
{
    Round round;
    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (juce::FileSearchPath (first.getFullPathName() + ";" + second.getFullPathName()), false);

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, kPluginUri);
    EXPECT_EQ (found.size(), 1);
    if (found.isEmpty())
        return round;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    EXPECT_NE (instance, nullptr) << error;
    if (instance == nullptr)
        return round;

    prepareOffline (*instance, 48000.0, 512);
    processSilence (*instance, 8, 512);

    // A UI from the other copy's library opens as a notice of the duplicate install; only the
    // plug-in's own library shows the editor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    round.editorOpened = editor != nullptr;
    round.uiFromTheOtherCopy = editor != nullptr && showsTheNotice (*editor);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    processSilence (*instance, 8, 512);

    editor.reset();
    instance.reset();
    return round;
}
} // namespace

TEST (TwoInstalledCopies, LoadingUnloadingAndLoadingAgainWithTheEditorOpenIsSafe)
{
    installHostLikeXErrorHandler();

    // NUVEL37_TWO_COPIES_BUNDLE runs the same test over another build's bundle.
    const auto* other = std::getenv ("NUVEL37_TWO_COPIES_BUNDLE");
    const juce::File bundle (other != nullptr ? other : NUVEL37_LV2_BUNDLE);
    const auto scratch = juce::File (NUVEL37_HOST_SCRATCH).getChildFile ("two-copies");

    // Which copy's library the UI comes from depends on how lilv orders the two paths, so on the
    // folder names and on where the build lies: a dozen homes make both cases all but certain.
    int sameCopy = 0, otherCopy = 0;
    for (const char* home : { "tmp.gBEMtHgSb0", "tmp.UzL4k193dt", "tmp.VNtba87zHb", "tmp.MxyrqKoG2Y", "a", "zz",
                              "tmp.Q3xv0aLk2m", "tmp.h8ZcPq1rTe", "tmp.0wYtN5dUbs", "b", "home", "user" })
    {
        SCOPED_TRACE (home);
        ASSERT_TRUE (scratch.deleteRecursively());
        const auto user = scratch.getChildFile (home).getChildFile (".lv2");
        const auto system = scratch.getChildFile ("usr/local/lib/lv2");
        for (const auto& folder : { user, system })
            ASSERT_TRUE (folder.createDirectory() && bundle.copyDirectoryTo (folder.getChildFile (bundle.getFileName())));

        for (int load = 0; load < 2; ++load)
        {
            const auto round = loadAndUnload (user, system);
            (round.uiFromTheOtherCopy ? otherCopy : sameCopy) += 1;
            EXPECT_TRUE (round.editorOpened);
        }

        // A timer thread left behind by an unloaded library would run into unmapped code now.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    }

    std::cout << "[ two copies ] the UI came from the plug-in's own copy in " << sameCopy << " rounds, from the other in "
              << otherCopy << '\n';
    EXPECT_GT (sameCopy, 0) << "no round took the UI from the plug-in's own copy";
    EXPECT_GT (otherCopy, 0) << "no round took the UI from the other copy (it shows a notice then): the test did not meet the situation";
}
