// nuvel37-snapshot: paints the plug-in's editor into a PNG, headlessly, after the analyser has
// seen real audio. Used for the pictures in docs/ and to look at the editor without a host.

#include "EditorSnapshot.h"
#include "SnapshotOptions.h"
#include "VoiceSignal.h"

#include <iostream>

namespace
{
constexpr double kVoiceSampleRate = 48000.0;
constexpr double kVoiceSeconds = 2.0;

juce::StringArray parameterIds (NUVEL37AudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->paramID);
    return ids;
}

void applySettings (NUVEL37AudioProcessor& processor, const SnapshotOptions& options)
{
    for (const auto& [id, plainValue] : options.settings)
    {
        auto* parameter = processor.apvts.getParameter (id);
        if (parameter == nullptr)
            throw UsageError (("no parameter '" + id + "'; the parameters are: "
                               + parameterIds (processor).joinIntoString (", "))
                                  .toStdString());

        const auto range = parameter->getNormalisableRange();
        if (plainValue < range.start || plainValue > range.end)
            std::cerr << "note: " << id << " = " << plainValue << " is outside " << range.start << " ... "
                      << range.end << " and is limited to it\n";
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }
}

void configure (NUVEL37AudioProcessor& processor, const SnapshotOptions& options)
{
    if (options.state)
        loadStateFile (processor, *options.state);
    applySettings (processor, options);

    // The editor opens at the stored scale, exactly as it would in a host.
    if (options.scale)
        processor.apvts.state.setProperty ("uiScale", (double) *options.scale, nullptr);

    processor.soloBand1 = options.soloBand1;
    processor.soloBand2 = options.soloBand2;
}

int run (const SnapshotOptions& options)
{
    NUVEL37AudioProcessor processor;
    configure (processor, options);

    const auto clip = options.input ? readAudioFile (*options.input)
                                    : AudioClip { makeVoiceSignal (kVoiceSampleRate, kVoiceSeconds), kVoiceSampleRate };

    NUVEL37AudioProcessorEditor editor (processor);
    playIntoEditor (processor, editor, clip);

    // The editor clears the audition flags when it closes; the picture is taken before that.
    const auto image = renderEditor (editor);
    writePng (image, options.output);
    std::cout << options.output.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        const auto options = parseSnapshotArguments (args);
        if (options.help)
        {
            std::cout << snapshotUsage();
            return 0;
        }

        const juce::ScopedJuceInitialiser_GUI gui;
        return run (options);
    }
    catch (const UsageError& e)
    {
        std::cerr << "nuvel37-snapshot: " << e.what() << "\n(--help lists the options)\n";
        return 2;
    }
    catch (const std::exception& e)
    {
        std::cerr << "nuvel37-snapshot: " << e.what() << "\n";
        return 1;
    }
}
