// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/analyser/SpectrumDisplay.h"

#include <gtest/gtest.h>

#include <functional>

/** A display at the editor's size over a fresh processor, with helpers to feed frames, set
    parameters, send mouse events and paint it into an image. */
class SpectrumDisplayFixture : public ::testing::Test
{
protected:
    static constexpr int kWidth = 668;
    static constexpr int kHeight = 251;

    SpectrumDisplayFixture() { display.setSize (kWidth, kHeight); }

    void setParam (const char* id, float plainValue)
    {
        auto* param = processor.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    float param (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    /** Publishes `count` frames whose bin k has the given raw magnitude, converting each one. */
    void feedFrames (int count, const std::function<float (int bin)>& magnitude, int fftSize = 1024)
    {
        processor.fftSize = fftSize;

        for (int frame = 0; frame < count; ++frame)
        {
            for (int bin = 0; bin <= fftSize / 2; ++bin)
                processor.spectrumMagnitudes[static_cast<size_t> (bin)] = magnitude (bin);

            processor.spectrumReady = true;
            display.timerCallback();
        }
    }

    /** A steady spectrum at -50 dB in every bin: a visible curve from the left to the right edge. */
    void feedSteadySpectrum()
    {
        feedFrames (80, [] (int) { return 1024.0f * std::pow (10.0f, -50.0f / 20.0f); });
    }

    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, kWidth, kHeight, true);
        juce::Graphics g (image);
        display.paint (g);
        return image;
    }

    /** A mouse event on the display at (x, middle height). */
    juce::MouseEvent mouseAt (int x, bool draggedSinceDown = false, int clicks = 1)
    {
        const juce::Point<float> position (static_cast<float> (x), kHeight / 2.0f);
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 position,
                 juce::ModifierKeys(),
                 juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY,
                 &display,
                 &display,
                 now,
                 position,
                 now,
                 clicks,
                 draggedSinceDown };
    }

    /** Press and release at x without movement. */
    void click (int x)
    {
        display.mouseDown (mouseAt (x));
        display.mouseUp (mouseAt (x));
    }

    /** Press at fromX, drag to toX, release there. */
    void drag (int fromX, int toX)
    {
        display.mouseDown (mouseAt (fromX));
        display.mouseDrag (mouseAt (toX, true));
        display.mouseUp (mouseAt (toX, true));
    }

    /** Delivers the entry field's posted return, escape and focus-loss messages. */
    static void deliverPendingMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    NUVEL37AudioProcessor processor;
    SpectrumDisplay display { processor };
};
