/*
 * Builds and runs the Carbon update dialog. The constructor copies the offer texts and opens this
 * plug-in's bundle. show builds the window from the bundle's nib, fills its text, release notes
 * and images, and installs a command handler and a one-off raise timer. The Ok, Later and Skip
 * commands act, then dispose the window. The window-closed event deletes the dialog, so it must
 * live on the heap and cannot be used after a command or a failed show.
 */
#include "ui/carbon/CarbonDialog.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "Kestrix/util/Files.h"
#include "ui/WebAddress.h"
#include "update/UpdateFiles.h"

namespace Brevane {

namespace {

// The window is brought to the front once, one second after showing.
constexpr EventTime kRaiseDelay = 1.0;
// The limit is 4 MiB, so a larger image file is skipped rather than read.
constexpr long kMaxImageBytes = 4 * 1024 * 1024;

const EventTypeSpec kWindowEvents[] = {
    {kEventClassCommand, kEventCommandProcess},
    {kEventClassWindow, kEventWindowClosed},
};

OSType code(const char* text)
{
    // Four characters are packed into a code, so text needs at least four, as in "ok  " padded
    // with spaces.
    return CarbonFourCC({text[0], text[1], text[2], text[3], 0});
}

// Release callback for the data provider. It frees the malloc'ed file bytes once the provider no
// longer needs them.
void freeBytes(void*, const void* data, size_t) { std::free(const_cast<void*>(data)); }

// The bytes of a file of at most kMaxImageBytes, in malloc'ed memory; null when it cannot be read whole.
void* readFile(const std::string& path, size_t& size)
{
    // The file is closed on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!in || std::fseek(in.get(), 0, SEEK_END) != 0)
        return nullptr;
    const long length = std::ftell(in.get());
    // Empty files and files over the limit are rejected. For example, a 5 MiB file yields null.
    if (length <= 0 || length > kMaxImageBytes || std::fseek(in.get(), 0, SEEK_SET) != 0)
        return nullptr;
    void* bytes = std::malloc(static_cast<size_t>(length));
    if (!bytes)
        return nullptr;
    // A short read is treated as failure, so a partly read image is never handed on.
    if (std::fread(bytes, 1, static_cast<size_t>(length), in.get()) != static_cast<size_t>(length)) {
        std::free(bytes);
        return nullptr;
    }
    size = static_cast<size_t>(length);
    return bytes;
}

}

CarbonDialog::CarbonDialog(const char* title, const char* message, const char* url, int productId,
                           const char* version, const char* changes, int changesLength)
    : m_message(message ? message : ""), m_title(title ? title : ""), m_url(url ? url : ""),
      m_event_loop(GetMainEventLoop()), m_product_id(productId), m_version(version ? version : "")
{
    // A negative length is refused before it could reach the range copy below.
    if (changesLength < 0)
        throw std::runtime_error("Invalid release notes length");
    // The notes are copied as raw bytes; a null pointer leaves them empty whatever the length.
    if (changes)
        m_details.assign(changes, changes + changesLength);
    const char* path = bundlePath();
    if (!path)
        throw std::runtime_error("Unable to get my path");
    // The bundle is opened from the reported path, because both the nib and the images are loaded
    // from it.
    CFStringRef pathString = CFStringCreateWithCString(kCFAllocatorDefault, path, kCFStringEncodingUTF8);
    CFURLRef bundleURL =
        pathString ? CFURLCreateWithFileSystemPath(kCFAllocatorDefault, pathString, kCFURLPOSIXPathStyle, true) : nullptr;
    if (pathString)
        CFRelease(pathString);
    if (!bundleURL)
        throw std::runtime_error("Unable to get my path");
    m_bundle = CFBundleCreate(kCFAllocatorDefault, bundleURL);
    CFRelease(bundleURL);
    if (!m_bundle)
        throw std::runtime_error("Unable to find bundle");
}

CarbonDialog::~CarbonDialog()
{
    removeRaiseTimer();
    if (m_bundle)
        CFRelease(m_bundle);
}

void CarbonDialog::show()
{
    // A second show only shows the existing window again.
    if (m_window) {
        ShowWindow(m_window);
        return;
    }
    if (!build()) {
        // On build failure the dialog deletes itself, so the caller's pointer is no longer valid.
        delete this;
        return;
    }
    if (InstallEventLoopTimer(m_event_loop, kRaiseDelay, -1.0, raise, this, &m_raise_timer) != noErr)
        m_raise_timer = nullptr;
    ShowWindow(m_window);
}

bool CarbonDialog::build()
{
    IBNibRef nib = nullptr;
    CFStringRef nibName = CFStringCreateWithCString(kCFAllocatorDefault, "HostDialogsCarbon", kCFStringEncodingMacRoman);
    // memFullErr stands for a name string that could not be made, so both failures follow the same
    // return.
    const OSStatus opened = nibName ? CreateNibReferenceWithCFBundle(m_bundle, nibName, &nib) : memFullErr;
    if (nibName)
        CFRelease(nibName);
    if (opened != noErr)
        return false;
    CFStringRef windowName = CFStringCreateWithCString(kCFAllocatorDefault, "update", kCFStringEncodingMacRoman);
    WindowRef window = nullptr;
    const OSStatus made = windowName ? CreateWindowFromNib(nib, windowName, &window) : memFullErr;
    if (windowName)
        CFRelease(windowName);
    // The nib is only needed to create the window and is disposed right away.
    DisposeNibReference(nib);
    if (made != noErr)
        return false;

    HIViewRef root = HIViewGetRoot(window);
    HIViewRef part = nullptr;
    // Parts are found by their four-character IDs; any part the nib lacks is simply left as
    // designed.
    if (HIViewFindByID(root, HIViewID{code("text"), 0}, &part) == noErr) {
        // The message's bytes are Mac OS Roman, whatever the server meant.
        if (CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, m_message.c_str(), kCFStringEncodingMacRoman)) {
            HIViewSetText(part, text);
            CFRelease(text);
        }
    }
    if (HIViewFindByID(root, HIViewID{code("detl"), 0}, &part) == noErr) {
        // The release notes are handed to the text view as rich text format data.
        if (TXNObject notes = HITextViewGetTXNObject(part))
            TXNSetData(notes, kTXNRichTextFormatData, m_details.data(), m_details.size(), 0, 0);
    }
    fillImage(root, "head", "header");
    fillImage(root, "hwid", "headerwide");
    fillImage(root, "icon", "icon");
    fillImage(root, "updt", "icondownload");

    if (InstallEventHandler(GetWindowEventTarget(window), eventHandler, sizeof kWindowEvents / sizeof kWindowEvents[0],
                            kWindowEvents, this, &m_handler) != noErr) {
        DisposeWindow(window);
        return false;
    }
    m_window = window;
    return true;
}

void CarbonDialog::fillImage(HIViewRef root, const char* signature, const char* resource)
{
    HIViewRef part = nullptr;
    // Only image views are filled, so a signature on another kind of part is ignored.
    if (HIViewFindByID(root, HIViewID{code(signature), 0}, &part) != noErr ||
        !HIObjectIsOfClass(part, CFSTR("com.apple.HIImageView")))
        return;
    CFURLRef bundleURL = CFBundleCopyBundleURL(m_bundle);
    CFStringRef bundleDir = bundleURL ? CFURLCopyFileSystemPath(bundleURL, kCFURLPOSIXPathStyle) : nullptr;
    if (bundleURL)
        CFRelease(bundleURL);
    if (!bundleDir)
        return;
    // CFStringGetCStringPtr may return null when no direct UTF-8 pointer exists; the image is then
    // skipped.
    const char* dir = CFStringGetCStringPtr(bundleDir, kCFStringEncodingUTF8);
    // The path is built before bundleDir is released, because dir points into that string.
    const std::string path = std::string(dir ? dir : "") + "/Contents/Resources/" + resource + ".png";
    CFRelease(bundleDir);
    if (!dir)
        return;
    size_t size = 0;
    void* bytes = readFile(path, size);
    if (!bytes)
        return;
    // From here the provider owns the bytes and frees them through freeBytes; only if it cannot be
    // made are they freed here.
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes, size, freeBytes);
    if (!provider) {
        std::free(bytes);
        return;
    }
    if (CGImageRef image = CGImageCreateWithPNGDataProvider(provider, nullptr, true, kCGRenderingIntentDefault)) {
        HIImageViewSetImage(part, image);
        CGImageRelease(image);
    }
    CGDataProviderRelease(provider);
}

void CarbonDialog::removeRaiseTimer()
{
    if (m_raise_timer) {
        RemoveEventLoopTimer(m_raise_timer);
        m_raise_timer = nullptr;
    }
}

void CarbonDialog::raise(EventLoopTimerRef, void* userData)
{
    auto* dialog = static_cast<CarbonDialog*>(userData);
    // The timer is dropped on its first firing, so the raise happens at most once.
    dialog->removeRaiseTimer();
    // No raise happens once a button was chosen or the window is gone.
    if (!dialog->m_done && dialog->m_window)
        SelectWindow(dialog->m_window);
}

OSStatus CarbonDialog::eventHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    try {
        // Exceptions must not cross the Carbon callback, so each one ends here as a handled event.
        return static_cast<CarbonDialog*>(userData)->handleEvent(event);
    } catch (...) {
        // Called from the window's event target: a failure ends here.
        return noErr;
    }
}

void CarbonDialog::close()
{
    removeRaiseTimer();
    WindowRef window = m_window;
    m_window = nullptr;
    // Disposing sends the window-closed event, which deletes this dialog: nothing may follow.
    DisposeWindow(window);
}

OSStatus CarbonDialog::handleEvent(EventRef event)
{
    // Every close, including the one started by close(), ends here and frees the dialog.
    if (GetEventClass(event) == kEventClassWindow && GetEventKind(event) == kEventWindowClosed) {
        removeRaiseTimer();
        delete this;
        return noErr;
    }
    // After close has cleared the window, any further command is ignored.
    if (!m_window)
        return noErr;
    HICommandExtended command{};
    // Only commands sent by controls in this dialog's own window are acted on.
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command) !=
            noErr ||
        command.attributes != kHICommandFromControl || GetControlOwner(command.source.control) != m_window)
        return noErr;
    if (command.commandID == code("ok  ")) {
        // m_done keeps a pending raise from selecting the window while it closes.
        m_done = true;
        openWebAddress(m_url, kCFStringEncodingMacRoman);
        close();
    } else if (command.commandID == code("late")) {
        m_done = true;
        postponeUpdate(m_product_id);
        close();
    } else if (command.commandID == code("skip")) {
        m_done = true;
        skipUpdateVersion(m_product_id, m_version.c_str());
        close();
    }
    return noErr;
}

}
