#include "App/Alsa/AlsaJackRoute.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace
{
// A walk through a configuration of the user's is bounded: links that loop, or a tree of slaves
// far deeper than any real set-up, end it with the answer "not JACK".
constexpr int mostStepsDown = 12;
constexpr int mostDefinitionsLooked = 64;

struct RouteWalk
{
    snd_config_t* root;
    int definitionsLooked = 0;

    // A named definition under "pcm" or "pcm_slave", expanded as an open expands it.
    bool definitionLeadsToJack (const char* base, const char* name, int depth)
    {
        if (name == nullptr || depth > mostStepsDown || ++definitionsLooked > mostDefinitionsLooked)
            return false;

        snd_config_t* definition = nullptr;
        if (snd_config_search_definition (root, base, name, &definition) < 0 || definition == nullptr)
            return false;

        const auto leads = nodeLeadsToJack (definition, depth + 1);
        snd_config_delete (definition);
        return leads;
    }

    bool nodeLeadsToJack (snd_config_t* node, int depth)
    {
        if (depth > mostStepsDown)
            return false;

        if (snd_config_get_type (node) == SND_CONFIG_TYPE_STRING) // a PCM referred to by its name
            return definitionLeadsToJack ("pcm", stringOf (node), depth);

        if (snd_config_get_type (node) != SND_CONFIG_TYPE_COMPOUND)
            return false;

        snd_config_iterator_t i, next;
        snd_config_for_each (i, next, node)
        {
            auto* child = snd_config_iterator_entry (i);
            const char* id = nullptr;
            if (snd_config_get_id (child, &id) < 0 || id == nullptr)
                continue;

            const auto childIsString = snd_config_get_type (child) == SND_CONFIG_TYPE_STRING;

            if (std::strcmp (id, "type") == 0)
            {
                const auto* type = childIsString ? stringOf (child) : nullptr;
                if (type != nullptr && std::strcmp (type, "jack") == 0)
                    return true;
            }
            else if (std::strcmp (id, "pcm") == 0)
            {
                if (nodeLeadsToJack (child, depth + 1))
                    return true;
            }
            else if (childIsString && (std::strcmp (id, "slave") == 0 || isSlavesList (node)))
            {
                // A slave named: a pcm_slave definition, which holds the PCM.
                if (definitionLeadsToJack ("pcm_slave", stringOf (child), depth + 1))
                    return true;
            }
            else if (snd_config_get_type (child) == SND_CONFIG_TYPE_COMPOUND && std::strcmp (id, "hint") != 0)
            {
                // slave { pcm ... }, playback { pcm ... }, slaves { a { pcm ... } }, ...
                if (nodeLeadsToJack (child, depth + 1))
                    return true;
            }
        }
        return false;
    }

    static bool isSlavesList (snd_config_t* node)
    {
        const char* id = nullptr;
        return snd_config_get_id (node, &id) >= 0 && id != nullptr && std::strcmp (id, "slaves") == 0;
    }

    static const char* stringOf (snd_config_t* node)
    {
        const char* text = nullptr;
        return snd_config_get_string (node, &text) >= 0 ? text : nullptr;
    }
};

template <typename Function>
Function* nextDefinitionOf (const char* name)
{
    return reinterpret_cast<Function*> (dlsym (RTLD_NEXT, name));
}

using PcmOpen = int (snd_pcm_t**, const char*, snd_pcm_stream_t, int);
using NameHint = int (int, const char*, void***);

} // namespace

namespace AlsaJackRoute
{
bool pcmLeadsToJack (snd_config_t* root, const char* pcmName)
{
    if (root == nullptr || pcmName == nullptr || *pcmName == '\0')
        return false;
    RouteWalk walk { root };
    return walk.definitionLeadsToJack ("pcm", pcmName, 0);
}

bool pcmLeadsToJack (const char* pcmName)
{
    snd_config_t* top = nullptr;
    if (snd_config_update_ref (&top) < 0 || top == nullptr)
        return false;
    const auto leads = pcmLeadsToJack (top, pcmName);
    snd_config_unref (top);
    return leads;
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

    // The hints leading to JACK are let go and the rest moved up over them, so that the list stays
    // one array ending in null, as snd_device_name_free_hint frees it.
    auto** entries = *hints;
    auto kept = entries;
    for (auto** entry = entries; *entry != nullptr; ++entry)
    {
        auto* name = snd_device_name_get_hint (*entry, "NAME");
        const auto leadsToJack = AlsaJackRoute::pcmLeadsToJack (name);
        std::free (name);

        if (leadsToJack)
            std::free (*entry);
        else
            *kept++ = *entry;
    }
    *kept = nullptr;
    return result;
}
