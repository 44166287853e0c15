// SPDX-License-Identifier: GPL-3.0-or-later

// The editor's whole picture against the golden PNGs of tests/gui/golden/, rendered through the
// same code as nuvel37-snapshot from the arguments in golden/cases.txt. Painting may be made
// cheaper, but not different: each channel may differ by at most 2 levels (rounding in cached
// layers), and pixels beyond that (anti-aliased edges) may cover at most 0.1 % of the picture.
// On failure the rendered picture and a difference map are left in the build tree.

#include "EditorSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int kLevelTolerance = 2;
constexpr double kOutlierShare = 0.001;

struct GoldenCase
{
    juce::String name;
    juce::StringArray arguments;
};

void PrintTo (const GoldenCase& c, std::ostream* os) { *os << c.name; }

juce::File goldenFolder() { return juce::File (NUVEL37_GOLDEN_DIR); }

std::vector<GoldenCase> readCases()
{
    std::vector<GoldenCase> cases;
    juce::StringArray lines;
    goldenFolder().getChildFile ("cases.txt").readLines (lines);

    for (const auto& line : lines)
    {
        if (line.trim().isEmpty() || line.startsWithChar ('#'))
            continue;

        auto words = juce::StringArray::fromTokens (line, " \t", {});
        words.removeEmptyStrings();
        GoldenCase c { words[0], {} };
        words.remove (0);
        c.arguments = words;
        cases.push_back (c);
    }
    return cases;
}

struct Comparison
{
    int outliers = 0;
    int largestDifference = 0;
    juce::Image map;
};

int channelDifference (juce::PixelARGB a, juce::PixelARGB b)
{
    return std::max ({ std::abs ((int) a.getAlpha() - (int) b.getAlpha()), std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()), std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

/** Outliers are pixels where some channel is more than kLevelTolerance apart. The map shows them
    in red over a darkened copy of the golden picture. */
Comparison compare (const juce::Image& actual, const juce::Image& golden)
{
    Comparison result;
    result.map = juce::Image (juce::Image::ARGB, golden.getWidth(), golden.getHeight(), true);

    const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData g (golden, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData m (result.map, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < golden.getHeight(); ++y)
        for (int x = 0; x < golden.getWidth(); ++x)
        {
            const auto expected = g.getPixelColour (x, y);
            const int difference = channelDifference (a.getPixelColour (x, y).getPixelARGB(), expected.getPixelARGB());
            result.largestDifference = std::max (result.largestDifference, difference);

            if (difference > kLevelTolerance)
            {
                ++result.outliers;
                m.setPixelColour (x, y, juce::Colours::red);
            }
            else
            {
                m.setPixelColour (x, y, expected.darker (2.0f).withAlpha (1.0f));
            }
        }

    return result;
}

void writePngOrComplain (const juce::Image& image, const juce::File& file)
{
    try
    {
        writePng (image, file);
    }
    catch (const std::exception& e)
    {
        ADD_FAILURE() << e.what();
    }
}
} // namespace

class GoldenPictures : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P (GoldenPictures, EditorMatchesTheGoldenPicture)
{
    const auto& c = GetParam();
    const auto goldenFile = goldenFolder().getChildFile (c.name + ".png");
    const auto golden = juce::ImageFileFormat::loadFrom (goldenFile).convertedToFormat (juce::Image::ARGB);
    ASSERT_TRUE (golden.isValid()) << "no golden picture " << goldenFile.getFullPathName();

    auto arguments = c.arguments;
    arguments.addArray ({ "--out", "unused.png" });
    const auto actual = renderSnapshot (parseSnapshotArguments (arguments)).convertedToFormat (juce::Image::ARGB);

    ASSERT_EQ (actual.getWidth(), golden.getWidth());
    ASSERT_EQ (actual.getHeight(), golden.getHeight());

    const auto result = compare (actual, golden);
    const auto area = golden.getWidth() * golden.getHeight();
    const auto allowed = static_cast<int> (kOutlierShare * area);

    if (result.outliers > allowed || result.largestDifference > 0)
    {
        const auto out = juce::File (NUVEL37_GOLDEN_OUT_DIR);
        out.createDirectory();
        writePngOrComplain (actual, out.getChildFile (c.name + ".png"));
        writePngOrComplain (result.map, out.getChildFile (c.name + "-diff.png"));
    }

    EXPECT_LE (result.outliers, allowed)
        << c.name << ": " << result.outliers << " of " << area << " pixels differ by more than " << kLevelTolerance
        << " levels (largest " << result.largestDifference << "); see " << NUVEL37_GOLDEN_OUT_DIR;
    RecordProperty ("outliers", result.outliers);
    RecordProperty ("largestDifference", result.largestDifference);
}

INSTANTIATE_TEST_SUITE_P (Cases, GoldenPictures, ::testing::ValuesIn (readCases()),
                          [] (const ::testing::TestParamInfo<GoldenCase>& caseInfo)
                          { return caseInfo.param.name.replaceCharacters ("-.", "__").toStdString(); });
