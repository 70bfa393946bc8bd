/*
 * Holds each object's component instance and the kind of instance it was opened as. It also turns
 * the exception being handled into the status a host receives.
 */
#include "Kestrix/backends/au/base/ComponentBase.h"

#include <new>

// Objects made outside the construction hooks count as AudioComponent instances.
ComponentBase::EInstanceType ComponentBase::sNewInstanceType = ComponentBase::kAudioComponentInstance;

// The kind is copied at construction, so later changes to sNewInstanceType don't affect the
// object.
ComponentBase::ComponentBase(AudioComponentInstance instance)
    : mComponentInstance(instance), mInstanceType(sNewInstanceType)
{
}

ComponentBase::~ComponentBase() = default;

AudioComponentDescription ComponentBase::GetComponentDescription() const
{
    AudioComponentDescription description{};
    // A null instance or an unfound component leaves the description all zeros.
    AudioComponent component = mComponentInstance ? AudioComponentInstanceGetComponent(mComponentInstance) : nullptr;
    if (component)
        AudioComponentGetDescription(component, &description);
    return description;
}

OSStatus ComponentBase::ConvertException()
{
    try {
        // Rethrows the exception in flight; called outside a catch block, this ends the program
        // through std::terminate.
        throw;
    } catch (const AUBaseException& e) {
        return e.mError;
    } catch (const std::bad_alloc&) {
        return memFullErr;
    } catch (OSStatus status) {
        // A bare OSStatus and an OSErr are caught as separate types; the OSErr is widened to
        // OSStatus.
        return status;
    } catch (OSErr error) {
        return static_cast<OSStatus>(error);
    } catch (...) {
        return -1;
    }
}

std::recursive_mutex& ComponentBase::ComponentLock()
{
    // Made once, on first use, whichever thread opens first.
    static std::recursive_mutex lock;
    return lock;
}
