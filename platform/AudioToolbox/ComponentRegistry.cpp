// The component registry: installed bundles read at the first search, in-process registrations,
// and instances opened through a factory or a Component Manager entry.

#include "ComponentRegistry.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include "AudioToolbox/AudioToolboxTesting.h"
#include "AudioUnit/AUComponent.h"

namespace {

using AudioToolboxInternal::callEntry;

// A description file larger than this is not a description.
constexpr std::streamsize kMaxDescriptionBytes = 64 * 1024;

// The code folder name of this process's architecture: a "code.<architecture>" key names the code built
// for it, so one universal bundle serves 64-bit and 32-bit hosts alike.
#if defined(__x86_64__)
constexpr char kArchitecture[] = "x86_64-linux";
#elif defined(__i386__)
constexpr char kArchitecture[] = "i386-linux";
#else
#error "no code folder name for this architecture"
#endif
// Compared with sizeof minus one, so the prefix's terminating null is not counted.
constexpr char kArchitectureCodePrefix[] = "code.";

// One per process. m_lock guards the scanned flag and both lists. The open-instance counts are
// atomic because opens and closes update them without taking the lock.
struct Registry {
    std::mutex m_lock;
    // Set by the first search and cleared again only by AudioComponentTestRescanInstalled.
    bool m_scanned = false;
    // Handles are given out, so entries live as long as the process.
    std::vector<std::unique_ptr<OpaqueAudioComponent>> m_installed;
    std::vector<std::unique_ptr<OpaqueAudioComponent>> m_registered;
    // Sum over all components, read by AudioComponentTestOpenInstanceCount.
    std::atomic<UInt32> m_open_instances{0};
};

Registry& registry()
{
    // Allocated once and never deleted, so the registry stays usable even while other static
    // objects are being destroyed.
    static Registry* r = new Registry;
    return *r;
}

// Loading runs the code's constructors, which may register components: never under the registry lock.
std::recursive_mutex& loadLock()
{
    // Recursive, so a code constructor that re-enters load on the same thread does not deadlock;
    // like the registry, it is never freed.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

std::string trim(const std::string& text)
{
    // Strips spaces, tabs and the carriage return a CRLF file leaves; an all-blank line becomes
    // empty.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool parseCode(const std::string& text, OSType& code)
{
    // Exactly four characters. The first one lands in the high byte: "aufx" gives 0x61756678.
    if (text.size() != 4)
        return false;
    code = 0;
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E)
            return false;
        code = code << 8 | static_cast<unsigned char>(c);
    }
    return true;
}

bool parseVersion(const std::string& text, UInt32& version)
{
    // The prefix counts only with at least one character after it; "0x" alone is read as decimal
    // and fails on the 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // Eight hex digits always fit in 32 bits. Ten decimal digits fit in the 64-bit accumulator but
    // may exceed 32 bits, which the range check below catches: "4294967296" is rejected.
    if (digits.empty() || digits.size() > (hex ? 8u : 10u))
        return false;
    unsigned long long value = 0;
    for (const char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        // For example, "0x1F" gives 1*16 + 15 = 31.
        value = value * (hex ? 16 : 10) + static_cast<unsigned>(d);
    }
    if (value > 0xFFFFFFFFull)
        return false;
    version = static_cast<UInt32>(value);
    return true;
}

bool isSymbol(const std::string& text)
{
    // Letters, digits and underscores only, and no leading digit; "_Factory1" passes, "1Factory"
    // does not.
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Inside the bundle: relative, and no step out of it.
bool isInsidePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    std::stringstream parts(path);
    std::string part;
    // "Contents/../x.so" is rejected at its ".." part; empty parts, as in "Contents//x.so", are
    // accepted.
    while (std::getline(parts, part, '/'))
        if (part == "..")
            return false;
    return true;
}

struct Block {
    std::vector<std::pair<std::string, std::string>> m_values;
    // Set when a line inside the block has no '='; such a block yields no component.
    bool m_malformed = false;
};

std::unique_ptr<OpaqueAudioComponent> componentOf(const Block& block, const std::string& bundle)
{
    if (block.m_malformed)
        return nullptr;
    auto c = std::make_unique<OpaqueAudioComponent>();
    bool type = false, subtype = false, maker = false;
    // Code for this architecture wins over code for every architecture; without either the
    // component is not this process's.
    std::string anyCode, ownCode;
    const std::string ownKey = std::string(kArchitectureCodePrefix) + kArchitecture;
    // Keys apply in file order, so a repeated key's last value wins. Unknown keys are ignored, and
    // any bad value drops the whole block.
    for (const auto& [key, value] : block.m_values) {
        bool ok = true;
        if (key == "type")
            ok = type = parseCode(value, c->m_description.componentType);
        else if (key == "subtype")
            ok = subtype = parseCode(value, c->m_description.componentSubType);
        else if (key == "manufacturer")
            ok = maker = parseCode(value, c->m_description.componentManufacturer);
        else if (key == "name")
            c->m_name = value;
        else if (key == "version")
            ok = parseVersion(value, c->m_version);
        else if (key == "code") {
            ok = isInsidePath(value);
            anyCode = value;
        } else if (key.compare(0, sizeof kArchitectureCodePrefix - 1, kArchitectureCodePrefix) == 0) {
            // Every "code.<architecture>" key is checked, including other architectures' keys, and
            // a bare "code." fails. An x86_64 block holding only "code.i386-linux" leaves both
            // paths empty and is dropped below.
            ok = key.size() > sizeof kArchitectureCodePrefix - 1 && isInsidePath(value);
            if (key == ownKey)
                ownCode = value;
        } else if (key == "factory") {
            ok = isSymbol(value);
            c->m_factory_symbol = value;
        } else if (key == "entry") {
            ok = isSymbol(value);
            c->m_entry_symbol = value;
        }
        if (!ok)
            return nullptr;
    }
    const std::string& code = ownCode.empty() ? anyCode : ownCode;
    // For example, a block with a valid type, subtype, manufacturer and code but neither factory
    // nor entry yields no component.
    if (!type || !subtype || !maker || code.empty() || (c->m_factory_symbol.empty() && c->m_entry_symbol.empty()))
        return nullptr;
    // Whether the file exists is not checked here; a missing file shows only when load's dlopen
    // fails.
    c->m_code_path = bundle + "/" + code;
    c->m_installed = true;
    return c;
}

// The components one bundle's description names; a malformed block is left out, the rest count.
std::vector<std::unique_ptr<OpaqueAudioComponent>> readBundle(const std::string& bundle)
{
    std::vector<std::unique_ptr<OpaqueAudioComponent>> found;
    // A bundle without a description file contributes nothing and is not an error.
    std::ifstream file(bundle + "/Contents/AudioComponents.txt", std::ios::binary);
    if (!file)
        return found;
    // Reads one byte past the limit. If that byte arrives, the file is too large and the whole
    // bundle yields nothing.
    std::string text(static_cast<size_t>(kMaxDescriptionBytes) + 1, '\0');
    file.read(&text[0], kMaxDescriptionBytes + 1);
    if (file.gcount() > kMaxDescriptionBytes)
        return found;
    text.resize(static_cast<size_t>(file.gcount()));

    std::vector<Block> blocks;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line == "[component]") {
            blocks.emplace_back();
            continue;
        }
        // Lines before the first "[component]" are ignored, even lines without '='.
        if (blocks.empty())
            continue;  // nothing before the first block counts
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            // Only this block is spoiled; later lines of it are still collected, and other blocks
            // are unaffected.
            blocks.back().m_malformed = true;
            continue;
        }
        // Splits at the first '=', so the value may hold more of them: "name = a=b" gives key
        // "name" and value "a=b".
        blocks.back().m_values.emplace_back(trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
    }
    for (const Block& block : blocks)
        if (auto c = componentOf(block, bundle))
            found.push_back(std::move(c));
    return found;
}

void scanLocked(Registry& r)
{
    if (r.m_scanned)
        return;
    // Set before any reading, so a missing HOME, a missing folder or a throw part-way through is
    // not retried on every search.
    r.m_scanned = true;
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return;
    const std::string folder = std::string(home) + "/Library/Audio/Plug-Ins/Components";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> bundles;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        const std::string suffix = ".component";
        struct stat st;
        // The name must be longer than the suffix, so a bare ".component" is skipped. stat follows
        // symbolic links, so a link to a bundle directory counts.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            stat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            bundles.push_back(folder + "/" + name);
    }
    closedir(dir);
    // Byte-wise order, so "B.component" is read before "a.component".
    std::sort(bundles.begin(), bundles.end());
    for (const std::string& bundle : bundles)
        for (auto& c : readBundle(bundle))
            r.m_installed.push_back(std::move(c));
}

bool matches(const OpaqueAudioComponent& c, const AudioComponentDescription* d)
{
    // Hidden entries never match, not even a null description.
    if (c.m_hidden)
        return false;
    if (!d)
        return true;
    const AudioComponentDescription& o = c.m_description;
    // A zero type, subtype or manufacturer is a wildcard; flags are compared only under the mask,
    // so a mask of 0 accepts any flags.
    return (!d->componentType || d->componentType == o.componentType) &&
           (!d->componentSubType || d->componentSubType == o.componentSubType) &&
           (!d->componentManufacturer || d->componentManufacturer == o.componentManufacturer) &&
           (o.componentFlags & d->componentFlagsMask) == (d->componentFlags & d->componentFlagsMask);
}

// Installed components first, then this process's registrations.
template <typename Visit> void forEachLocked(Registry& r, Visit visit)
{
    // visit returns false to stop the walk.
    for (auto& c : r.m_installed)
        if (!visit(c.get()))
            return;
    for (auto& c : r.m_registered)
        if (!visit(c.get()))
            return;
}

AudioComponent findNext(AudioComponent previous, const AudioComponentDescription* description)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.m_lock);
    try {
        scanLocked(r);
    } catch (...) {
        // Out of memory while reading the bundles: search what was read.
    }
    // The search resumes after previous. If previous is in neither list, passed never turns true
    // and nothing is found. A hidden previous is still located, because every entry is walked
    // before matches is applied.
    bool passed = previous == nullptr;
    AudioComponent found = nullptr;
    forEachLocked(r, [&](OpaqueAudioComponent* c) {
        if (!passed) {
            passed = c == previous;
            return true;
        }
        if (!matches(*c, description))
            return true;
        found = c;
        return false;
    });
    return found;
}

bool known(AudioComponent component)
{
    if (!component)
        return false;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.m_lock);
    bool found = false;
    // Hidden entries are visited too, so handles of unregistered or forgotten components still
    // pass this check for opening and queries.
    forEachLocked(r, [&](OpaqueAudioComponent* c) {
        found = c == component;
        return !found;
    });
    return found;
}

// Makes an installed component's code callable; false when it cannot be.
bool load(OpaqueAudioComponent* c)
{
    std::lock_guard<std::recursive_mutex> guard(loadLock());
    // Components registered in-process have no code to load and count as loaded; an installed one
    // is loaded at most once.
    if (!c->m_installed || c->m_loaded)
        return c->m_loaded || !c->m_installed;
    // RTLD_NOW resolves every symbol here, so a missing dependency fails this open instead of a
    // later call. On failure m_loaded stays false and the next open tries again.
    void* image = dlopen(c->m_code_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!image)
        return false;
    void* factory = c->m_factory_symbol.empty() ? nullptr : dlsym(image, c->m_factory_symbol.c_str());
    void* entry = c->m_entry_symbol.empty() ? nullptr : dlsym(image, c->m_entry_symbol.c_str());
    // Every named symbol must be present; if one is missing, the image is closed and the component
    // stays unloaded.
    if ((!c->m_factory_symbol.empty() && !factory) || (!c->m_entry_symbol.empty() && !entry)) {
        dlclose(image);
        return false;
    }
    // The image stays loaded for the rest of the process, as the platform keeps it.
    c->m_factory = reinterpret_cast<AudioComponentFactoryFunction>(factory);
    c->m_entry = reinterpret_cast<ComponentRoutineUPP>(entry);
    c->m_loaded = true;
    return true;
}

void release(ComponentInstanceRecord* record)
{
    record->m_magic = 0;
    // The counts are only tallies, so relaxed ordering is used.
    record->m_component->m_open_instances.fetch_sub(1, std::memory_order_relaxed);
    registry().m_open_instances.fetch_sub(1, std::memory_order_relaxed);
    delete record;
}

OSStatus openInstance(AudioComponent component, bool preferEntry, ComponentInstance* out)
{
    // *out is cleared first so every failure leaves it null, which OpenComponent relies on.
    if (!out)
        return paramErr;
    *out = nullptr;
    if (!known(component))
        return invalidComponentID;
    if (!load(component))
        return unresolvedComponentDLLErr;
    // With both a factory and an entry, OpenAComponent takes the entry and
    // AudioComponentInstanceNew the factory; with only one, that one is used by both.
    const bool useEntry = component->m_entry && (preferEntry || !component->m_factory);
    if (!useEntry && !component->m_factory)
        return unresolvedComponentDLLErr;

    auto* record = new (std::nothrow) ComponentInstanceRecord;
    if (!record)
        return memFullErr;
    record->m_component = component;
    // The counts go up before the component's open so that release on failure brings them back
    // down in step.
    component->m_open_instances.fetch_add(1, std::memory_order_relaxed);
    registry().m_open_instances.fetch_add(1, std::memory_order_relaxed);

    OSStatus result = noErr;
    try {
        if (useEntry) {
            record->m_entry = component->m_entry;
            // The open call gets null storage, since none has been set, and the record itself
            // serves as the instance handle.
            result = callEntry(record->m_entry, nullptr, record, kComponentOpenSelect, record);
            if (result != noErr)
                callEntry(record->m_entry, record->m_storage, record, kComponentCloseSelect, record);
        } else {
            // The factory receives the component's own description, not the one the host searched
            // with.
            record->m_plugin = component->m_factory(&component->m_description);
            if (!record->m_plugin)
                result = memFullErr;
            else if ((result = record->m_plugin->Open(record->m_plugin, record)) != noErr)
                record->m_plugin->Close(record->m_plugin);
        }
    } catch (...) {
        result = -1;  // a component that lets an exception out leaves nothing we could close
    }
    if (result != noErr) {
        release(record);
        return result;
    }
    *out = record;
    return noErr;
}

OSStatus closeInstance(ComponentInstance instance)
{
    ComponentInstanceRecord* record = AudioToolboxInternal::instanceRecord(instance);
    if (!record)
        return badComponentInstance;
    // The event service hears first, while the unit is still open, so it can drop its
    // subscriptions and queued events.
    AudioToolboxInternal::eventServiceUnitClosing(record);
    OSStatus result = noErr;
    try {
        result = record->m_plugin ? record->m_plugin->Close(record->m_plugin)
                                  : callEntry(record->m_entry, record->m_storage, record, kComponentCloseSelect, record);
    } catch (...) {
        result = -1;
    }
    // The record is freed whatever Close returns; the status is only passed back to the caller.
    release(record);
    return result;
}

OpaqueAudioComponent* addRegistered(std::unique_ptr<OpaqueAudioComponent> c)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.m_lock);
    r.m_registered.push_back(std::move(c));
    // The returned pointer stays valid as the vector grows, because only the unique_ptrs move.
    return r.m_registered.back().get();
}

}

extern "C" {

AudioComponent AudioComponentFindNext(AudioComponent previous, const AudioComponentDescription* description)
{
    return findNext(previous, description);
}

UInt32 AudioComponentCount(const AudioComponentDescription* description)
{
    UInt32 count = 0;
    // Each step takes the lock and walks the lists from the start again, so counting n components
    // walks roughly n squared entries.
    for (AudioComponent c = findNext(nullptr, description); c; c = findNext(c, description))
        ++count;
    return count;
}

OSStatus AudioComponentCopyName(AudioComponent component, CFStringRef* name)
{
    if (!name)
        return paramErr;
    *name = nullptr;
    if (!known(component))
        return invalidComponentID;
    *name = CFStringCreateWithCString(kCFAllocatorDefault, component->m_name.c_str(), kCFStringEncodingUTF8);
    return *name ? noErr : memFullErr;
}

OSStatus AudioComponentGetDescription(AudioComponent component, AudioComponentDescription* description)
{
    if (!description)
        return paramErr;
    if (!known(component))
        return invalidComponentID;
    *description = component->m_description;
    return noErr;
}

OSStatus AudioComponentGetVersion(AudioComponent component, UInt32* version)
{
    if (!version)
        return paramErr;
    if (!known(component))
        return invalidComponentID;
    *version = component->m_version;
    return noErr;
}

OSStatus AudioComponentInstanceNew(AudioComponent component, AudioComponentInstance* instance)
{
    return openInstance(component, false, instance);
}

OSStatus AudioComponentInstanceDispose(AudioComponentInstance instance) { return closeInstance(instance); }

AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance instance)
{
    ComponentInstanceRecord* record = AudioToolboxInternal::instanceRecord(instance);
    return record ? record->m_component : nullptr;
}

Boolean AudioComponentInstanceCanDo(AudioComponentInstance instance, SInt16 selector)
{
    ComponentInstanceRecord* record = AudioToolboxInternal::instanceRecord(instance);
    if (!record)
        return false;
    try {
        if (record->m_plugin)
            return record->m_plugin->Lookup(selector) != nullptr;
        return callEntry(record->m_entry, record->m_storage, record, kComponentCanDoSelect, selector) != 0;
    } catch (...) {
        return false;
    }
}

AudioComponent AudioComponentRegister(const AudioComponentDescription* description, CFStringRef name, UInt32 version,
                                      AudioComponentFactoryFunction factory)
{
    if (!description || !factory)
        return nullptr;
    try {
        auto c = std::make_unique<OpaqueAudioComponent>();
        c->m_description = *description;
        // CFStringGetCStringPtr returns null when the string has no direct UTF-8 buffer, and then
        // the name is left empty.
        const char* text = name ? CFStringGetCStringPtr(name, kCFStringEncodingUTF8) : nullptr;
        c->m_name = text ? text : "";
        c->m_version = version;
        c->m_factory = factory;
        return addRegistered(std::move(c));
    } catch (...) {
        return nullptr;
    }
}

Component FindNextComponent(Component previous, ComponentDescription* looking)
{
    static_assert(sizeof(ComponentDescription) == sizeof(AudioComponentDescription), "the same record");
    return reinterpret_cast<Component>(findNext(reinterpret_cast<AudioComponent>(previous),
                                                reinterpret_cast<const AudioComponentDescription*>(looking)));
}

long CountComponents(ComponentDescription* looking)
{
    return static_cast<long>(AudioComponentCount(reinterpret_cast<const AudioComponentDescription*>(looking)));
}

OSErr GetComponentInfo(Component component, ComponentDescription* description, Handle name, Handle info, Handle icon)
{
    // Name, info and icon handles are not filled, so any non-null handle fails with paramErr.
    if (name || info || icon)
        return paramErr;
    // The 32-bit status is truncated to OSErr.
    return static_cast<OSErr>(AudioComponentGetDescription(reinterpret_cast<AudioComponent>(component),
                                                           reinterpret_cast<AudioComponentDescription*>(description)));
}

Component RegisterComponent(ComponentDescription* description, ComponentRoutineUPP entry, SInt16, Handle, Handle, Handle)
{
    if (!description || !entry)
        return nullptr;
    try {
        auto c = std::make_unique<OpaqueAudioComponent>();
        // Copied byte-wise because the two description types are distinct; FindNextComponent
        // asserts their sizes match. No name or version is set for these entries.
        std::memcpy(&c->m_description, description, sizeof c->m_description);
        c->m_entry = entry;
        return reinterpret_cast<Component>(addRegistered(std::move(c)));
    } catch (...) {
        return nullptr;
    }
}

OSErr UnregisterComponent(Component component)
{
    auto* c = reinterpret_cast<AudioComponent>(component);
    if (!known(c))
        return static_cast<OSErr>(invalidComponentID);
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.m_lock);
    // The component is only hidden, never freed, so its handle stays known; any open instance
    // blocks this.
    if (c->m_open_instances.load(std::memory_order_relaxed) > 0)
        return static_cast<OSErr>(validInstancesExist);
    c->m_hidden = true;
    return noErr;
}

OSErr OpenAComponent(Component component, ComponentInstance* instance)
{
    // Component Manager results are 16-bit; the platform's 32-bit codes pass through truncated as it does.
    return static_cast<OSErr>(openInstance(reinterpret_cast<AudioComponent>(component), true, instance));
}

ComponentInstance OpenComponent(Component component)
{
    ComponentInstance instance = nullptr;
    // The status is dropped; a failed open shows only as a null instance.
    OpenAComponent(component, &instance);
    return instance;
}

OSErr CloseComponent(ComponentInstance instance) { return static_cast<OSErr>(closeInstance(instance)); }

Handle GetComponentInstanceStorage(ComponentInstance instance)
{
    ComponentInstanceRecord* record = AudioToolboxInternal::instanceRecord(instance);
    return record ? record->m_storage : nullptr;
}

void SetComponentInstanceStorage(ComponentInstance instance, Handle storage)
{
    // A handle without a record is ignored.
    if (ComponentInstanceRecord* record = AudioToolboxInternal::instanceRecord(instance))
        record->m_storage = storage;
}

void AudioComponentTestRescanInstalled(void)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.m_lock);
    // Hidden entries are moved to the front of the registered list, so known still finds their
    // handles.
    for (auto& c : r.m_installed)
        c->m_hidden = true;
    // Forgotten entries stay allocated: their handles and open instances remain valid.
    r.m_registered.insert(r.m_registered.begin(), std::make_move_iterator(r.m_installed.begin()),
                          std::make_move_iterator(r.m_installed.end()));
    r.m_installed.clear();
    // The next search rereads the bundles, and each component found gets a new handle.
    r.m_scanned = false;
}

// A relaxed read, so it is exact only when no open or close runs at the same time.
UInt32 AudioComponentTestOpenInstanceCount(void) { return registry().m_open_instances.load(std::memory_order_relaxed); }

}
