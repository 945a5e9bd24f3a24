#include "App/Jack/JackDeviceType.h"

#include "App/Device/DeviceChannels.h"
#include "App/Jack/JackServerLook.h"

JackDeviceType* JackDeviceType::replaceInManager (juce::AudioDeviceManager& manager, const juce::String& helperClientName,
                                                  const juce::String& appClientName)
{
    // The manager hands out its types only as a constant list and deletes a type it removes: the
    // framework's JACK type, whose device (if open) calls back into it, is taken over in its
    // place instead, at the same index, so that the manager's parallel records stay as they are.
    auto& types = const_cast<juce::OwnedArray<juce::AudioIODeviceType>&> (manager.getAvailableDeviceTypes());
    for (int index = 0; index < types.size(); ++index)
    {
        if (types[index]->getTypeName() != jackTypeName || dynamic_cast<JackDeviceType*> (types[index]) != nullptr)
            continue;

        std::unique_ptr<juce::AudioIODeviceType> frameworkType (types[index]);
        auto* replacement = new JackDeviceType (manager, std::move (frameworkType), helperClientName, appClientName);
        types.set (index, replacement, false);
        return replacement;
    }
    return nullptr;
}

JackDeviceType::JackDeviceType (juce::AudioDeviceManager& managerOfTheType, std::unique_ptr<juce::AudioIODeviceType> frameworkType,
                                const juce::String& helperClientName, const juce::String& appClientName)
    : juce::AudioIODeviceType (frameworkType->getTypeName()), manager (managerOfTheType), framework (std::move (frameworkType)),
      helperName (helperClientName), appName (appClientName)
{
    // The framework's type has looked already (the manager looks as it starts).
    takeTheFrameworksLists();
}

bool JackDeviceType::aJackDeviceLives() const
{
    const auto* device = manager.getCurrentAudioDevice();
    return device != nullptr && device->getTypeName() == getTypeName();
}

void JackDeviceType::takeTheFrameworksLists()
{
    inputNames = framework->getDeviceNames (true);
    outputNames = framework->getDeviceNames (false);
}

void JackDeviceType::scanForDevices()
{
    if (! aJackDeviceLives())
    {
        framework->scanForDevices();
        takeTheFrameworksLists();
        lastLookTaken = LookTaken::inThisProcess;
        return;
    }

    JackServerLook look (helperName, appName);
    const auto outcome = look.waitForOutcome (lookBoundMs);
    if (outcome == JackServerLook::Outcome::underWay)
        look.giveUp();
    lastLookTaken = outcome == JackServerLook::Outcome::underWay ? LookTaken::throughTheHelperUnanswered
                                                                 : LookTaken::throughTheHelper;
    if (outcome == JackServerLook::Outcome::answered || outcome == JackServerLook::Outcome::noServer)
    {
        inputNames = look.inputDevices();
        outputNames = look.outputDevices();
    }
}

juce::StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int JackDeviceType::getDefaultDeviceIndex (bool) const
{
    return 0;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    // The framework's type knows its devices by its own lists, which may be older than these.
    const auto index = framework->getIndexOfDevice (device, asInput);
    return index < 0 ? -1 : getDeviceNames (asInput).indexOf (framework->getDeviceNames (asInput)[index]);
}

bool JackDeviceType::hasSeparateInputsAndOutputs() const
{
    return framework->hasSeparateInputsAndOutputs();
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    // The manager lets its device go before it makes the next: the framework may look itself,
    // where its own lists are older than the names asked.
    const auto knows = [this] (const juce::String& name, bool input)
    { return name.isEmpty() || framework->getDeviceNames (input).contains (name); };
    if ((! knows (inputDeviceName, true) || ! knows (outputDeviceName, false)) && ! aJackDeviceLives())
    {
        framework->scanForDevices();
        lastLookTaken = LookTaken::inThisProcess;
    }
    return framework->createDevice (outputDeviceName, inputDeviceName);
}
