#pragma once
// The entry templates that make a component of an AUBase subclass: the AudioComponent factory with its
// plug-in interface, and the Component Manager entry. Both construct under the process-wide component
// lock, tell the constructor which kind of instance it makes, and answer every throw with a status.

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>

#include "Kestrix/backends/au/base/AUBase.h"

// The entries behind a factory's Lookup: each finds the unit behind the plug-in interface.
struct AUMethodLookup {
    static AUBase* Unit(void* self);
    static AudioComponentMethod Lookup(SInt16 selector);
};

// What the factory returns: the plug-in interface, the constructor and destructor of the unit, then
// room for the unit itself. One block per instance, allocated with malloc.
struct AudioComponentPlugInInstance {
    AudioComponentPlugInInterface mPlugInInterface;
    void* (*mConstruct)(void* memory, AudioComponentInstance instance);
    void (*mDestruct)(void* memory);
    void* mPadding[2];
    // Set once the constructor has finished: only a constructed unit is ever destroyed.
    AUBase* mUnit;
    alignas(std::max_align_t) unsigned char mInstanceStorage[1];
};

template <class Class>
class AUBaseFactory {
public:
    // The AudioComponent factory: a new block, or null when memory is short. The description is not used.
    static AudioComponentPlugInInterface* Factory(const AudioComponentDescription*)
    {
        void* memory = std::malloc(offsetof(AudioComponentPlugInInstance, mInstanceStorage) + sizeof(Class));
        if (!memory)
            return nullptr;
        auto* block = static_cast<AudioComponentPlugInInstance*>(memory);
        block->mPlugInInterface.Open = Open;
        block->mPlugInInterface.Close = Close;
        block->mPlugInInterface.Lookup = AUMethodLookup::Lookup;
        block->mPlugInInterface.reserved = nullptr;
        block->mConstruct = Construct;
        block->mDestruct = Destruct;
        block->mPadding[0] = block->mPadding[1] = nullptr;
        block->mUnit = nullptr;
        return &block->mPlugInInterface;
    }

private:
    static void* Construct(void* memory, AudioComponentInstance instance)
    {
        if (memory)
            new (memory) Class(instance);
        return memory;
    }

    static void Destruct(void* memory) { static_cast<Class*>(memory)->~Class(); }

    static OSStatus Open(void* self, AudioComponentInstance instance)
    {
        auto* block = static_cast<AudioComponentPlugInInstance*>(self);
        if (!block || block->mUnit)
            return badComponentInstance;
        return AUGuard([&]() -> OSStatus {
            std::lock_guard<std::recursive_mutex> lock(ComponentBase::ComponentLock());
            const ComponentBase::EInstanceType saved = ComponentBase::sNewInstanceType;
            ComponentBase::sNewInstanceType = ComponentBase::kAudioComponentInstance;
            Class* unit = nullptr;
            try {
                unit = static_cast<Class*>(block->mConstruct(block->mInstanceStorage, instance));
                unit->PostConstructor();
            } catch (...) {
                ComponentBase::sNewInstanceType = saved;
                if (unit)
                    block->mDestruct(unit);
                throw;
            }
            ComponentBase::sNewInstanceType = saved;
            block->mUnit = unit;
            return noErr;
        });
    }

    static OSStatus Close(void* self)
    {
        auto* block = static_cast<AudioComponentPlugInInstance*>(self);
        if (!block)
            return badComponentInstance;
        OSStatus result = noErr;
        if (block->mUnit) {
            result = AUGuard([&]() -> OSStatus {
                block->mUnit->PreDestructor();
                return noErr;
            });
            block->mDestruct(block->mUnit);
            block->mUnit = nullptr;
        }
        std::free(block);
        return result;
    }
};

template <class Class>
class ComponentEntryPoint {
public:
    // The Component Manager entry: open makes the unit and keeps it as the instance's storage; close
    // destroys it (only when open made it); every other selector goes to the unit's dispatch.
    static ComponentResult Dispatch(ComponentParameters* params, Class* unit)
    {
        if (!params)
            return kAudio_ParamError;
        if (params->what == kComponentOpenSelect) {
            return AUGuard([&]() -> OSStatus {
                auto instance = reinterpret_cast<ComponentInstance>(params->params[0]);
                std::lock_guard<std::recursive_mutex> lock(ComponentBase::ComponentLock());
                const ComponentBase::EInstanceType saved = ComponentBase::sNewInstanceType;
                ComponentBase::sNewInstanceType = ComponentBase::kComponentMgrInstance;
                Class* made = nullptr;
                try {
                    made = new Class(instance);
                    made->PostConstructor();
                } catch (...) {
                    ComponentBase::sNewInstanceType = saved;
                    delete made;
                    throw;
                }
                ComponentBase::sNewInstanceType = saved;
                SetComponentInstanceStorage(instance, reinterpret_cast<Handle>(made));
                return noErr;
            });
        }
        if (params->what == kComponentCloseSelect) {
            if (!unit)
                return noErr;
            const OSStatus result = AUGuard([&]() -> OSStatus {
                unit->PreDestructor();
                return noErr;
            });
            auto instance = reinterpret_cast<ComponentInstance>(params->params[0]);
            if (instance)
                SetComponentInstanceStorage(instance, nullptr);
            delete unit;
            return result;
        }
        return AUBase::ComponentEntryDispatch(params, unit);
    }
};
