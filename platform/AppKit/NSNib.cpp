/*
 * Parses the line-based nib text into Object and Outlet records. It checks every class, key, id,
 * parent and value at parse time, so making the objects later can assume well-formed input.
 * initWithContentsOfFile reads the file within the length bound and hands the text to
 * initWithText. instantiateWithOwner_topLevelObjects first checks each action against the owner,
 * then makes the objects in description order, nests each view in its already-made parent, sets
 * the outlets and sends awakeFromNib. NSBundleLoadNibNamed_owner finds the bundle from the image
 * holding the owner's dynamic type and turns any exception into false.
 */
#include "AppKit/NSNib.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <typeinfo>

#include <dlfcn.h>

#include "AppKit/NSBundle.h"
#include "AppKit/NSButton.h"
#include "AppKit/NSTextField.h"
#include "AppKit/NSTextView.h"
#include "AppKit/NSWindow.h"
#include "platform/Common/NibWords.h"

namespace {

// The view classes a line may name; "window" is handled apart because it has no parent.
const char* const kViewClasses[] = {"NSTextField", "NSTextView", "NSButton"};

// Keys each class accepts; a key without "=" is a flag.
bool acceptsKey(const std::string& className, const std::string& key)
{
    // "frame" is accepted for every class, a window accepts nothing else, and every view accepts
    // "in"; so acceptsKey("window", "in") is false and a window written with in= is refused.
    if (key == "frame")
        return true;
    if (className == "window")
        return false;
    if (key == "in")
        return true;
    if (className == "NSTextField")
        return key == "text" || key == "size" || key == "bold";
    if (className == "NSTextView")
        return key == "text" || key == "size";
    if (className == "NSButton")
        return key == "title" || key == "action" || key == "keyEquivalent";
    return false;
}

// Ids, outlet names and actions are 1 to 64 letters, digits, '_' or ':'; the colon lets an action
// such as "installClicked:" pass.
bool isIdentifier(const std::string& word)
{
    if (word.empty() || word.size() > 64)
        return false;
    for (char c : word) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':'))
            return false;
    }
    return true;
}

// The trailing %c makes sscanf return 5 when anything follows the height, so only exactly four
// numbers pass: "0,0,100,20" gives 4, while "0,0,100,20px" gives 5 and is refused. A NaN fails
// every comparison and is refused too.
bool validFrame(const std::string& text)
{
    double x, y, w, h;
    char end;
    return std::sscanf(text.c_str(), "%lf,%lf,%lf,%lf%c", &x, &y, &w, &h, &end) == 4 && w >= 0 && h >= 0 &&
           w <= 10000 && h <= 10000 && x >= -10000 && x <= 10000 && y >= -10000 && y <= 10000;
}

}

// Linear search for the first entry with the key; initWithText refuses repeated keys, so there is
// at most one.
const std::string* NSNib::Object::property(const std::string& key) const
{
    for (const auto& entry : properties) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

// The unique_ptr closes the file on every return path.
NSNib* NSNib::initWithContentsOfFile(const std::string& path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return nullptr;
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        // The bound is checked before appending, so at most kMaxNibLength bytes are ever held; a
        // longer file gives null.
        if (text.size() + got > kMaxNibLength)
            return nullptr;
        text.append(buffer, got);
    }
    // A read error also gives null rather than a nib built from part of the file.
    if (std::ferror(file.get()))
        return nullptr;
    return initWithText(text);
}

NSNib* NSNib::initWithText(const std::string& text)
{
    // Values are later parsed with sscanf on c_str(), which would stop at an embedded NUL.
    if (text.size() > kMaxNibLength || text.find('\0') != std::string::npos)
        return nullptr;
    // The guard releases the half-built nib on every early null return; release() at the end hands
    // it to the caller.
    std::unique_ptr<NSNib, void (*)(NSNib*)> nib(new NSNib, [](NSNib* n) { n->release(); });
    // Ids of objects on earlier lines; outlets and "in" may name only these, so every reference
    // points backwards.
    std::set<std::string> ids;
    std::set<std::string> outletNames;
    size_t start = 0;
    // The <= runs the body once more with start == size, so a last line without a newline is still
    // read.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Drops the '\r' of CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> words;
        if (!PlatformCommon::splitNibWords(line, words))
            return nullptr;
        if (words.empty())
            continue;
        // An outlet needs exactly a name and an id; the object must be described above, and each
        // outlet name may appear once.
        if (words[0] == "outlet") {
            if (words.size() != 3 || !isIdentifier(words[1]) || !ids.count(words[2]) ||
                !outletNames.insert(words[1]).second)
                return nullptr;
            nib->m_outlets.push_back({words[1], words[2]});
            continue;
        }
        bool known = words[0] == "window";
        for (const char* name : kViewClasses)
            known = known || words[0] == name;
        // The object count is checked before this object is added, so a nib holds at most
        // kMaxNibObjects objects.
        if (!known || words.size() < 2 || !isIdentifier(words[1]) || !ids.insert(words[1]).second ||
            nib->m_objects.size() == kMaxNibObjects)
            return nullptr;
        Object object{words[0], words[1], {}, {}};
        // Each remaining word is a key or key=value; each key must be accepted by the class and
        // appear only once.
        for (size_t k = 2; k < words.size(); ++k) {
            std::string key, value;
            PlatformCommon::splitNibKey(words[k], key, value);
            if (!acceptsKey(object.className, key) || object.property(key))
                return nullptr;
            object.properties.emplace_back(key, value);
        }
        const std::string* frame = object.property("frame");
        if (!frame || !validFrame(*frame))
            return nullptr;
        const std::string* parent = object.property("in");
        // This object's id is already in ids, so the explicit self-check is what keeps a view from
        // naming itself as its parent.
        if (object.className != "window") {
            // A view lies in a window or a view made before it, so the description has no cycles.
            if (!parent || parent->empty() || *parent == object.id || !ids.count(*parent))
                return nullptr;
            object.parent = *parent;
        }
        // Only buttons accept "action"; it must also end in ':', such as "installClicked:".
        if (const std::string* action = object.property("action")) {
            if (!isIdentifier(*action) || action->back() != ':')
                return nullptr;
        }
        if (const std::string* key = object.property("keyEquivalent")) {
            if (*key != "return")
                return nullptr;
        }
        // The size must be a bare number from 4 to 96: "12" passes, "12pt" scans 2 items and is
        // refused, and a NaN fails the range test.
        if (const std::string* size = object.property("size")) {
            double points;
            char rest;
            if (std::sscanf(size->c_str(), "%lf%c", &points, &rest) != 1 || !(points >= 4 && points <= 96))
                return nullptr;
        }
        nib->m_objects.push_back(std::move(object));
    }
    return nib.release();
}

namespace {

NSRect frameOf(const NSNib::Object& object)
{
    double x, y, w, h;
    // Parsing is not rechecked here: every stored object has a frame that passed validFrame.
    std::sscanf(object.property("frame")->c_str(), "%lf,%lf,%lf,%lf", &x, &y, &w, &h);
    return NSMakeRect(x, y, w, h);
}

double sizeOf(const NSNib::Object& object, double fallback)
{
    const std::string* size = object.property("size");
    return size ? std::strtod(size->c_str(), nullptr) : fallback;
}

// Builds one object from its validated record; the caller owns the single reference that new gives
// it. Text fields default to 13 points and text views to 12.
NSObject* make(const NSNib::Object& object, NSActionTarget* owner)
{
    const NSRect frame = frameOf(object);
    if (object.className == "window") {
        NSWindow* window =
            new NSWindow(frame, NSTitledWindowMask | NSClosableWindowMask, NSBackingStoreBuffered, false);
        // A closed window stays alive until whoever keeps it releases it.
        window->setReleasedWhenClosed(false);
        return window;
    }
    const std::string* text = object.property("text");
    if (object.className == "NSTextView") {
        NSTextView* view = new NSTextView(frame);
        // The size is set before the text, since setString applies the current font size only to
        // the text it is given.
        view->setFontSize(sizeOf(object, 12));
        if (text)
            view->setString(*text);
        return view;
    }
    NSControl* control;
    if (object.className == "NSButton") {
        NSButton* button = new NSButton(frame);
        if (object.property("keyEquivalent"))
            button->setKeyEquivalent("\r");
        control = button;
        // For a button the title takes the place of text; buttons accept no "text" key.
        text = object.property("title");
    } else {
        control = new NSTextField(frame);
        control->setBold(object.property("bold") != nullptr);
    }
    control->setFontSize(sizeOf(object, 13));
    if (text)
        control->setStringValue(*text);
    if (const std::string* action = object.property("action")) {
        control->setTarget(owner);
        control->setAction(*action);
    }
    return control;
}

// The bundle around a code file: "<bundle>/Contents/<arch>-linux/<file>".
std::string bundleOfCodeFile(const std::string& file)
{
    // Example: "/Apps/X.bundle/Contents/x86_64-linux/libx.so" gives "/Apps/X.bundle". A path with
    // no slash or another folder gives an empty string, and the > test requires something before
    // the suffix.
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    const std::string folder = file.substr(0, slash);
    for (const char* code : {"/Contents/x86_64-linux", "/Contents/i386-linux"}) {
        const std::string suffix = code;
        if (folder.size() > suffix.size() && folder.compare(folder.size() - suffix.size(), suffix.size(), suffix) == 0)
            return folder.substr(0, folder.size() - suffix.size());
    }
    return std::string();
}

}

bool NSNib::instantiateWithOwner_topLevelObjects(NSNibOwner* owner, std::vector<NSObject*>* topLevelObjects) const
{
    if (!owner)
        return false;
    // Every action is checked before anything is made, so a missing action leaves nothing to
    // release.
    for (const Object& object : m_objects) {
        const std::string* action = object.property("action");
        if (action && !owner->respondsToAction(*action))
            return false;
    }
    // Objects come in description order and parents always come earlier, so made[object.parent] is
    // already filled.
    std::map<std::string, NSObject*> made;
    std::vector<NSObject*> windows;
    for (const Object& object : m_objects) {
        NSObject* instance = make(object, owner);
        made[object.id] = instance;
        if (object.parent.empty()) {
            windows.push_back(instance);
            continue;
        }
        NSObject* parent = made[object.parent];
        // A window parent takes the view into its content view; a view parent takes it directly.
        NSView* container = dynamic_cast<NSView*>(parent);
        if (NSWindow* window = dynamic_cast<NSWindow*>(parent))
            container = window->contentView();
        // The superview holds the view from now on.
        container->addSubview(static_cast<NSView*>(instance));
        instance->release();
    }
    // Releases the creation reference of each window.
    const auto releaseWindows = [&windows] {
        for (NSObject* window : windows)
            window->release();
    };
    for (const Outlet& outlet : m_outlets) {
        // The outlet's id was checked at parse time, so made has an entry for it.
        if (!owner->setNibOutlet(outlet.name, made[outlet.object])) {
            // Outlets set so far were retained by the owner if it keeps them.
            releaseWindows();
            return false;
        }
    }
    // awakeFromNib comes only after every outlet is set, in description order, and only to objects
    // that are NSViews.
    for (const Object& object : m_objects) {
        if (NSView* view = dynamic_cast<NSView*>(made[object.id]))
            view->awakeFromNib();
    }
    // The windows are appended after any existing entries, each with its creation reference passed
    // on to the caller.
    if (topLevelObjects)
        topLevelObjects->insert(topLevelObjects->end(), windows.begin(), windows.end());
    else
        releaseWindows();
    return true;
}

namespace {

bool loadNibNamed(const char* name, NSNibOwner* owner)
{
    // The owner's class lives in the image whose type information describes it.
    Dl_info info{};
    // Stays empty when dladdr fails or the code file is not in a bundle layout, and then the main
    // bundle is used.
    std::string bundlePath;
    if (dladdr(&typeid(*owner), &info) != 0 && info.dli_fname)
        bundlePath = bundleOfCodeFile(info.dli_fname);
    NSBundle* bundle = bundlePath.empty() ? NSBundle::mainBundle() : NSBundle::bundleWithPath(bundlePath.c_str());
    if (!bundle)
        return false;
    const std::string path = bundle->pathForResource_ofType(name, "nib");
    if (path.empty())
        return false;
    NSNib* nib = NSNib::initWithContentsOfFile(path);
    if (!nib)
        return false;
    // With no topLevelObjects the windows are released, so they live only through outlets that
    // keep them.
    const bool loaded = nib->instantiateWithOwner_topLevelObjects(owner, nullptr);
    nib->release();
    return loaded;
}

}

bool NSBundleLoadNibNamed_owner(const char* name, NSNibOwner* owner)
{
    // A null name or owner gives false before any lookup.
    if (!name || !owner)
        return false;
    // The platform's call answers NO for a nib that cannot be loaded, whatever the reason.
    try {
        return loadNibNamed(name, owner);
    } catch (...) {
        return false;
    }
}
