/*
 * Registers two test audio components whose shared factory builds an AUPlugIn subclass that
 * answers the version and controller properties and parameter info as a chosen mode dictates. The
 * factory takes no arguments, so the OtherBuildUnit constructor passes the mode through a global
 * before AudioComponentInstanceNew. The new object copies that mode and stores itself in a second
 * global, which the constructor keeps as the effect. The mode must be set before each instance is
 * made, and changing it later leaves earlier units as they were.
 */
#include "tests/au_editor/OtherBuildUnit.h"

#include <cstring>
#include <stdexcept>

#include "Kestrix/backends/au/AUPlugIn.h"
#include "Kestrix/backends/au/base/ComponentEntry.h"

namespace Brevane::AUEditorTest {
namespace {

OtherBuildUnit::Mode g_mode = OtherBuildUnit::Mode::sameBuild;
AUControllerIntf* g_made = nullptr;

class Impostor : public AUPlugIn {
public:
    // Each instance keeps the mode that was in force when it was made.
    explicit Impostor(AudioComponentInstance instance) : AUPlugIn(instance), m_mode(g_mode) { g_made = this; }

    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32& size,
                             bool& writable) override
    {
        // The base answer comes first so that size and writable are filled in; the modes then
        // overwrite the size or replace the result with an error.
        const OSStatus result = AUPlugIn::GetPropertyInfo(id, scope, element, size, writable);
        if (id == kAUPlugInVersionProperty && m_mode == Mode::noVersion)
            return kAudioUnitErr_InvalidProperty;
        if (id == kAUPlugInVersionProperty && m_mode == Mode::shortVersion)
            size = 16;
        if (id == kAUPlugInControllerProperty && m_mode == Mode::shortController)
            size = 4;
        return result;
    }

    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data) override
    {
        // This is checked before the base call, so nothing is written to data in this mode.
        if (id == kAUPlugInVersionProperty && m_mode == Mode::noVersion)
            return kAudioUnitErr_InvalidProperty;
        const OSStatus result = AUPlugIn::GetProperty(id, scope, element, data);
        if (result != noErr)
            return result;
        // The record is copied out and back with memcpy because data is untyped; a build of 0 is
        // answered as 1.
        if (id == kAUPlugInVersionProperty && m_mode == Mode::otherVersion) {
            PlugIn::VersionInfo version;
            std::memcpy(&version, data, sizeof version);
            ++version.build;
            std::memcpy(data, &version, sizeof version);
        }
        if (id == kAUPlugInControllerProperty && m_mode == Mode::nullController)
            std::memset(data, 0, sizeof(AUControllerIntf*));
        return noErr;
    }

    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) override
    {
        if (m_mode == Mode::fewParameters && id >= 3)
            return kAudioUnitErr_InvalidParameter;
        return AUPlugIn::GetParameterInfo(scope, id, info);
    }

private:
    using Mode = OtherBuildUnit::Mode;
    Mode m_mode;
};

AudioComponentPlugInInterface* impostorFactory(const AudioComponentDescription* description)
{
    return AUBaseFactory<Impostor>::Factory(description);
}

// Registered once per description; found by the returned component, never by search.
AudioComponent component(bool otherProduct)
{
    // Both statics are initialized on the first call, whichever product is asked for.
    static AudioComponent same = [] {
        const AudioComponentDescription d{kAudioUnitType_Effect, 0x4C6D766F /* Lmvo */, 0x4272766E /* Brvn */, 0, 0};
        return AudioComponentRegister(&d, CFSTR("Brevane: Lumivo (test)"), 0x10308, impostorFactory);
    }();
    static AudioComponent other = [] {
        const AudioComponentDescription d{kAudioUnitType_Effect, 0x4F746872 /* Othr */, 0x4272766E /* Brvn */, 0, 0};
        return AudioComponentRegister(&d, CFSTR("Brevane: Other"), 0x10308, impostorFactory);
    }();
    return otherProduct ? other : same;
}

}

OtherBuildUnit::OtherBuildUnit(Mode mode)
{
    g_mode = mode;
    // Cleared so that the effect kept below can only come from this instance.
    g_made = nullptr;
    if (AudioComponentInstanceNew(component(mode == Mode::otherProduct), &m_unit) != noErr)
        throw std::runtime_error("Cannot open the test unit");
    m_effect = g_made;
}

OtherBuildUnit::~OtherBuildUnit()
{
    AudioComponentInstanceDispose(m_unit);
}


}
