#pragma once
// The format-independent description of one effect product: identity, version record, parameter and
// meter tables, the 16 factory programs, and the factory of per-instance runtimes.
// Immutable after construction; any number may exist at once. Made only through createPlugIn().

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Brevane {

class PlugInBackend;
class PlugInInstance;

class PlugIn {
public:
    // The version record. Its layout is published to editors (four 32-bit numbers, then the pointer),
    // which compare the first 16 bytes with their own: never reorder or widen these fields.
    struct VersionInfo {
        uint32_t release;
        uint32_t major;
        uint32_t minor;
        uint32_t build;
        const char* commit_hash;
    };

    enum ParameterKind : int32_t { kDecibels = 1, kSwitch = 2, kPercent = 3 };

    // One parameter, in the plug-in's own units (decibels; 0/1 for switches; 0..1 for percent).
    struct ParameterInfo {
        const char* m_name;
        int32_t m_kind;
        float m_min;
        float m_max;
        float m_default;
    };

    // One factory program. Programs are memories kept by the adapters; their values are never applied.
    class Program {
    public:
        virtual std::string name() const = 0;
        virtual float value(unsigned parameterId) const = 0;
        virtual bool isFactory() const = 0;
    protected:
        ~Program() = default;
    };

    class DefaultProgram final : public Program {
    public:
        DefaultProgram() = default;
        DefaultProgram(const PlugIn* owner, int index) : m_plug_in(owner), m_index(index) {}
        std::string name() const override;
        float value(unsigned parameterId) const override;
        bool isFactory() const override { return true; }
    private:
        const PlugIn* m_plug_in = nullptr;
        int m_index = 0;
    };

    virtual ~PlugIn();

    virtual int category() const = 0;
    virtual int productId() const = 0;
    virtual const uint8_t* processorClassId() const = 0;
    virtual const uint8_t* controllerClassId() const = 0;
    virtual std::string subtypeCode() const = 0;
    virtual std::string manufacturerCode() const = 0;
    virtual std::string productName() const = 0;
    virtual std::string vendorName() const = 0;
    virtual std::string vendorUrl() const = 0;
    virtual std::string vendorEmail() const = 0;
    virtual VersionInfo version() const = 0;
    virtual int parameterCount() const = 0;
    // Throws std::runtime_error("Unknown parameter id") for an id outside the table.
    virtual ParameterInfo parameterInfo(unsigned parameterId) const = 0;
    virtual int meterCount() const = 0;
    virtual const char* meterName(int meterIndex) const = 0;
    virtual int programCount() const;
    // Throws std::runtime_error("Unknown factory program") for an index outside 0..programCount()-1.
    virtual const Program* program(int index) const;
    // A new runtime bound to this description and the adapter's backend; the caller owns it.
    virtual PlugInInstance* createInstance(PlugInBackend* backend) const = 0;

    PlugIn(const PlugIn&) = delete;
    PlugIn& operator=(const PlugIn&) = delete;

protected:
    PlugIn();

private:
    std::vector<DefaultProgram> m_programs;
};

static_assert(sizeof(PlugIn::VersionInfo) == 16 + sizeof(const char*), "published version record layout");
static_assert(offsetof(PlugIn::VersionInfo, release) == 0, "published version record layout");
static_assert(offsetof(PlugIn::VersionInfo, major) == 4, "published version record layout");
static_assert(offsetof(PlugIn::VersionInfo, minor) == 8, "published version record layout");
static_assert(offsetof(PlugIn::VersionInfo, build) == 12, "published version record layout");
static_assert(offsetof(PlugIn::VersionInfo, commit_hash) == 16, "published version record layout");

}

// The product hook: a new description of the product, owned by the caller. Each deliverable links one.
Brevane::PlugIn* createPlugIn();
