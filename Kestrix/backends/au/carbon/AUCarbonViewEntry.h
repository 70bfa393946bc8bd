#pragma once
// The entries that make a Carbon view component of an AUCarbonViewBase subclass: the Component Manager
// entry and the AudioComponent factory. Both construct under the process-wide component lock, and answer
// every throw with a status; the factory's lookup answers only the view's own selectors.

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>

#include "Kestrix/backends/au/carbon/AUCarbonViewBase.h"

template <class Class>
class AUCarbonViewEntryPoint {
public:
    // Open makes the view and keeps it as the instance's storage; close destroys it (only when open made
    // it); every other selector goes to the view's dispatch.
    static ComponentResult Dispatch(ComponentParameters* params, Class* view)
    {
        if (!params)
            return paramErr;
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
            if (!view)
                return noErr;
            const OSStatus result = AUGuard([&]() -> OSStatus {
                view->PreDestructor();
                return noErr;
            });
            auto instance = reinterpret_cast<ComponentInstance>(params->params[0]);
            if (instance)
                SetComponentInstanceStorage(instance, nullptr);
            delete view;
            return result;
        }
        return AUCarbonViewBase::ComponentEntryDispatch(params, view);
    }
};

// What the factory returns: the plug-in interface, the constructor and destructor of the view, then room
// for the view itself. One block per instance, allocated with malloc.
struct AUCarbonViewPlugInInstance {
    AudioComponentPlugInInterface mPlugInInterface;
    void* (*mConstruct)(void* memory, AudioComponentInstance instance);
    void (*mDestruct)(void* memory);
    void* mPadding[2];
    // Set once the constructor has finished: only a constructed view is ever destroyed.
    AUCarbonViewBase* mView;
    alignas(std::max_align_t) unsigned char mInstanceStorage[1];
};

struct AUCarbonViewLookup {
    static AudioComponentMethod Lookup(SInt16 selector);
};

template <class Class>
class AUCarbonViewFactory {
public:
    static AudioComponentPlugInInterface* Factory(const AudioComponentDescription*)
    {
        void* memory = std::malloc(offsetof(AUCarbonViewPlugInInstance, mInstanceStorage) + sizeof(Class));
        if (!memory)
            return nullptr;
        auto* block = static_cast<AUCarbonViewPlugInInstance*>(memory);
        block->mPlugInInterface.Open = Open;
        block->mPlugInInterface.Close = Close;
        block->mPlugInInterface.Lookup = AUCarbonViewLookup::Lookup;
        block->mPlugInInterface.reserved = nullptr;
        block->mConstruct = Construct;
        block->mDestruct = Destruct;
        block->mPadding[0] = block->mPadding[1] = nullptr;
        block->mView = nullptr;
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
        auto* block = static_cast<AUCarbonViewPlugInInstance*>(self);
        if (!block || block->mView)
            return badComponentInstance;
        return AUGuard([&]() -> OSStatus {
            std::lock_guard<std::recursive_mutex> lock(ComponentBase::ComponentLock());
            const ComponentBase::EInstanceType saved = ComponentBase::sNewInstanceType;
            ComponentBase::sNewInstanceType = ComponentBase::kAudioComponentInstance;
            Class* view = nullptr;
            try {
                view = static_cast<Class*>(block->mConstruct(block->mInstanceStorage, instance));
                view->PostConstructor();
            } catch (...) {
                ComponentBase::sNewInstanceType = saved;
                if (view)
                    block->mDestruct(view);
                throw;
            }
            ComponentBase::sNewInstanceType = saved;
            block->mView = view;
            return noErr;
        });
    }

    static OSStatus Close(void* self)
    {
        auto* block = static_cast<AUCarbonViewPlugInInstance*>(self);
        if (!block)
            return badComponentInstance;
        OSStatus result = noErr;
        if (block->mView) {
            result = AUGuard([&]() -> OSStatus {
                block->mView->PreDestructor();
                block->mDestruct(block->mView);
                return noErr;
            });
            block->mView = nullptr;
        }
        std::free(block);
        return result;
    }
};
