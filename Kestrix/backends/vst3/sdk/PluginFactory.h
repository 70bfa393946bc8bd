#pragma once
// Our own VST3 class factory, written from what the module entry expects of it: factory information,
// class records registered with a create function, reference counting, and the module-wide pointer
// that the factory clears when its last reference goes.

#include <vector>

#include "pluginterfaces/base/ipluginbase.h"

namespace Steinberg {

class CPluginFactory : public IPluginFactory3 {
public:
    explicit CPluginFactory(const PFactoryInfo& info);
    virtual ~CPluginFactory();

    // Copies the record; false for a null record or create function.
    bool registerClass(const PClassInfo2* info, FUnknown* (*createFunc)(void*), void* context = nullptr);

    tresult PLUGIN_API queryInterface(const TUID _iid, void** obj) SMTG_OVERRIDE;
    uint32 PLUGIN_API addRef() SMTG_OVERRIDE;
    uint32 PLUGIN_API release() SMTG_OVERRIDE;

    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) SMTG_OVERRIDE;
    int32 PLUGIN_API countClasses() SMTG_OVERRIDE;
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) SMTG_OVERRIDE;
    tresult PLUGIN_API createInstance(FIDString cid, FIDString _iid, void** obj) SMTG_OVERRIDE;
    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) SMTG_OVERRIDE;
    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) SMTG_OVERRIDE;
    tresult PLUGIN_API setHostContext(FUnknown* context) SMTG_OVERRIDE;

    CPluginFactory(const CPluginFactory&) = delete;
    CPluginFactory& operator=(const CPluginFactory&) = delete;

private:
    struct ClassEntry {
        PClassInfo2 info;
        FUnknown* (*createFunc)(void*);
        void* context;
    };

    int32 m_ref_count = 1;
    PFactoryInfo m_info;
    std::vector<ClassEntry> m_classes;
};

// The module's factory while one exists.
extern IPluginFactory* gPluginFactory;

}
