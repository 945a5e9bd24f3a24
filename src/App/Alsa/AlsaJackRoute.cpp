#include "App/Alsa/AlsaJackRoute.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unordered_map>

namespace
{
// How far an open follows (alsa-lib 1.2.8, src/pcm/pcm.c): it counts the named PCMs it goes
// through in a row, a name met in a definition counting one more than that definition, and refuses
// a named slave of one counted SND_CONF_MAX_HOPS (include/local.h); an inline slave starts the
// count again. So 65 named PCMs in a row open, and no more.
constexpr int alsasMostNamedHops = 64;

// ALSA nests inline slaves as deep as its parser reads them and opens every slave of a multi: no
// bound of its own there. The walk, on its caller's stack too, stops far past any real set-up:
// at this many PCMs nested, or this many names followed for one name asked (each counted, also
// where an earlier walk has the answer, so that asking again answers alike).
constexpr int mostNestedPcms = 1000;
constexpr int mostNamesFollowed = 4096;

// The JACK plug-in's entry and file, as ALSA names them for the type "jack" where no pcm_type
// definition says otherwise ("_snd_pcm_<type>_open" in "libasound_module_pcm_<type>.so").
constexpr const char* jackPlugInEntry = "_snd_pcm_jack_open";
constexpr const char* jackPlugInFile = "libasound_module_pcm_jack.so";

// Unsure: the walk could not finish within its bounds, which is taken as leading to JACK.
enum class Route
{
    safe,
    jack,
    unsure
};

const char* stringOf (snd_config_t* node)
{
    const char* text = nullptr;
    return node != nullptr && snd_config_get_string (node, &text) >= 0 ? text : nullptr;
}

snd_config_t* childOf (snd_config_t* node, const char* id)
{
    snd_config_t* child = nullptr;
    return snd_config_get_type (node) == SND_CONFIG_TYPE_COMPOUND && snd_config_search (node, id, &child) >= 0 ? child
                                                                                                           : nullptr;
}

bool isJackPlugInFile (const char* lib)
{
    if (lib == nullptr)
        return false;
    const auto* slash = std::strrchr (lib, '/');
    return std::strcmp (slash != nullptr ? slash + 1 : lib, jackPlugInFile) == 0;
}

// A definition as an expansion hands it out: a copy of the walk's own, deleted with it.
struct ExpandedDefinition
{
    ExpandedDefinition() = default;
    ExpandedDefinition (const ExpandedDefinition&) = delete;
    ExpandedDefinition& operator= (const ExpandedDefinition&) = delete;
    ~ExpandedDefinition()
    {
        if (node != nullptr)
            snd_config_delete (node);
    }

    snd_config_t* node = nullptr;
};

// ALSA's configuration as an open reads it now, held for a scope; null where there is none.
struct ConfigurationNow
{
    ConfigurationNow()
    {
        if (snd_config_update_ref (&top) < 0)
            top = nullptr;
    }
    ~ConfigurationNow()
    {
        if (top != nullptr)
            snd_config_unref (top);
    }
    ConfigurationNow (const ConfigurationNow&) = delete;
    ConfigurationNow& operator= (const ConfigurationNow&) = delete;

    snd_config_t* top = nullptr;
};

template <typename Function>
Function* nextDefinitionOf (const char* name)
{
    return reinterpret_cast<Function*> (dlsym (RTLD_NEXT, name));
}

using PcmOpen = int (snd_pcm_t**, const char*, snd_pcm_stream_t, int);
using NameHint = int (int, const char*, void***);

} // namespace

// The walk follows a configuration as an open would, and keeps what it learnt of each name and
// type for the next name asked of the same configuration.
struct AlsaJackRoute::PcmRoutes::Walk
{
    enum class Walked
    {
        now, // on the way to the definition being walked: met again, it is a loop
        safe,
        jack
    };

    snd_config_t* root;
    std::unordered_map<std::string, Walked> names {};
    std::unordered_map<std::string, bool> typesOpeningJack {};
    int nested = 0;
    int followed = 0;

    Route ofTopName (const char* name)
    {
        nested = 0;
        followed = 0;
        return ofName (name, 0);
    }

    // A PCM named, as snd_pcm_open_noupdate opens it: its definition, or the name it stands for.
    Route ofName (const char* name, int hops)
    {
        if (name == nullptr)
            return Route::safe;
        if (hops > alsasMostNamedHops || ++followed > mostNamesFollowed)
            return Route::unsure;

        const std::string key (name);
        const auto [entry, isNew] = names.try_emplace (key, Walked::now);
        if (! isNew)
            return entry->second == Walked::safe ? Route::safe : entry->second == Walked::jack ? Route::jack : Route::unsure;
        auto& walked = entry->second; // a reference outlives the map's rehashing, an iterator not

        auto route = Route::safe; // a name ALSA does not find, it does not open
        ExpandedDefinition definition;
        if (snd_config_search_definition (root, "pcm", name, &definition.node) >= 0)
        {
            const auto* standsFor = stringOf (definition.node);
            route = standsFor != nullptr ? ofName (standsFor, hops + 1) : ofDefinition (definition.node, hops);
        }

        // What a bound cut short may finish from another start: it is not kept.
        if (route == Route::unsure)
            names.erase (key);
        else
            walked = route == Route::jack ? Walked::jack : Walked::safe;
        return route;
    }

    // A PCM's definition, as snd_pcm_open_conf opens it: its type's plug-in, given what it opens.
    Route ofDefinition (snd_config_t* pcm, int hops)
    {
        const auto* type = stringOf (childOf (pcm, "type"));
        if (type == nullptr)
            return Route::safe; // ALSA refuses a definition without one
        if (typeOpensJack (type))
            return Route::jack;
        if (nested >= mostNestedPcms)
            return Route::unsure;

        ++nested;
        auto route = Route::safe;
        snd_config_iterator_t i, next;
        snd_config_for_each (i, next, pcm)
        {
            auto* child = snd_config_iterator_entry (i);
            const char* id = nullptr;
            if (snd_config_get_id (child, &id) < 0 || id == nullptr)
                continue;

            if (std::strcmp (id, "slave") == 0 || std::strcmp (id, "playback") == 0 || std::strcmp (id, "capture") == 0)
                route = ofSlave (child, hops);
            else if (std::strcmp (id, "slaves") == 0 && snd_config_get_type (child) == SND_CONFIG_TYPE_COMPOUND)
            {
                // A multi's; its bindings name these by their keys.
                snd_config_iterator_t j, nextSlave;
                snd_config_for_each (j, nextSlave, child)
                {
                    route = ofSlave (snd_config_iterator_entry (j), hops);
                    if (route != Route::safe)
                        break;
                }
            }
            else if (std::strcmp (id, "fallback") == 0 || std::strcmp (id, "slavepcm") == 0)
                route = ofName (stringOf (child), 0); // opened anew, by the PulseAudio and A52 plug-ins

            if (route != Route::safe)
                break;
        }
        --nested;
        return route;
    }

    // A slave, as snd_pcm_slave_conf reads it: a pcm_slave definition named, or one inline, whose
    // pcm is a PCM named or one inline.
    Route ofSlave (snd_config_t* slave, int hops)
    {
        ExpandedDefinition named;
        if (const auto* name = stringOf (slave))
        {
            if (++followed > mostNamesFollowed)
                return Route::unsure;
            if (snd_config_search_definition (root, "pcm_slave", name, &named.node) < 0)
                return Route::safe;
            slave = named.node;
        }

        auto* pcm = childOf (slave, "pcm");
        if (pcm == nullptr)
            return Route::safe;
        if (const auto* name = stringOf (pcm))
            return ofName (name, hops + 1);
        return ofDefinition (pcm, 0); // an inline slave starts ALSA's count again
    }

    // Whether ALSA would open a PCM of this type through its JACK plug-in, as snd_pcm_open_conf
    // finds a type's entry and file: a pcm_type definition's "open" and "lib", or those made
    // from the type's name. Either one the plug-in's is taken as its.
    bool typeOpensJack (const char* type)
    {
        const auto [entry, isNew] = typesOpeningJack.try_emplace (type, false);
        if (isNew)
        {
            ExpandedDefinition definition;
            const char* entryName = nullptr;
            const char* lib = nullptr;
            if (snd_config_search_definition (root, "pcm_type", type, &definition.node) >= 0)
            {
                entryName = stringOf (childOf (definition.node, "open"));
                lib = stringOf (childOf (definition.node, "lib"));
            }
            const auto entersJack = entryName != nullptr ? std::strcmp (entryName, jackPlugInEntry) == 0
                                                         : std::strcmp (type, "jack") == 0;
            entry->second = entersJack || isJackPlugInFile (lib);
        }
        return entry->second;
    }
};

namespace AlsaJackRoute
{
PcmRoutes::PcmRoutes (snd_config_t* root) : walk (std::make_unique<Walk> (Walk { root }))
{
}

PcmRoutes::~PcmRoutes() = default;

bool PcmRoutes::leadsToJack (const char* pcmName)
{
    if (walk->root == nullptr || pcmName == nullptr || *pcmName == '\0')
        return false;
    return walk->ofTopName (pcmName) != Route::safe;
}

bool pcmLeadsToJack (snd_config_t* root, const char* pcmName)
{
    return PcmRoutes (root).leadsToJack (pcmName);
}

bool pcmLeadsToJack (const char* pcmName)
{
    const ConfigurationNow configuration;
    return configuration.top != nullptr && pcmLeadsToJack (configuration.top, pcmName);
}
} // namespace AlsaJackRoute

// The two entry points the framework's ALSA type calls, defined in the app (the link keeps them,
// see CMakeLists.txt), each passing on to ALSA's own.
extern "C" int snd_pcm_open (snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode)
{
    static auto* const alsasOwn = nextDefinitionOf<PcmOpen> ("snd_pcm_open");

    if (pcm != nullptr)
        *pcm = nullptr;
    if (alsasOwn == nullptr)
        return -ENOSYS;
    if (AlsaJackRoute::pcmLeadsToJack (name))
        return -ENODEV;
    return alsasOwn (pcm, name, stream, mode);
}

extern "C" int snd_device_name_hint (int card, const char* iface, void*** hints)
{
    static auto* const alsasOwn = nextDefinitionOf<NameHint> ("snd_device_name_hint");

    if (alsasOwn == nullptr)
        return -ENOSYS;

    const auto result = alsasOwn (card, iface, hints);
    if (result < 0 || hints == nullptr || *hints == nullptr || (iface != nullptr && std::strcmp (iface, "pcm") != 0))
        return result;

    const ConfigurationNow configuration;
    if (configuration.top == nullptr)
        return result; // then no open finds a configuration either

    // The hints leading to JACK are let go and the rest moved up over them, so that the list stays
    // one array ending in null, as snd_device_name_free_hint frees it.
    AlsaJackRoute::PcmRoutes routes (configuration.top);
    auto** entries = *hints;
    auto kept = entries;
    for (auto** entry = entries; *entry != nullptr; ++entry)
    {
        auto* name = snd_device_name_get_hint (*entry, "NAME");
        const auto leadsToJack = routes.leadsToJack (name);
        std::free (name);

        if (leadsToJack)
            std::free (*entry);
        else
            *kept++ = *entry;
    }
    *kept = nullptr;
    return result;
}
