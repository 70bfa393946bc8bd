/*
 * Loads a plain-text nib from a bundle's Contents/Resources folder and builds windows from it.
 * CreateNibReferenceWithCFBundle reads the whole file, splits it into lines of words and checks
 * every entry up front. Each line is either a window with a unique name or one of four view
 * classes placed in an earlier window, followed by key=value settings. The IBNibRef keeps only the
 * parsed entries. Each CreateWindowFromNib makes a new window and its views from them, so one
 * reference can build a window repeatedly until DisposeNibReference.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/Carbon/CarbonInternal.h"
#include "platform/Common/NibWords.h"

namespace {

// Limits on the parse: a longer file, one entry too many or an over-long word fails the whole
// load.
constexpr size_t kMaxNibLength = 64 * 1024;
constexpr size_t kMaxNibObjects = 64;
constexpr size_t kMaxWordLength = 4096;

// One line of the nib: className is its first word and name a window's second word. window is the
// value of a view's in= key, and keys holds every key=value word.
struct NibObject {
    std::string className;
    std::string name; // windows only
    std::string window;
    std::map<std::string, std::string> keys;
};

const char* const kViewClasses[] = {"HIStaticTextView", "HITextView", "HIImageView", "HIPushButton"};

bool isViewClass(const std::string& name)
{
    for (const char* c : kViewClasses) {
        if (name == c)
            return true;
    }
    return false;
}

// Every entry takes frame. Windows take only the flags compositing and closebox. Views take in,
// sig and id; static text adds text, and push buttons add title and command. Any other key fails
// the load.
bool acceptsKey(const std::string& className, const std::string& key)
{
    if (key == "frame")
        return true;
    if (className == "window")
        return key == "compositing" || key == "closebox";
    if (key == "in" || key == "sig" || key == "id")
        return true;
    if (className == "HIStaticTextView")
        return key == "text";
    if (className == "HIPushButton")
        return key == "title" || key == "command";
    return false;
}

// Eleven characters fit a sign and ten digits. strtol sets errno on overflow, and end must reach
// the terminator, so trailing text such as "12px" fails.
bool parseInt(const std::string& text, long low, long high, long& out)
{
    if (text.empty() || text.size() > 11)
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && out >= low && out <= high;
}

// Exactly four comma-separated integers: x, y, width, height. For "10,20,300,40" that gives x=10,
// y=20, width=300, height=40. x and y lie in -16000..16000 and width and height in 1..16000, so x
// + width and y + height fit in SInt16 in makeWindow.
bool parseFrame(const std::string& text, long (&v)[4])
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(text.substr(start, comma - start));
    parts.push_back(text.substr(start));
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!parseInt(parts[size_t(i)], i < 2 ? -16000 : 1, 16000, v[i]))
            return false;
    }
    return true;
}

// Four printable ASCII characters packed with the first in the high byte, as a four-char code.
bool parseCode(const std::string& text, OSType& out)
{
    if (text.size() != 4)
        return false;
    out = 0;
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            return false;
        out = (out << 8) | UInt8(c);
    }
    return true;
}

// A window needs only a valid frame. A view also needs a sig code and an id within SInt32, and a
// command, if present, must be a code too.
bool validObject(const NibObject& o)
{
    long frame[4];
    const auto f = o.keys.find("frame");
    if (f == o.keys.end() || !parseFrame(f->second, frame))
        return false;
    if (o.className == "window")
        return true;
    OSType code = 0;
    long id = 0;
    const auto sig = o.keys.find("sig");
    const auto idKey = o.keys.find("id");
    if (sig == o.keys.end() || !parseCode(sig->second, code) || idKey == o.keys.end() ||
        !parseInt(idKey->second, -0x7fffffffL, 0x7fffffffL, id))
        return false;
    // code is reused here only to check that command has the right form.
    const auto command = o.keys.find("command");
    return command == o.keys.end() || parseCode(command->second, code);
}

// Any bad line fails the whole file, and blank lines are skipped. The <= bound lets the last line
// run without a trailing newline; a trailing newline only adds an empty line.
bool parseNib(const std::string& text, std::vector<NibObject>& objects)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::vector<std::string> words;
        if (!PlatformCommon::splitNibWords(text.substr(start, end - start), words, kMaxWordLength))
            return false;
        start = end + 1;
        if (words.empty())
            continue;
        // The cap counts windows and views together.
        if (objects.size() == kMaxNibObjects)
            return false;
        NibObject o;
        o.className = words[0];
        size_t first = 1;
        if (o.className == "window") {
            // A window is found by its name: one without a name could never be asked for.
            if (words.size() < 2 || words[1].empty() || words[1].find('=') != std::string::npos)
                return false;
            o.name = words[1];
            first = 2;
            for (const NibObject& other : objects) {
                if (other.className == "window" && other.name == o.name)
                    return false;
            }
        } else if (!isViewClass(o.className)) {
            return false;
        }
        for (size_t i = first; i < words.size(); ++i) {
            std::string key, value;
            PlatformCommon::splitNibKey(words[i], key, value);
            if (!acceptsKey(o.className, key) || o.keys.count(key))
                return false;
            o.keys[key] = value;
        }
        // A view's in= must name a window declared on an earlier line, so windows precede their
        // views. Without in=, known stays false and the load fails before in is read.
        if (o.className != "window") {
            const auto in = o.keys.find("in");
            bool known = false;
            for (const NibObject& other : objects)
                known = known || (in != o.keys.end() && other.className == "window" && other.name == in->second);
            if (!known)
                return false;
            o.window = in->second;
        }
        if (!validObject(o))
            return false;
        objects.push_back(std::move(o));
    }
    return true;
}

using ViewPtr = std::unique_ptr<OpaqueHIObjectRef, void (*)(HIObjectRef)>;

std::string keyOf(const NibObject& o, const char* key)
{
    const auto it = o.keys.find(key);
    return it == o.keys.end() ? std::string() : it->second;
}

// Null when the entry does not make a view (the loader checked it, so only a fault gets here).
ViewPtr makeView(const NibObject& o)
{
    // Every failure below answers this empty pointer, and view releases a half-built view on
    // return.
    ViewPtr none(nullptr, HIObjectRelease);
    long frame[4];
    HIViewID id{0, 0};
    long number = 0;
    if (!parseFrame(keyOf(o, "frame"), frame) || !parseCode(keyOf(o, "sig"), id.signature) ||
        !parseInt(keyOf(o, "id"), -0x7fffffffL, 0x7fffffffL, number))
        return none;
    id.id = SInt32(number);
    OSType command = 0;
    const bool hasCommand = o.keys.count("command") != 0;
    if (hasCommand && !parseCode(keyOf(o, "command"), command))
        return none;

    HIViewRef made = nullptr;
    std::string text;
    // Only static text (text=) and push buttons (title=) carry a string; an empty string leaves
    // the view's text unset.
    if (o.className == "HIStaticTextView") {
        HIStaticTextViewCreate(&made);
        text = keyOf(o, "text");
    } else if (o.className == "HITextView") {
        HITextViewCreate(&made);
    } else if (o.className == "HIImageView") {
        HIImageViewCreate(nullptr, &made);
    } else if (o.className == "HIPushButton") {
        HIPushButtonCreate(nullptr, &made);
        text = keyOf(o, "title");
    }
    ViewPtr view(made, HIObjectRelease);
    if (!view)
        return none;
    if (!text.empty()) {
        CFStringRef string = CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
        if (!string)
            return none;
        HIViewSetText(view.get(), string);
        CFRelease(string);
    }
    // frame holds x, y, width and height, the same order as CGRectMake's arguments.
    const HIRect rect = CGRectMake(frame[0], frame[1], frame[2], frame[3]);
    HIViewSetFrame(view.get(), &rect);
    SetControlID(view.get(), &id);
    if (hasCommand)
        HIViewSetCommandID(view.get(), command);
    HIViewSetVisible(view.get(), true);
    return view;
}

}

// Only the parsed entries; windows are built from them on demand.
struct OpaqueIBNibRef {
    std::vector<NibObject> objects;
};

namespace {

OSStatus openNib(CFBundleRef bundle, CFStringRef nibName, IBNibRef* outNib)
{
    const std::string name = CarbonInternal::text(nibName);
    // Names with a slash are refused so the file stays directly inside Contents/Resources.
    if (name.empty() || name.find('/') != std::string::npos)
        return paramErr;
    CFURLRef url = CFBundleCopyBundleURL(bundle);
    CFStringRef path = url ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr;
    if (url)
        CFRelease(url);
    const std::string folder = CarbonInternal::text(path);
    if (path)
        CFRelease(path);
    const std::string file = folder + "/Contents/Resources/" + name + ".nib";

    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
    if (!in)
        return nibResourceNotFound;
    // Reading one byte past the limit is what tells an over-long file apart from one of exactly
    // kMaxNibLength bytes.
    std::string text(kMaxNibLength + 1, '\0');
    text.resize(std::fread(&text[0], 1, text.size(), in.get()));
    auto nib = std::unique_ptr<OpaqueIBNibRef>(new OpaqueIBNibRef);
    // Read errors, oversize files and parse failures all answer nibResourceNotFound, and
    // unique_ptr frees nib on these paths.
    if (std::ferror(in.get()) || text.size() > kMaxNibLength || !parseNib(text, nib->objects))
        return nibResourceNotFound;
    *outNib = nib.release();
    return noErr;
}

// window is set as soon as the window exists, so that a failure can dispose of it.
OSStatus makeWindow(const OpaqueIBNibRef& nib, const std::string& wanted, WindowRef& window)
{
    for (const NibObject& w : nib.objects) {
        if (w.className != "window" || w.name != wanted)
            continue;
        long frame[4];
        if (!parseFrame(keyOf(w, "frame"), frame))
            return nibWindowNotFound;
        // Rect is top, left, bottom, right, so frame 10,20,300,40 gives top 20, left 10, bottom
        // 60, right 310.
        const Rect content{SInt16(frame[1]), SInt16(frame[0]), SInt16(frame[1] + frame[3]), SInt16(frame[0] + frame[2])};
        WindowAttributes attributes = 0;
        // These keys are flags: only their presence counts, and any value is ignored.
        if (w.keys.count("compositing"))
            attributes |= kWindowCompositingAttribute;
        if (w.keys.count("closebox"))
            attributes |= kWindowCloseBoxAttribute;
        const OSStatus status = CreateNewWindow(kDocumentWindowClass, attributes, &content, &window);
        if (status != noErr)
            return status;
        // Views go into the content view in file order. The local view reference is released at
        // the end of each iteration.
        for (const NibObject& o : nib.objects) {
            if (o.className == "window" || o.window != wanted)
                continue;
            ViewPtr view = makeView(o);
            // Any view failure answers memFullErr, and the window already made stays in window for
            // the caller to dispose of.
            if (!view || HIViewAddSubview(window->contentView, view.get()) != noErr)
                return memFullErr;
        }
        return noErr;
    }
    return nibWindowNotFound;
}

}

// Failures, thrown ones included, end at these C entry points as statuses.
OSStatus CreateNibReferenceWithCFBundle(CFBundleRef bundle, CFStringRef nibName, IBNibRef* outNib)
{
    if (!bundle || !nibName || !outNib)
        return paramErr;
    try {
        // Exceptions thrown by the strings, vectors or new during loading become memFullErr.
        return openNib(bundle, nibName, outNib);
    } catch (...) {
        return memFullErr;
    }
}

OSStatus CreateWindowFromNib(IBNibRef nib, CFStringRef name, WindowRef* outWindow)
{
    if (!nib || !name || !outWindow)
        return paramErr;
    WindowRef window = nullptr;
    OSStatus status = memFullErr;
    try {
        status = makeWindow(*nib, CarbonInternal::text(name), window);
    } catch (...) {
        status = memFullErr;
    }
    // Whatever window makeWindow left is disposed of here, whether it failed before or after
    // creating one. outWindow is written only on success.
    if (status != noErr) {
        DisposeWindow(window);
        return status;
    }
    *outWindow = window;
    return noErr;
}

// Deleting a null reference does nothing.
void DisposeNibReference(IBNibRef nib) { delete nib; }
