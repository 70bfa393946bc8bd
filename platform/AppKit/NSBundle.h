#pragma once
// Stand-in for NSBundle over bundle folders: <bundle>/Contents/Resources holds the resources and
// <bundle>/Contents/x86_64-linux/<name>.so the code, <name> being the bundle's folder name without its
// extension. One object per path for the life of the process; loading the code makes its classes known.
// Paths are file-system bytes.

#include <string>

#include "AppKit/NSObjCRuntime.h"
#include "Foundation/NSObject.h"

class NSBundle : public NSObject {
public:
    // The bundle of the running program (see CFBundleGetMainBundle); not retained.
    static NSBundle* mainBundle();
    // Null when path is not a folder. Not retained (autoreleased on the platform; here it lives on).
    static NSBundle* bundleWithPath(const char* path);
    // alloc/initWithPath: the same object, retained for the caller; null when path is not a folder.
    static NSBundle* initWithPath(const char* path);

    const std::string& bundlePath() const { return m_path; }
    std::string resourcePath() const { return m_path + "/Contents/Resources"; }
    std::string executablePath() const;
    // "<resources>/<name>.<type>" when that file exists, otherwise empty.
    std::string pathForResource_ofType(const char* name, const char* type) const;

    // Loads the code once (it stays loaded); false when it cannot be loaded.
    bool load();
    bool isLoaded() const { return m_handle != nullptr; }
    // A class the bundle's code defines (loading it first), or null.
    Class classNamed(const char* name);

private:
    explicit NSBundle(std::string path);
    std::string m_path;
    void* m_handle = nullptr;
};
