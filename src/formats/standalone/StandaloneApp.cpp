// SPDX-License-Identifier: GPL-3.0-or-later

// The standalone program's application: the settings file JUCE's own standalone uses
// (~/.config/NUVEL37.settings), our window, and the few command-line options a Linux program answers.

#include "formats/standalone/StandaloneWindow.h"

#include <iostream>

namespace
{
// Starts the standalone program. The constructor points JUCE's ApplicationProperties at the
// settings file. initialise then either answers the command line and quits, or opens one
// StandaloneWindow on the user settings. shutdown destroys that window before saving the settings,
// so what the window writes on its way out reaches the disk. A quit request from the system saves
// the plug-in's state; while modal dialogs are open it cancels them and asks again a moment later.
constexpr int kUsageError = 2;

const char* const kUsage =
    "Usage: nuvel37 [--help | --version]\n"
    "Opens the NUVEL37 formant shifter as a program of its own, playing through the audio device\n"
    "chosen under Options > Audio Settings (ALSA or JACK). Settings and the last state are kept in\n"
    "~/.config/NUVEL37.settings. See man nuvel37.\n";

class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = JucePlugin_Name;
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        settings.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    // Each launch gets its own window, and nothing is handed to an instance already running, so
    // anotherInstanceStarted does nothing.
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // Any argument at all means no window opens: either an answer was printed, or the
        // arguments were wrong and the return value is set to kUsageError.
        if (answeredCommandLine (getCommandLineParameterArray()))
        {
            quit();
            return;
        }

        window = std::make_unique<StandaloneWindow> (getApplicationName(), *settings.getUserSettings());
        window->setVisible (true);
    }

    void shutdown() override
    {
        // The window goes first because its destructor writes the window's position into the user
        // settings, which saveIfNeeded then writes to the file.
        window = nullptr;
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        // The state is saved on every call, including each delayed retry below.
        if (window != nullptr)
            window->savePluginState();

        // An open dialog is closed first; the request comes back once it has gone.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                // The timer may fire after the application object is gone; getInstance then gives
                // null and nothing happens.
                if (auto* app = JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    /** Handles --help, --version and mistakes; true when there is nothing left to open. */
    bool answeredCommandLine (const juce::StringArray& arguments)
    {
        if (arguments.isEmpty())
            return false;

        // Only a single recognised argument is answered. For example, "--version --help" has two
        // entries and falls to the error branch, which joins them into one quoted string.
        if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h"))
            std::cout << kUsage;
        else if (arguments.size() == 1 && arguments[0] == "--version")
            std::cout << "nuvel37 " << JucePlugin_VersionString << "\n";
        else
        {
            std::cerr << "nuvel37: unknown argument '" << arguments.joinIntoString (" ") << "'\n" << kUsage;
            setApplicationReturnValue (kUsageError);
        }
        return true;
    }

    juce::ApplicationProperties settings;
    std::unique_ptr<StandaloneWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
