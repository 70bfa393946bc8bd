/*
 * Implements the VST3 class factory over a list of class records, each a PClassInfo2 that
 * registerClass copies in with a create function and its context. The getters copy out of that
 * list by index. createInstance finds a class by its identifier, builds it and hands back the
 * requested interface. The object starts with one reference and deletes itself when release brings
 * the count to zero, and its destructor clears gPluginFactory while that still points here.
 */
#include "Kestrix/backends/vst3/sdk/PluginFactory.h"

#include <cstring>

#include "pluginterfaces/base/ustring.h"

namespace Steinberg {

IPluginFactory* gPluginFactory = nullptr;

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : m_info(info) {}

CPluginFactory::~CPluginFactory()
{
    // The module pointer is cleared only when it names this factory, so destroying any other
    // factory leaves it alone.
    if (gPluginFactory == this)
        gPluginFactory = nullptr;
}

bool CPluginFactory::registerClass(const PClassInfo2* info, FUnknown* (*createFunc)(void*), void* context)
{
    if (!info || !createFunc)
        return false;
    try {
        // push_back may throw when allocation fails; that becomes false and leaves the list as it
        // was.
        m_classes.push_back(ClassEntry{*info, createFunc, context});
    } catch (...) {
        return false;
    }
    return true;
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID _iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(_iid, IPluginFactory::iid) || FUnknownPrivate::iidEqual(_iid, FUnknown::iid)
        || FUnknownPrivate::iidEqual(_iid, IPluginFactory2::iid)
        || FUnknownPrivate::iidEqual(_iid, IPluginFactory3::iid)) {
        // Every supported identifier hands out the IPluginFactory3 view, which also serves as the
        // older interfaces and as FUnknown; the added reference belongs to the caller.
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef()
{
    return static_cast<uint32>(FUnknownPrivate::atomicAdd(m_ref_count, 1));
}

uint32 PLUGIN_API CPluginFactory::release()
{
    const int32 count = FUnknownPrivate::atomicAdd(m_ref_count, -1);
    // atomicAdd yields the count after the change, so zero means this was the last reference.
    if (count == 0) {
        delete this;
        return 0;
    }
    return static_cast<uint32>(count);
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (!info)
        return kInvalidArgument;
    std::memcpy(info, &m_info, sizeof(PFactoryInfo));
    return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses()
{
    return static_cast<int32>(m_classes.size());
}

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    if (!info || index < 0 || index >= countClasses())
        return kInvalidArgument;
    const PClassInfo2& source = m_classes[index].info;
    // Zeroing first leaves every field that is not copied below empty; only the identifier,
    // cardinality, category and name carry over from the larger record.
    std::memset(info, 0, sizeof(PClassInfo));
    std::memcpy(info->cid, source.cid, sizeof(TUID));
    info->cardinality = source.cardinality;
    std::memcpy(info->category, source.category, sizeof(info->category));
    std::memcpy(info->name, source.name, sizeof(info->name));
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    if (!info || index < 0 || index >= countClasses())
        return kInvalidArgument;
    std::memcpy(info, &m_classes[index].info, sizeof(PClassInfo2));
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    if (!info || index < 0 || index >= countClasses())
        return kInvalidArgument;
    info->fromAscii(m_classes[index].info);
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString _iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !_iid)
        return kInvalidArgument;
    for (const ClassEntry& entry : m_classes) {
        // Classes are compared by the full 16-byte identifier; when identifiers repeat, the first
        // registered entry wins.
        if (std::memcmp(entry.info.cid, cid, sizeof(TUID)) != 0)
            continue;
        FUnknown* instance = nullptr;
        try {
            instance = entry.createFunc(entry.context);
        } catch (...) {
            return kOutOfMemory;
        }
        if (!instance)
            return kOutOfMemory;
        const tresult result = instance->queryInterface(_iid, obj);
        // Drops the reference the create function returned; on success the caller keeps the one
        // queryInterface added.
        instance->release();
        if (result != kResultOk) {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    // No registered class has this identifier.
    return kInvalidArgument;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown*)
{
    return kNotImplemented;
}

}
