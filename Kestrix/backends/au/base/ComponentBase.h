#pragma once
// The root of every Audio Unit object a component makes: its component instance, the construction
// hooks the entry points call, and the mapping of exceptions to the status codes hosts receive.

#include <mutex>

#include <AudioUnit/AudioUnit.h>

// Thrown by the base classes with the status the host should receive.
struct AUBaseException {
    OSStatus mError;
};

inline void ThrowAUError(OSStatus error)
{
    throw AUBaseException{error};
}

class ComponentBase {
public:
    // How the object being constructed was opened; the entry templates set it under the component lock.
    enum EInstanceType { kAudioComponentInstance, kComponentMgrInstance };

    explicit ComponentBase(AudioComponentInstance instance);
    virtual ~ComponentBase();

    // Called once right after construction (elements are made here), and once before destruction.
    virtual void PostConstructor() {}
    virtual void PreDestructor() {}
    virtual UInt32 Version() { return 0; }

    AudioComponentInstance GetComponentInstance() const { return mComponentInstance; }
    // The registered description of the component this object was opened from (zeros when unknown).
    AudioComponentDescription GetComponentDescription() const;
    EInstanceType InstanceType() const { return mInstanceType; }

    // Inside a catch block: the status of the exception being handled.
    static OSStatus ConvertException();

    // The process-wide recursive lock that serializes construction, and the kind of instance being made.
    static std::recursive_mutex& ComponentLock();
    static EInstanceType sNewInstanceType;

    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;

private:
    AudioComponentInstance mComponentInstance;
    EInstanceType mInstanceType;
};

// Runs `body` and answers its status, or the mapped status of what it threw: nothing crosses an entry.
template <class Body>
OSStatus AUGuard(Body&& body)
{
    try {
        return body();
    } catch (...) {
        return ComponentBase::ConvertException();
    }
}
