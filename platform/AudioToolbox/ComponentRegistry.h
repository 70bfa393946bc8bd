#pragma once
// The process's component registry and open instances, private to the AudioToolbox library.

#include <atomic>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>

#include "AudioUnit/AudioComponent.h"
#include "AudioUnit/Components.h"

struct OpaqueAudioComponent {
    AudioComponentDescription m_description{};
    std::string m_name;
    UInt32 m_version = 0;
    AudioComponentFactoryFunction m_factory = nullptr;
    ComponentRoutineUPP m_entry = nullptr;
    // An installed component's code, loaded at its first open.
    std::string m_code_path;
    std::string m_factory_symbol;
    std::string m_entry_symbol;
    bool m_installed = false;
    bool m_loaded = false;
    // Left out of searches (unregistered, or forgotten by a rescan); handles given out stay valid.
    bool m_hidden = false;
    std::atomic<int> m_open_instances{0};
};

// An open instance; the handle an AudioUnit or ComponentInstance points to.
struct ComponentInstanceRecord {
    static constexpr UInt32 kOpen = 0x61756F70;  // 'auop'
    UInt32 m_magic = kOpen;
    OpaqueAudioComponent* m_component = nullptr;
    AudioComponentPlugInInterface* m_plugin = nullptr;  // made by the factory
    ComponentRoutineUPP m_entry = nullptr;              // or called through the entry
    Handle m_storage = nullptr;
};

namespace AudioToolboxInternal {

// The instance behind a handle, or null for a null or closed handle.
inline ComponentInstanceRecord* instanceRecord(ComponentInstance instance)
{
    return instance && instance->m_magic == ComponentInstanceRecord::kOpen ? instance : nullptr;
}

// Calls the entry with a selector and arguments packed as Components.h describes: last argument
// first, one long slot each, then the instance.
template <typename... Args>
ComponentResult callEntry(ComponentRoutineUPP entry, Handle storage, ComponentInstance instance, SInt16 selector,
                          Args... args)
{
    static_assert(((sizeof(Args) <= sizeof(long)) && ...), "every argument fits one slot");
    constexpr size_t count = sizeof...(Args);
    struct Packed {
        UInt8 flags;
        UInt8 paramSize;
        SInt16 what;
#if defined(__LP64__)
        UInt32 padding;
#endif
        long params[count + 1];
    } packed{};
    static_assert(offsetof(Packed, params) == offsetof(ComponentParameters, params), "same layout as the platform's");
    packed.paramSize = static_cast<UInt8>(count * sizeof(long));
    packed.what = selector;
    size_t slot = count;
    (void)std::initializer_list<int>{(std::memcpy(&packed.params[--slot], &args, sizeof(Args)), 0)...};
    std::memcpy(&packed.params[count], &instance, sizeof instance);
    return entry(reinterpret_cast<ComponentParameters*>(&packed), storage);
}

// Told by the registry before an instance closes, so listeners drop what refers to it.
void eventServiceUnitClosing(ComponentInstance instance);

}
