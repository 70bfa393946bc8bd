/*
 * Builds the module's plug-in factory on first request and afterward hands out the same one with
 * an added reference. A freshly created description supplies the vendor fields, product name,
 * class IDs, category and version. It is destroyed once the processor and controller classes are
 * registered. Every text field goes through copyField, which zero-fills and truncates.
 */
#include "Kestrix/backends/vst3/VST3Factory.h"

#include <cstring>
#include <memory>

#include "Kestrix/PlugIn.h"
#include "Kestrix/backends/vst3/VST3Controller.h"
#include "Kestrix/backends/vst3/VST3PlugIn.h"
#include "Kestrix/backends/vst3/sdk/PluginFactory.h"

namespace Brevane {

using namespace Steinberg;

namespace {

// Always leaves a terminating zero: hosts read these fields as C strings.
template <size_t N>
void copyField(char8 (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    // Example: with a 64-byte field, a 70-character text keeps its first 63 characters and a zero.
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

PClassInfo2 classRecord(const uint8_t* cid, const char* category, const std::string& name, uint32 flags,
                        const std::string& subCategories, const std::string& version)
{
    PClassInfo2 info;
    // Zeroed first so unset fields and string tails read as zero.
    std::memset(static_cast<void*>(&info), 0, sizeof(info));
    std::memcpy(info.cid, cid, sizeof(TUID));
    info.cardinality = PClassInfo::kManyInstances;
    copyField(info.category, category);
    copyField(info.name, name);
    info.classFlags = flags;
    copyField(info.subCategories, subCategories);
    copyField(info.version, version);
    copyField(info.sdkVersion, "VST 3.5.1");
    return info;
}

IPluginFactory* buildFactory()
{
    std::unique_ptr<PlugIn> plug(createPlugIn());
    if (!plug)
        return nullptr;

    PFactoryInfo info;
    std::memset(static_cast<void*>(&info), 0, sizeof(info));
    copyField(info.vendor, plug->vendorName());
    copyField(info.url, plug->vendorUrl());
    copyField(info.email, "mailto:" + plug->vendorEmail());
    info.flags = PFactoryInfo::kUnicode;

    auto* factory = new CPluginFactory(info);
    // Published before registration, so moduleFactory returns this one from here on.
    gPluginFactory = factory;
    try {
        const std::string version = vst3VersionText(*plug);
        const PClassInfo2 processor = classRecord(plug->processorClassId(), kVstAudioEffectClass, plug->productName(),
                                                  Vst::kDistributable, vst3SubCategories(plug->category()), version);
        // The controller class is named after the product with "Controller" appended, and carries
        // no flags or subcategories.
        const PClassInfo2 controller = classRecord(plug->controllerClassId(), kVstComponentControllerClass,
                                                   plug->productName() + "Controller", 0, "", version);
        factory->registerClass(&processor, &VST3PlugIn::createInstance, nullptr);
        factory->registerClass(&controller, &VST3Controller::createInstance, nullptr);
    } catch (...) {
        // A throw while registering drops the factory's reference and yields null.
        factory->release();
        return nullptr;
    }
    return factory;
}

}

std::string vst3SubCategories(int category)
{
    switch (category) {
    case 1:
        return "Fx|Delay";
    case 2:
        return "Fx|Dynamics|EQ";
    case 3:
    case 6:
    case 7:
    case 8:
        return "Fx|Dynamics";
    case 4:
        return "Fx|Instrument";
    case 5:
        return "Fx|Spatial";
    default:
        // Any category without a case gets plain "Fx".
        return "Fx";
    }
}

std::string vst3VersionText(const PlugIn& plug)
{
    const PlugIn::VersionInfo v = plug.version();
    return std::to_string(v.release) + "." + std::to_string(v.major) + "." + std::to_string(v.minor) + "."
        + std::to_string(v.build);
}

IPluginFactory* moduleFactory()
{
    try {
        if (gPluginFactory) {
            // Later calls share the first factory, each with one more reference.
            gPluginFactory->addRef();
            return gPluginFactory;
        }
        return buildFactory();
    } catch (...) {
        return nullptr;
    }
}

}
