#include "App/Alsa/AlsaSavedDevice.h"
#include "App/AppLog.h"
#include "App/Device/DeviceChannels.h"
#include "App/Device/DeviceChannelsCause.h"
#include "App/Device/DeviceTap.h"
#include "App/Device/FirstStartDevice.h"
#include "App/Jack/JackSession.h"
#include "App/Quit/QuitSignals.h"
#include "App/Quit/TeardownWatchdog.h"
#include "App/Quit/WindowSystemWatcher.h"
#include "App/Quit/XConnectionLoss.h"
#include "App/WrapperSettings.h"
#include "PRM/SafeFileWriter.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace
{
// The wrapper's settings written as the framework writes them, but all or nothing and with the
// reason when that fails: the framework's writer takes a short write (a full disk, a file-size
// limit) for a whole one and puts the cut file in place of the good one.
juce::Result writeSettings (juce::PropertiesFile& settings)
{
    const juce::ScopedLock sl (settings.getLock());

    if (! settings.needsToBeSaved())
        return juce::Result::ok();

    juce::XmlElement doc ("PROPERTIES");
    const auto& values = settings.getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        auto* entry = doc.createNewChildElement ("VALUE");
        entry->setAttribute ("name", values.getAllKeys()[i]);

        if (auto xml = juce::parseXML (values.getAllValues()[i]))
            entry->addChildElement (xml.release());
        else
            entry->setAttribute ("val", values.getAllValues()[i]);
    }

    auto result = SafeFileWriter::makeFolder (settings.getFile().getParentDirectory());

    if (result.wasOk())
    {
        const auto text = doc.toString();
        result = SafeFileWriter::replaceContent (settings.getFile(), text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Written or not, the framework is not to try again with its own writer when it lets go.
    settings.setNeedsToBeSaved (false);
    return result;
}

juce::String sessionNotSavedMessage (const juce::File& file, const juce::String& reason)
{
    return "The session could not be saved in \"" + file.getFullPathName() + "\": " + reason
           + ". The next start will not come back to it.";
}

// The framework's window, kept whole when the window system destroys its native window. The
// framework then reads the lost window's bounds as empty, or, where the window goes as they are
// read, at the screen's corner: the content would be squeezed to nothing (with assertions) and the
// position saved on the way out would be lost.
class AppWindow final : public juce::StandaloneFilterWindow
{
public:
    using StandaloneFilterWindow::StandaloneFilterWindow;

    ~AppWindow() override
    {
        // Back to where it was last seen, for the position the framework saves next.
        if (getBounds() != lastShownBounds && ! lastShownBounds.isEmpty())
        {
            removeFromDesktop();
            setBounds (lastShownBounds);
        }
    }

    // What the close button and the shutdown save, saved at once: for a process that will not
    // get as far as its shutdown.
    void saveSessionNow()
    {
        pluginHolder->savePluginState();
        pluginHolder->saveAudioDeviceState();
        if (auto* settings = pluginHolder->settings.get())
        {
            // Where it was last seen, as its end saves: the window system may have destroyed it.
            const auto bounds = lastShownBounds.isEmpty() ? getBounds() : lastShownBounds;
            settings->setValue ("windowX", bounds.getX());
            settings->setValue ("windowY", bounds.getY());
        }
    }

    void moved() override
    {
        noteShownBounds();
        StandaloneFilterWindow::moved();
    }

    void resized() override
    {
        if (getBounds().isEmpty())
            return;
        noteShownBounds();
        StandaloneFilterWindow::resized();
    }

    // The close button; by default the framework's (save, then quit).
    std::function<void()> onCloseButton;

    void closeButtonPressed() override
    {
        if (onCloseButton != nullptr)
            onCloseButton();
        else
            StandaloneFilterWindow::closeButtonPressed();
    }

private:
    void noteShownBounds()
    {
        if (! getBounds().isEmpty() && WindowSystemWatcher::nativeWindowIsThere (*this))
            lastShownBounds = getBounds();
    }

    // As the framework placed it, until it is seen elsewhere.
    juce::Rectangle<int> lastShownBounds = getBounds();
};

// The framework's stand-alone application, with every way out ending as the window's close
// button does: the processor state is saved first. Besides the close button and a quit request
// from the desktop, that is a quit signal, the window system destroying the window, and the X
// connection lost (where the session is saved at once and the process ends).
class StandaloneApp final : public juce::JUCEApplication,
                            private juce::ChangeListener
{
public:
    StandaloneApp()
    {
        // A write past a file-size limit (ulimit -f) would end the whole process with SIGXFSZ,
        // leaving a cut temporary file. Ignored, from before the first write and for every
        // thread, the write fails with "File too large", and each save reports that as it
        // reports a full disk.
        std::signal (SIGXFSZ, SIG_IGN);
        // A write to a connection whose other end has gone (the X server that killed the app's
        // client, a JACK server that ended) would end the process with SIGPIPE before the session
        // is saved. Ignored, the write fails, and the loss is taken as such (the X connection's
        // through XConnectionLoss). The helper starts with every signal as its default.
        std::signal (SIGPIPE, SIG_IGN);
        // ALSA's PulseAudio plug-in, which the framework's ALSA type opens as it looks for a
        // default device, brings PulseAudio's client library, which says on the standard error
        // what it falls back from (its shared memory under that limit, say) and works on. The
        // app's standard error keeps to the app's lines: those go to the system's log, unless
        // the user chose where they go.
        if (std::getenv ("PULSE_LOG") == nullptr && std::getenv ("PULSE_LOG_SYSLOG") == nullptr
            && std::getenv ("PULSE_LOG_JOURNAL") == nullptr)
            setenv ("PULSE_LOG_SYSLOG", "1", 0);

        // The wrapper's settings file, the processor state among them: ~/.config/<name>.settings.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        // Never saved by the framework's own writer, which can put a cut file in place of the
        // good one: a change is saved through ours as soon as it is told (see below).
        options.millisecondsBeforeSaving = -1;
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        juce::Logger::setCurrentLogger (&log);
        // Before anything talks to the X server: a start that loses it ends here, and saves nothing.
        xConnectionLoss = std::make_unique<XConnectionLoss> ([this] { return connectionLost(); });
        if (! xConnectionLoss->hasDisplay())
        {
            juce::Logger::writeToLog (getApplicationName() + ": the X display \"" + XConnectionLoss::displayName()
                                      + "\" cannot be reached; the app needs one to show its window.");
            setExitStatus (1);
            quit();
            return;
        }
        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); }, [this] { quitDuringStart(); });
        // A quit asked while the message thread waits on a JACK server ends the wait at once: the
        // quit then ends within the teardown watchdog's bound.
        jack.stopWaitingOnceReadable (quitSignals->requestDescriptor());
        jack.lookBeforeTheWindow();

        // What a killed save of the settings left beside them. The folder is shared with other
        // programs, so only the names this version gives are taken: no earlier one wrote here.
        SafeFileWriter::removeStaleTemporaries (properties.getStorageParameters().getDefaultFile().getParentDirectory(),
                                                SafeFileWriter::NamesOf::thisVersion);

        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (
            juce::ResizableWindow::backgroundColourId);
        auto* settings = checkedWrapperSettings();
        const auto savedSetup = settings != nullptr ? settings->getXmlValue ("audioSetup") : nullptr;
        jack.keepSavedDeviceFromTheWrapper (settings);
        window = std::make_unique<AppWindow> (getApplicationName(), background, settings, false);
        jack.giveSavedDeviceBackToTheWrapper (settings);
        if (const auto line = AlsaSavedDevice::lineWhereNotOpened (savedSetup.get(), window->pluginHolder->deviceManager);
            line.isNotEmpty())
            juce::Logger::writeToLog (getApplicationName() + ": " + line);
        window->onCloseButton = [this] { quitFromCloseButton(); };
        // Made, the window holds the whole session (the state restored, the editor built): from
        // here a lost connection saves it, also while the window is being shown, which the user
        // may already see. A quit request from here on saves it too.
        sessionMade = true;
        quitSignals->startIsOver();
        // Watched from before it is shown, so that no destruction can come first.
        windowSystemWatcher = std::make_unique<WindowSystemWatcher> (*window, [this] { systemRequestedQuit(); });
        window->setVisible (true);
        // The channels the wrapper asked for: the processor's main buses as it declares them (the
        // player may have changed their layout since, to fit a device that showed no channel).
        auto& holder = *window->pluginHolder;
        const auto channelsOfMainBus = [&holder] (bool input)
        {
            const auto* bus = holder.processor->getBus (input, 0);
            return bus != nullptr ? bus->getDefaultLayout().size() : 0;
        };
        // Told of the device's starts from now on (before the player), then of the line the
        // window's start left waiting, for the start under way.
        deviceChannelsCause = std::make_unique<DeviceChannelsCause> (holder.deviceManager, channelsOfMainBus (true),
                                                                     channelsOfMainBus (false));
        deviceTap = std::make_unique<DeviceTap> (holder.deviceManager, deviceChannelsCause.get());
        log.setDeviceChannelsMeaning ([cause = deviceChannelsCause.get()]
                                      { return deviceChannelsMeaning (cause->findAtUnsuitableStart()); });
        jack.offerJack (holder.deviceManager, *deviceTap, channelsOfMainBus (true), channelsOfMainBus (false));
        // Nothing saved, and the start's last try (above) opened no device: said once.
        if (savedSetup == nullptr)
            if (const auto line = FirstStartDevice::lineWhereNoneOpened (holder.deviceManager, channelsOfMainBus (true),
                                                                         channelsOfMainBus (false));
                line.isNotEmpty())
                juce::Logger::writeToLog (getApplicationName() + ": " + line);
    }

    void shutdown() override
    {
        // The session goes to disk before anything is let go: the end of the JACK client thread
        // below waits for the server, and a hung JACK server never answers.
        if (window != nullptr)
            window->saveSessionNow();
        reportIfUnsaved (saveSettings());
        teardownWatchdog.emplace (getApplicationName(), exitStatus);
        jack.beginEnding();
        log.setDeviceChannelsMeaning (nullptr);
        deviceTap = nullptr;
        deviceChannelsCause = nullptr;
        window = nullptr;
        jack.end();
        reportIfUnsaved (saveSettings());
        if (settingsUsable)
            properties.getUserSettings()->removeChangeListener (this);
        // Until the settings are on disk a second signal only repeats the request, and an X
        // connection lost on the way (the window's end talks to the X server) still saves them.
        windowSystemWatcher = nullptr;
        xConnectionLoss = nullptr;
        quitSignals = nullptr;
        juce::Logger::setCurrentLogger (nullptr);
        teardownWatchdog.reset();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // An open dialog is dismissed first; the quit follows once it has gone.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            return;
        }

        quit();
    }

private:
    // A quit request during the start (the message loop does not run yet): the start ends at once,
    // without saving what it made of the session over the last one, removing what it began of
    // JACK's store. On the quit signals' own thread; once the session is made, the message loop
    // takes the request instead.
    void quitDuringStart()
    {
        if (sessionMade)
            return;
        juce::Logger::writeToLog (getApplicationName() + ": asked to quit as it started; it ends, leaving the last session as it was."
                                  + jack.removeWhatTheStartLeftOfTheStore());
        std::fflush (nullptr);
        std::_Exit (exitStatus.load());
    }

    // The wrapper's settings, once checked: null when the file must be neither read nor saved
    // over (the wrapper then starts afresh and keeps nothing), said once on the way.
    juce::PropertySet* checkedWrapperSettings()
    {
        const auto file = properties.getStorageParameters().getDefaultFile();
        juce::File copy;
        const auto check = WrapperSettings::checkFile (file, copy);
        const auto place = "The saved session in \"" + file.getFullPathName() + "\"";

        if (check == WrapperSettings::Check::setAside)
            juce::Logger::writeToLog (place + " could not be used and was kept as \"" + copy.getFileName()
                                      + "\": starting afresh, on the default preset.");

        settingsUsable = check != WrapperSettings::Check::notToBeUsed;

        if (settingsUsable)
        {
            properties.getUserSettings()->addChangeListener (this);
            return properties.getUserSettings();
        }

        juce::Logger::writeToLog (place + " cannot be read or could not be moved aside: starting afresh, "
                                  "on the default preset, without saving over it.");
        return nullptr;
    }

    // The X connection lost: the session is saved as on any other way out, once there is one. A
    // start cut short has loaded no more than the settings hold, and its half-made window is not
    // to be saved over them.
    int connectionLost()
    {
        if (! sessionMade)
        {
            juce::Logger::writeToLog (getApplicationName() + ": the connection to the X display \"" + XConnectionLoss::displayName()
                                      + "\" was lost as the app started; it ends, leaving the last session as it was."
                                      + jack.removeWhatTheStartLeftOfTheStore());
            return getApplicationReturnValue();
        }

        // During the shutdown the window is on its way out; the state was saved when the quit began.
        if (window != nullptr)
            window->saveSessionNow();
        reportIfUnsaved (saveSettings());
        if (const auto removal = jack.removeWhatTheStartLeftOfTheStore(); removal.isNotEmpty())
            juce::Logger::writeToLog (getApplicationName() + ":" + removal);
        return getApplicationReturnValue();
    }

    // The close button saves first and quits only once the session is on disk; when it is not,
    // the user is told why and chooses between quitting without it and staying.
    void quitFromCloseButton()
    {
        if (window == nullptr || askingToQuitUnsaved)
            return;

        window->saveSessionNow();
        const auto saved = saveSettings();

        if (saved.wasOk())
        {
            quit();
            return;
        }

        askingToQuitUnsaved = true;

        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle ("Not saved")
                                          .withMessage (sessionNotSavedMessage (properties.getUserSettings()->getFile(),
                                                                                saved.getErrorMessage()))
                                          .withButton ("Quit")
                                          .withButton ("Stay")
                                          .withAssociatedComponent (window.get()),
                                      [this] (int button)
                                      {
                                          askingToQuitUnsaved = false;

                                          if (button == 1)
                                          {
                                              unsavedReported = true;
                                              quit();
                                          }
                                      });
    }

    // A setting changed during the session (the audio device, the state file's place). A failure
    // is kept, and said on the way out if the last try fails too.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { saveSettings(); }

    // What failed to reach the disk is written again at the next try, whether or not it changed.
    juce::Result saveSettings()
    {
        // A file that must not be saved over keeps what it holds; that was said at the start.
        if (! settingsUsable)
            return juce::Result::ok();

        auto& settings = *properties.getUserSettings();

        if (settingsUnsaved)
            settings.setNeedsToBeSaved (true);

        const auto result = writeSettings (settings);
        settingsUnsaved = result.failed();
        return result;
    }

    // A way out without a window to speak in (a signal, the window system) says it on the error
    // output, and the exit status tells whoever started the app.
    void reportIfUnsaved (const juce::Result& saved)
    {
        if (saved.wasOk())
            return;

        setExitStatus (1);

        if (! std::exchange (unsavedReported, true))
            std::fprintf (stderr, "%s\n",
                          sessionNotSavedMessage (properties.getUserSettings()->getFile(), saved.getErrorMessage()).toRawUTF8());
    }

    // The app's exit status, also for the teardown watchdog's thread.
    void setExitStatus (int status)
    {
        exitStatus = status;
        setApplicationReturnValue (status);
    }

    std::atomic<int> exitStatus { 0 };
    // Read by whichever thread meets a lost X connection.
    std::atomic<bool> sessionMade { false };
    bool settingsUsable = true;
    bool settingsUnsaved = false;
    bool askingToQuitUnsaved = false;
    bool unsavedReported = false;
    // Set as the framework's log for the app's lifetime; static, for lines from other threads as it ends.
    inline static AppLog log { JucePlugin_Name };
    // JACK in the app; its start's ways out may come from other threads.
    JackSession jack { JucePlugin_Name, [] (const juce::String& line)
                       { juce::Logger::writeToLog (juce::String (JucePlugin_Name) + ": " + line); } };
    juce::ApplicationProperties properties;
    // Let go after the window system watcher, whose connection it covers too.
    std::unique_ptr<XConnectionLoss> xConnectionLoss;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<AppWindow> window;
    std::unique_ptr<WindowSystemWatcher> windowSystemWatcher;
    // Why the effect cannot take the device's channels, for the log; and the one listening callback
    // on the device the window's holder plays through, which tells it of the device's starts, and
    // the JACK channel watcher whether sound comes. Let go before the window.
    std::unique_ptr<DeviceChannelsCause> deviceChannelsCause;
    std::unique_ptr<DeviceTap> deviceTap;
    // Armed once the session is on disk, for the rest of the shutdown.
    std::optional<TeardownWatchdog> teardownWatchdog;
};
} // namespace

// The wrapper's entry point asks for the application here (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP).
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
