// SPDX-License-Identifier: GPL-3.0-or-later

// run() as the audio thread calls it: with every port changing, the host's switch flipping and the
// mode changing, it neither allocates nor locks.

#include "Lv2TestHost.h"

#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

TEST (Lv2Realtime, RunNeitherAllocatesNorLocksWhilePortsChange)
{
    TestPlugin plugin;
    plugin.run();

    for (int block = 0; block < 64; ++block)
    {
        for (size_t i = 0; i < Lv2::kNumParameterPorts; ++i)
        {
            auto& parameter = plugin.instance().parameter (i);
            // Sweeps every range, now and then past its ends.
            const float position = static_cast<float> ((block * 7 + static_cast<int> (i) * 3) % 11) / 8.0f - 0.1f;
            plugin.controls[i] = parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, position)) * (position > 1.0f ? 2.0f : 1.0f);
        }
        plugin.enabled = block % 5 == 0 ? 0.0f : 1.0f;
        plugin.freeWheeling = block % 9 == 0 ? 1.0f : 0.0f;
        for (uint32_t c = 0; c < Lv2::kNumAudioChannels; ++c)
            for (auto& sample : plugin.audio[c])
                sample = static_cast<float> ((block * 31 + static_cast<int> (&sample - plugin.audio[c].data())) % 17) / 17.0f - 0.5f;

        const allocation_counter::Scope counting;
        plugin.run (block % 3 == 0 ? 1 : TestPlugin::kBlock);
    }

    EXPECT_EQ (allocation_counter::allocations.load(), 0);
    EXPECT_EQ (allocation_counter::locks.load(), 0);
}
