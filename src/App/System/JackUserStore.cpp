#include "App/System/JackUserStore.h"

#include <sys/resource.h>
#include <unistd.h>

namespace
{
bool fileSizeLimitIsSet()
{
    rlimit limit {};
    return ::getrlimit (RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

// What the JACK library and its database make in the store.
bool isStoreFile (const juce::String& name)
{
    return name.startsWith ("__db.") || name == "metadata.db" || name == "DB_CONFIG";
}
} // namespace

JackUserStore::JackUserStore (const juce::File& storeFolder)
    : folder (storeFolder), mayBeLeftIncomplete (fileSizeLimitIsSet() && ! storeFolder.exists())
{
}

juce::File JackUserStore::defaultFolder()
{
    return juce::File ("/dev/shm/jack_db-" + juce::String ((int) ::getuid()));
}

bool JackUserStore::isComplete (const juce::File& storeFolder)
{
    if (! storeFolder.getChildFile ("__db.001").existsAsFile() || ! storeFolder.getChildFile ("metadata.db").existsAsFile())
        return false;

    for (const auto& file : storeFolder.findChildFiles (juce::File::findFiles, false))
        if (isStoreFile (file.getFileName()) && file.getSize() == 0)
            return false;
    return true;
}

bool JackUserStore::removeWhatThisStartLeftIncomplete (juce::String& whyRemoved) const
{
    if (! mayBeLeftIncomplete || ! folder.isDirectory() || isComplete (folder))
        return false;

    // The folder was not there when the app started: all in it was made since, and only names the
    // library gives are removed; anything else keeps the folder.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        if (isStoreFile (file.getFileName()))
            file.deleteFile();
    folder.deleteFile();

    whyRemoved = "JACK's store for this user (\"" + folder.getFullPathName()
                 + "\") could not be made under this start's file-size limit, so what was begun of it is removed "
                   "and JACK devices are not offered until the app starts without the limit.";
    return true;
}
