#include "App/Jack/JackSession.h"

#include "App/Jack/JackChannelWatcher.h"
#include "App/Jack/JackClientThread.h"
#include "App/Jack/JackDeviceType.h"
#include "App/Jack/JackGraphProbe.h"
#include "App/Jack/JackLibrary.h"
#include "App/Jack/JackStartLook.h"

JackSession::JackSession (const juce::String& appName, Say sayLine) : appClientName (appName), say (std::move (sayLine))
{
}

JackSession::~JackSession()
{
    end();
}

void JackSession::lookBeforeTheWindow()
{
    // Before anything looks for JACK, which would wait on a store left cut short.
    juce::String storeCleanUp;
    JackUserStore::removeIfAbandonedIncomplete (JackUserStore::defaultFolder(), storeCleanUp);
    if (storeCleanUp.isNotEmpty())
        say (storeCleanUp);
    // Kept for every way out of the start, which removes what the start left incomplete there as
    // the end of the start does.
    storeOfTheStart.emplace();
    startsStore = &*storeOfTheStart;

    // Bounded, in a process of its own: a server that does not answer would hold any look of the
    // app's own, and the window, for good.
    JackStartLook look (helperClientName(), appClientName);
    for (const auto& line : look.lines())
        say (line);
    jackKept = look.keepsJack();
    startLook = look.outcome();
    startListing = look.listing();
    if (jackKept)
        JackLibrary::quieten();
}

void JackSession::keepSavedDeviceFromTheWrapper (juce::PropertySet* settings)
{
    auto* file = dynamic_cast<juce::PropertiesFile*> (settings);
    if (! jackKept || file == nullptr)
        return;
    wrapperSettings = file;
    auto setup = file->getXmlValue ("audioSetup");
    if (setup == nullptr || setup->getStringAttribute ("deviceType") != jackTypeName)
        return;

    // The JACK type alone, without a device: the wrapper opens none, and takes no other instead.
    saved.settingsWereDueToBeSaved = file->needsToBeSaved();
    saved.setup = std::move (setup);
    juce::XmlElement typeAlone ("DEVICESETUP");
    typeAlone.setAttribute ("deviceType", jackTypeName);
    file->setValue ("audioSetup", &typeAlone);
}

void JackSession::giveSavedDeviceBackToTheWrapper (juce::PropertySet* settings)
{
    auto* file = dynamic_cast<juce::PropertiesFile*> (settings);
    if (saved.setup == nullptr || file == nullptr)
        return;
    file->setValue ("audioSetup", saved.setup.get());
    // Only as it was read: nothing to save.
    if (! saved.settingsWereDueToBeSaved)
        file->setNeedsToBeSaved (false);
}

void JackSession::offerJack (juce::AudioDeviceManager& devices, const DeviceTap& tap, int inputs, int outputs)
{
    // Unless a way out of the start, on another thread, has taken it meanwhile.
    if (const auto removal = removeWhatTheStartLeftOfTheStore(); removal.isNotEmpty())
    {
        jackKept = false;
        say (removal.substring (1) + " JACK devices are not offered until the app starts without the limit.");
    }

    if (! jackKept)
    {
        // Given up for the run: not offered at all. A JACK device kept from the wrapper is handed
        // back to it, which opens another in its place and keeps the choice.
        if (saved.setup != nullptr)
            devices.initialise (inputs, outputs, saved.setup.get(), true);
        return;
    }

    clientThread = std::make_unique<JackClientThread>();
    clientThread->stopWaitingOnceReadable (quitDescriptor);
    auto type = std::make_unique<JackDeviceType> (*clientThread, helperClientName(), appClientName, say);
    type->takeLook (startLook, startListing);
    devices.addAudioDeviceType (std::move (type));
    openTheSavedDevice (devices, inputs, outputs);

    // Kept as a change is made (the app saves its settings as they change), and over the quit: the
    // watcher is let go before the settings are. The setup it speaks of is saved with it (the
    // wrapper saves the setup only as it quits), so that the two agree on disk after any end.
    const auto keepTypeChosen = [settings = wrapperSettings, &devices] (bool chosen)
    {
        if (settings == nullptr)
            return;
        if (const auto setup = devices.createStateXml())
            settings->setValue ("audioSetup", setup.get());
        if (chosen)
            settings->setValue (typeChosenWithoutDevicesKey, true);
        else
            settings->removeValue (typeChosenWithoutDevicesKey);
    };
    // Only ever kept as true: anything else there means nothing.
    bool typeChosenWithoutDevices = false;
    if (wrapperSettings != nullptr && wrapperSettings->containsKey (typeChosenWithoutDevicesKey))
    {
        typeChosenWithoutDevices = wrapperSettings->getBoolValue (typeChosenWithoutDevicesKey);
        if (! typeChosenWithoutDevices)
            keepTypeChosen (false);
    }
    watcher = std::make_unique<JackChannelWatcher> (
        devices, tap, inputs, outputs, [this] { return std::make_unique<JackGraphProbe> (helperClientName()); },
        [this] { return std::make_unique<JackServerLook> (helperClientName(), appClientName); }, say,
        typeChosenWithoutDevices, keepTypeChosen);
}

void JackSession::openTheSavedDevice (juce::AudioDeviceManager& devices, int inputs, int outputs)
{
    if (saved.setup == nullptr)
    {
        // Nothing saved and nothing opened: the first type with devices, as the wrapper would.
        if (devices.getCurrentAudioDevice() == nullptr && devices.createStateXml() == nullptr)
            devices.initialise (inputs, outputs, nullptr, true);
        return;
    }

    // Opened as the wrapper would have; one that cannot be opened is said, kept as chosen, and
    // opened by the channel watcher once a server offers it (the device says itself why it could
    // not open where the server did not answer, and is no error then).
    const auto error = devices.initialise (inputs, outputs, saved.setup.get(), false);
    if (error.isEmpty())
        return;
    const auto input = saved.setup->getStringAttribute ("audioInputDeviceName");
    const auto output = saved.setup->getStringAttribute ("audioOutputDeviceName");
    const auto why = startLook == JackServerLook::Outcome::noServer ? juce::String ("no JACK server runs")
                     : error.startsWith ("No such device")          ? juce::String ("the JACK server does not offer it")
                                                                    : error.upToFirstOccurrenceOf ("\n", false, false);
    say ("the JACK device chosen (\"" + (output.isNotEmpty() ? output : input) + "\") could not be opened as the app started ("
         + why + "): the app opens it by itself once a JACK server offers it.");
}

juce::String JackSession::removeWhatTheStartLeftOfTheStore()
{
    juce::String said;
    if (const auto* store = startsStore.exchange (nullptr); store != nullptr && store->removeWhatThisStartLeftIncomplete (said))
        return " " + said;
    return {};
}

void JackSession::beginEnding()
{
    if (clientThread != nullptr)
        clientThread->stopWaitingForCalls();
    // Before the settings are saved for the last time.
    if (watcher != nullptr)
        watcher->keepTheChoiceAsTheAppEnds();
    watcher = nullptr;
}

void JackSession::end()
{
    watcher = nullptr;
    clientThread = nullptr;
}
