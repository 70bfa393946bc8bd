#pragma once
// The entry templates that make a component of a ComponentBase subclass (an Audio Unit or a Carbon view):
// the AudioComponent factory with its plug-in interface, and the Component Manager entry. Both construct
// under the process-wide component lock, tell the constructor which kind of instance it makes, and answer
// every throw with a status. What differs per kind of component is its base class, whose dispatch serves
// the Component Manager entry, and the lookup behind the factory's plug-in interface.

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>

#include "Kestrix/backends/au/base/ComponentBase.h"

// What the factory returns: the plug-in interface, the constructor and destructor of the object, then
// room for the object itself. One block per instance, allocated with malloc.
template <class Base>
struct ComponentPlugInInstance {
    AudioComponentPlugInInterface mPlugInInterface;
    void* (*mConstruct)(void* memory, AudioComponentInstance instance);
    void (*mDestruct)(void* memory);
    void* mPadding[2];
    // Set once the constructor has finished: only a constructed object is ever destroyed.
    Base* mObject;
    alignas(std::max_align_t) unsigned char mInstanceStorage[1];
};

namespace ComponentFactoryDetail {

// Makes an object under the component lock, with the base class told which kind of instance it is;
// a throw from the constructor or the post-construction step leaves nothing made.
template <class Class, class Make, class Unmake>
Class* construct(ComponentBase::EInstanceType type, Make make, Unmake unmake)
{
    std::lock_guard<std::recursive_mutex> lock(ComponentBase::ComponentLock());
    const ComponentBase::EInstanceType saved = ComponentBase::sNewInstanceType;
    ComponentBase::sNewInstanceType = type;
    Class* made = nullptr;
    try {
        made = make();
        made->PostConstructor();
    } catch (...) {
        ComponentBase::sNewInstanceType = saved;
        if (made)
            unmake(made);
        throw;
    }
    ComponentBase::sNewInstanceType = saved;
    return made;
}

}

template <class Class, class Base, AudioComponentMethod (*Lookup)(SInt16)>
class ComponentFactory {
public:
    using Block = ComponentPlugInInstance<Base>;

    // The AudioComponent factory: a new block, or null when memory is short. The description is not used.
    static AudioComponentPlugInInterface* Factory(const AudioComponentDescription*)
    {
        void* memory = std::malloc(offsetof(Block, mInstanceStorage) + sizeof(Class));
        if (!memory)
            return nullptr;
        auto* block = static_cast<Block*>(memory);
        block->mPlugInInterface.Open = Open;
        block->mPlugInInterface.Close = Close;
        block->mPlugInInterface.Lookup = Lookup;
        block->mPlugInInterface.reserved = nullptr;
        block->mConstruct = Construct;
        block->mDestruct = Destruct;
        block->mPadding[0] = block->mPadding[1] = nullptr;
        block->mObject = nullptr;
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
        auto* block = static_cast<Block*>(self);
        if (!block || block->mObject)
            return badComponentInstance;
        return AUGuard([&]() -> OSStatus {
            block->mObject = ComponentFactoryDetail::construct<Class>(
                ComponentBase::kAudioComponentInstance,
                [&] { return static_cast<Class*>(block->mConstruct(block->mInstanceStorage, instance)); },
                [&](Class* made) { block->mDestruct(made); });
            return noErr;
        });
    }

    // The object is destroyed even when its pre-destruction step throws.
    static OSStatus Close(void* self)
    {
        auto* block = static_cast<Block*>(self);
        if (!block)
            return badComponentInstance;
        OSStatus result = noErr;
        if (block->mObject) {
            result = AUGuard([&]() -> OSStatus {
                block->mObject->PreDestructor();
                return noErr;
            });
            block->mDestruct(static_cast<Class*>(block->mObject));
            block->mObject = nullptr;
        }
        std::free(block);
        return result;
    }
};

template <class Class, class Base>
class ComponentManagerEntry {
public:
    // The Component Manager entry: open makes the object and keeps it as the instance's storage; close
    // destroys it (only when open made it); every other selector goes to the base class's dispatch.
    static ComponentResult Dispatch(ComponentParameters* params, Class* object)
    {
        if (!params)
            return paramErr;
        if (params->what == kComponentOpenSelect) {
            return AUGuard([&]() -> OSStatus {
                auto instance = reinterpret_cast<ComponentInstance>(params->params[0]);
                Class* made = ComponentFactoryDetail::construct<Class>(
                    ComponentBase::kComponentMgrInstance, [&] { return new Class(instance); },
                    [](Class* unmade) { delete unmade; });
                SetComponentInstanceStorage(instance, reinterpret_cast<Handle>(made));
                return noErr;
            });
        }
        if (params->what == kComponentCloseSelect) {
            if (!object)
                return noErr;
            const OSStatus result = AUGuard([&]() -> OSStatus {
                object->PreDestructor();
                return noErr;
            });
            auto instance = reinterpret_cast<ComponentInstance>(params->params[0]);
            if (instance)
                SetComponentInstanceStorage(instance, nullptr);
            delete object;
            return result;
        }
        return Base::ComponentEntryDispatch(params, object);
    }
};
