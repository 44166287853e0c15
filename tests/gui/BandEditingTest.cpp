// SPDX-License-Identifier: GPL-3.0-or-later

#include "SpectrumDisplayFixture.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace
{
// The four band edges, band 1's low and high and then band 2's; the fixture listens to exactly
// these four parameters.
const char* const kEdgeIds[] = { ParamIds::lowFreq, ParamIds::highFreq, ParamIds::lowFreq2, ParamIds::highFreq2 };

/** Records change gestures and value changes per parameter ID. */
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    // Begin, end and value-change notifications for one parameter.
    struct Counts
    {
        int begins = 0, ends = 0, changes = 0;
    };

    // Parameter index to ID, filled by the fixture for each edge; operator[] would count an
    // unlisted index under an empty ID.
    std::map<int, std::string> idOfIndex;
    std::map<std::string, Counts> counts;

    void parameterValueChanged (int index, float) override { ++counts[idOfIndex[index]].changes; }

    void parameterGestureChanged (int index, bool starting) override
    {
        auto& c = counts[idOfIndex[index]];
        // The conditional yields a reference to begins or to ends, so the increment reaches the
        // chosen field.
        ++(starting ? c.begins : c.ends);
    }

    int totalBegins() const { return sum (&Counts::begins); }
    int totalEnds() const { return sum (&Counts::ends); }
    int totalChanges() const { return sum (&Counts::changes); }

private:
    // Sums the field chosen by the member pointer over every parameter seen so far.
    int sum (int Counts::*field) const
    {
        int total = 0;
        for (const auto& entry : counts)
            total += entry.second.*field;
        return total;
    }
};

bool sameId (const char* a, const char* b)
{
    // A null ID equals only null; two non-null IDs are compared by their text, not by their
    // addresses.
    return a == nullptr || b == nullptr ? a == b : std::strcmp (a, b) == 0;
}
} // namespace

class BandEditing : public SpectrumDisplayFixture
{
protected:
    // Each edge parameter reports to gestures; the destructor body removes them again before the
    // gestures member itself is destroyed.
    BandEditing()
    {
        for (const char* id : kEdgeIds)
        {
            auto* p = processor.apvts.getParameter (id);
            gestures.idOfIndex[p->getParameterIndex()] = id;
            p->addListener (&gestures);
        }
    }

    ~BandEditing() override
    {
        for (const char* id : kEdgeIds)
            processor.apvts.getParameter (id)->removeListener (&gestures);
    }

    // The edge's current frequency as a whole display pixel, rounded to the nearest.
    int edgeX (const char* id) const { return juce::roundToInt (display.freqToX (param (id))); }

    /** Parameter values to restore in a table-driven loop. */
    void setEdges (float low1, float high1, float low2, float high2)
    {
        setParam (ParamIds::lowFreq, low1);
        setParam (ParamIds::highFreq, high1);
        setParam (ParamIds::lowFreq2, low2);
        setParam (ParamIds::highFreq2, high2);
        // Clearing after the four changes above means each case counts only what its own mouse
        // actions caused.
        gestures.counts.clear();
    }

    void resetSolo()
    {
        // The solo flags are written directly, so resetting them starts no gesture.
        processor.soloBand1 = false;
        processor.soloBand2 = false;
    }

    GestureLog gestures;
};

//==============================================================================
TEST_F (BandEditing, EdgeIsReachedWithinElevenPixels)
{
    // An edge at 20 Hz sits exactly on x = 0; the other edges are far to the right.
    setEdges (20.0f, 8000.0f, 14000.0f, 15000.0f);

    // An edge at a whole pixel is reached from 11 pixels away but not from 12.
    display.mouseMove (mouseAt (11));
    EXPECT_TRUE (sameId (display.activeParamId, ParamIds::lowFreq));

    display.mouseMove (mouseAt (12));
    EXPECT_EQ (display.activeParamId, nullptr);

    // An edge whose position ends in a half pixel: 10.5 px is in reach, 11.5 px is not.
    float hz = 100.0f;
    // Searching upward in 1 Hz steps for a frequency whose x ends within 0.02 of a half pixel.
    while (std::abs (display.freqToX (hz) - std::floor (display.freqToX (hz)) - 0.5f) > 0.02f)
        hz += 1.0f;
    setEdges (hz, 8000.0f, 14000.0f, 15000.0f);
    const float x = display.freqToX (param (ParamIds::lowFreq));
    // With x = below + 0.5, below + 11 and below - 10 lie 10.5 pixels away, below + 12 and below -
    // 11 lie 11.5 pixels away.
    const int below = static_cast<int> (std::floor (x));

    const struct
    {
        int mouseX;
        bool hit;
    } cases[] = { { below + 11, true }, { below - 10, true }, { below + 12, false }, { below - 11, false } };

    for (const auto& c : cases)
    {
        display.mouseMove (mouseAt (c.mouseX));
        EXPECT_EQ (display.activeParamId != nullptr, c.hit) << "edge at " << x << ", mouse at " << c.mouseX;
    }
}

TEST_F (BandEditing, HoverAndDragNameTheEdgeForTheHost)
{
    // The layout most tests use: band 1 spans x 180 ... 346 and band 2 x 426 ... 511.
    setEdges (300.0f, 1500.0f, 3000.0f, 6000.0f);

    for (const char* id : kEdgeIds)
    {
        display.mouseMove (mouseAt (edgeX (id)));
        EXPECT_TRUE (sameId (display.activeParamId, id)) << id;
    }

    // x 600 lies more than 11 pixels past band 2's high edge at 511, so no edge is in reach.
    display.mouseMove (mouseAt (600));
    EXPECT_EQ (display.activeParamId, nullptr);

    display.mouseDown (mouseAt (edgeX (ParamIds::highFreq2)));
    display.mouseDrag (mouseAt (560, true));
    EXPECT_TRUE (sameId (display.activeParamId, ParamIds::highFreq2)) << "still named while dragged";
    display.mouseUp (mouseAt (560, true));

    display.mouseMove (mouseAt (100));
    EXPECT_EQ (display.activeParamId, nullptr);
}

TEST_F (BandEditing, EarlierEdgeWinsWhenTwoAreInReach)
{
    // Band 1's high edge and band 2's low edge share the same x at 2000 Hz.
    setEdges (300.0f, 2000.0f, 2000.0f, 6000.0f);

    display.mouseDown (mouseAt (edgeX (ParamIds::highFreq)));
    EXPECT_EQ (display.currentDragMode(), 2);
    EXPECT_TRUE (sameId (display.activeParamId, ParamIds::highFreq));
    display.mouseUp (mouseAt (edgeX (ParamIds::highFreq)));

    // Only the first of the two edges starts a gesture.
    EXPECT_EQ (gestures.counts[ParamIds::highFreq].begins, 1);
    EXPECT_EQ (gestures.counts[ParamIds::lowFreq2].begins, 0);
}

TEST_F (BandEditing, DraggingPastTheEndsStopsAtTheEdgeLimits)
{
    const struct
    {
        const char* id;
        int toX;
        float expected;
    } cases[] = { { ParamIds::lowFreq, -50, 20.0f },     { ParamIds::highFreq, kWidth + 50, 8000.0f },
                  { ParamIds::lowFreq2, -50, 20.0f },    { ParamIds::highFreq2, kWidth + 50, 15000.0f } };

    for (const auto& c : cases)
    {
        // Each case restores the edges and clears the counts, so its expected gesture counts of
        // one apply to that case alone.
        setEdges (300.0f, 1500.0f, 3000.0f, 6000.0f);
        drag (edgeX (c.id), c.toX);

        EXPECT_NEAR (param (c.id), c.expected, 0.5f) << c.id;
        EXPECT_EQ (gestures.counts[c.id].begins, 1) << c.id;
        EXPECT_EQ (gestures.counts[c.id].ends, 1) << c.id;
        EXPECT_EQ (display.currentDragMode(), 0);
    }
}

TEST_F (BandEditing, DragFollowsThePointer)
{
    setEdges (300.0f, 1500.0f, 3000.0f, 6000.0f);

    display.mouseDown (mouseAt (edgeX (ParamIds::lowFreq2)));
    for (int x : { 400, 380, 450 })
    {
        display.mouseDrag (mouseAt (x, true));
        // Each drag step puts the edge within 1 Hz of the frequency under the pointer.
        EXPECT_NEAR (param (ParamIds::lowFreq2), display.xToFreq (static_cast<float> (x)), 1.0f) << x;
    }
    display.mouseUp (mouseAt (450, true));

    // Three drag steps form one gesture, from the press to the release.
    EXPECT_EQ (gestures.totalBegins(), 1);
    EXPECT_EQ (gestures.totalEnds(), 1);
}

TEST_F (BandEditing, PressAndReleaseOnAnEdgeIsAnEmptyGesture)
{
    setEdges (300.0f, 1500.0f, 3000.0f, 6000.0f);

    // A press and release on an edge at the same x: one gesture, no value change and no solo
    // toggle.
    click (edgeX (ParamIds::lowFreq));

    EXPECT_FLOAT_EQ (param (ParamIds::lowFreq), 300.0f);
    EXPECT_EQ (gestures.counts[ParamIds::lowFreq].begins, 1);
    EXPECT_EQ (gestures.counts[ParamIds::lowFreq].ends, 1);
    EXPECT_EQ (gestures.totalChanges(), 0);
    EXPECT_FALSE (processor.soloBand1.load());
    EXPECT_FALSE (processor.soloBand2.load());
}

TEST_F (BandEditing, GesturesStayPairedWhenTheDisplayCloses)
{
    setEdges (300.0f, 1500.0f, 3000.0f, 6000.0f);

    {
        // A second display on the same processor, destroyed while its press is still held.
        SpectrumDisplay closing (processor);
        closing.setSize (kWidth, kHeight);
        closing.mouseDown (mouseAt (edgeX (ParamIds::highFreq)));
        EXPECT_EQ (gestures.totalBegins(), 1);
    }

    // Destroying the display ends the gesture it opened.
    EXPECT_EQ (gestures.totalEnds(), 1);
}

//==============================================================================
TEST_F (BandEditing, ClicksToggleOrClearTheSoloFlags)
{
    // Band 1 spans x 180 ... 346 and band 2 x 426 ... 511.
    setEdges (300.0f, 1500.0f, 3000.0f, 6000.0f);

    const struct
    {
        int x;
        bool solo1, solo2;
    } sequence[] = {
        { 260, true, false },  // inside band 1
        { 260, false, false }, // and back
        { 470, false, true },  // inside band 2
        { 260, true, true },   // band 1 joins
        { 600, false, false }, // outside both clears both
        { 100, false, false }, // and stays cleared
    };

    for (const auto& step : sequence)
    {
        click (step.x);
        EXPECT_EQ (processor.soloBand1.load(), step.solo1) << "click at " << step.x;
        EXPECT_EQ (processor.soloBand2.load(), step.solo2) << "click at " << step.x;
    }

    EXPECT_EQ (gestures.totalBegins(), 0);
}

TEST_F (BandEditing, ClickInOverlappingBandsTogglesTheNearerCentre)
{
    // Band 1 x 180 ... 346 (centre 263), band 2 x 301 ... 461 (centre 381).
    setEdges (300.0f, 1500.0f, 1000.0f, 4000.0f);

    const struct
    {
        int x;
        bool solo1, solo2;
    } cases[] = { { 313, true, false }, { 334, false, true } };

    for (const auto& c : cases)
    {
        // Clicks toggle, so each case starts with both solo flags clear.
        resetSolo();
        click (c.x);
        EXPECT_EQ (processor.soloBand1.load(), c.solo1) << "click at " << c.x;
        EXPECT_EQ (processor.soloBand2.load(), c.solo2) << "click at " << c.x;
    }
}

TEST_F (BandEditing, ClickWorksOnCrossedAndSwitchedOffBands)
{
    // Band 1's edges are crossed (low above high) and the band is switched off, yet x 260 still
    // lies within its span.
    setEdges (1500.0f, 300.0f, 3000.0f, 6000.0f);
    setParam (ParamIds::band1On, 0.0f);

    click (260);
    EXPECT_TRUE (processor.soloBand1.load());
}

TEST_F (BandEditing, DragStartedInsideABandChangesNothing)
{
    setEdges (300.0f, 1500.0f, 3000.0f, 6000.0f);

    // Pressing inside band 1 and moving away is not a click: no solo and no parameter change.
    drag (240, 280);

    EXPECT_FALSE (processor.soloBand1.load());
    EXPECT_FALSE (processor.soloBand2.load());
    EXPECT_EQ (gestures.totalChanges(), 0);
    EXPECT_EQ (gestures.totalBegins(), 0);
}

//==============================================================================
TEST_F (BandEditing, DoubleClickOpensTheFieldBesideTheEdge)
{
    // The field is 66 × 17 and sits 6 pixels right of its edge (426 + 6, 180 + 6), except near the
    // right border, where it ends 6 pixels left of the line at 629 (629 - 72 + 66 = 623).
    const struct
    {
        const char* id;
        float hz;
        const char* text;
        int left, top;
    } cases[] = {
        { ParamIds::lowFreq2, 3000.0f, "3000", 432, 4 },            // band 2: top row
        { ParamIds::lowFreq, 300.0f, "300", 186, kHeight - 22 },    // band 1: bottom row
        { ParamIds::highFreq2, 15000.0f, "15000", 629 - 72, 4 },    // near the right border: left of the line
    };

    for (const auto& c : cases)
    {
        setEdges (300.0f, 1500.0f, 3000.0f, 6000.0f);
        setParam (c.id, c.hz);
        display.mouseDoubleClick (mouseAt (edgeX (c.id), false, 2));

        auto& field = display.frequencyEditor();
        EXPECT_TRUE (field.isVisible()) << c.id;
        EXPECT_EQ (field.getText(), c.text) << c.id;
        EXPECT_EQ (field.getBounds(), juce::Rectangle<int> (c.left, c.top, 66, 17)) << c.id;
        EXPECT_TRUE (sameId (display.currentEditingParamId(), c.id));
        // The whole number is selected, so the first keystroke replaces it.
        EXPECT_EQ (field.getHighlightedRegion().getLength(), field.getTotalNumChars()) << "typing replaces the number";
    }
}

TEST_F (BandEditing, DoubleClickAwayFromTheEdgesOpensNothing)
{
    // x 260 is inside band 1 and far from any edge.
    display.mouseDoubleClick (mouseAt (260, false, 2));

    EXPECT_FALSE (display.frequencyEditor().isVisible());
    EXPECT_EQ (display.currentEditingParamId(), nullptr);
}

TEST_F (BandEditing, ReturnCommitsTheTypedFrequency)
{
    const struct
    {
        const char* id;
        const char* typed;
        float expected;
        int gestures;
    } cases[] = {
        { ParamIds::lowFreq2, "2.5k", 2500.0f, 1 }, { ParamIds::lowFreq2, "12", 20.0f, 1 },
        { ParamIds::lowFreq2, "99k", 15000.0f, 1 }, { ParamIds::highFreq, "9000", 8000.0f, 1 },
        { ParamIds::lowFreq2, "", 3000.0f, 0 },     { ParamIds::lowFreq2, ".", 3000.0f, 0 },
        { ParamIds::lowFreq2, "k", 3000.0f, 0 },    { ParamIds::lowFreq2, "0", 3000.0f, 0 },
    };

    for (const auto& c : cases)
    {
        setEdges (300.0f, 1500.0f, 3000.0f, 6000.0f);
        const float before = param (c.id);
        display.mouseDoubleClick (mouseAt (edgeX (c.id), false, 2));

        auto& field = display.frequencyEditor();
        field.setText (c.typed, false);
        field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // The test delivers queued messages before checking the parameter and the field.
        deliverPendingMessages();

        EXPECT_NEAR (param (c.id), c.expected, 0.5f) << '"' << c.typed << '"';
        EXPECT_EQ (gestures.counts[c.id].begins, c.gestures) << '"' << c.typed << '"';
        EXPECT_EQ (gestures.counts[c.id].ends, c.gestures) << '"' << c.typed << '"';
        EXPECT_FALSE (field.isVisible()) << '"' << c.typed << '"';
        EXPECT_EQ (display.currentEditingParamId(), nullptr);

        if (c.gestures == 0)
        {
            EXPECT_FLOAT_EQ (param (c.id), before);
        }
    }
}

TEST_F (BandEditing, EscapeCancelsAndTheFollowingFocusLossCommitsNothing)
{
    setEdges (300.0f, 1500.0f, 3000.0f, 6000.0f);
    display.mouseDoubleClick (mouseAt (edgeX (ParamIds::lowFreq2), false, 2));

    auto& field = display.frequencyEditor();
    field.setText ("500", false);
    // Escape hides the field; the focus loss that follows must not commit the typed 500.
    field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    deliverPendingMessages();

    EXPECT_FALSE (field.isVisible());
    field.focusLost (juce::Component::focusChangedDirectly);
    deliverPendingMessages();

    EXPECT_FLOAT_EQ (param (ParamIds::lowFreq2), 3000.0f);
    EXPECT_EQ (gestures.totalBegins(), 0);
}

TEST_F (BandEditing, FocusLossCommitsAnOpenEntry)
{
    setEdges (300.0f, 1500.0f, 3000.0f, 6000.0f);
    display.mouseDoubleClick (mouseAt (edgeX (ParamIds::highFreq2), false, 2));

    auto& field = display.frequencyEditor();
    field.setText ("7k", false);
    // Losing focus with text in the field commits it like Return: 7k becomes 7000 Hz.
    field.focusLost (juce::Component::focusChangedDirectly);
    deliverPendingMessages();

    EXPECT_NEAR (param (ParamIds::highFreq2), 7000.0f, 0.5f);
    EXPECT_FALSE (field.isVisible());
}

TEST_F (BandEditing, SecondDoubleClickMovesTheOpenFieldWithoutCommitting)
{
    setEdges (300.0f, 1500.0f, 3000.0f, 6000.0f);
    display.mouseDoubleClick (mouseAt (edgeX (ParamIds::lowFreq2), false, 2));
    display.frequencyEditor().setText ("900", false);

    // Moving to band 1's low edge drops the uncommitted 900 and shows that edge's value instead.
    display.mouseDoubleClick (mouseAt (edgeX (ParamIds::lowFreq), false, 2));

    EXPECT_TRUE (sameId (display.currentEditingParamId(), ParamIds::lowFreq));
    EXPECT_EQ (display.frequencyEditor().getText(), "300");
    EXPECT_FLOAT_EQ (param (ParamIds::lowFreq2), 3000.0f);
}

TEST_F (BandEditing, FieldAcceptsOnlyDigitsPointAndK)
{
    setEdges (300.0f, 1500.0f, 3000.0f, 6000.0f);
    display.mouseDoubleClick (mouseAt (edgeX (ParamIds::lowFreq2), false, 2));

    auto& field = display.frequencyEditor();
    // Letters other than k or K, spaces and minus signs are dropped, and the rest stops at seven
    // characters, so 567 is lost.
    field.insertTextAtCaret ("1a2 .-kK34567");

    EXPECT_EQ (field.getText(), "12.kK34");
}

TEST_F (BandEditing, TypedFrequencyReading)
{
    const struct
    {
        const char* text;
        float hz;
    } cases[] = { { "2.5k", 2500.0f }, { "2.5K", 2500.0f }, { " 440 ", 440.0f }, { "k12", 12000.0f },
                  { "1.2.3", 1.2f },   { "", 0.0f },         { ".", 0.0f },      { "k", 0.0f },
                  { "0", 0.0f } };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (SpectrumScale::typedFrequency (c.text), c.hz) << '"' << c.text << '"';
}
