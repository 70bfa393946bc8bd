#pragma once
// Stand-in for nib files and their loading. A nib here is a small text description of our own:
//
//   # comment
//   window  <id> frame=x,y,width,height                        a window (content rectangle, y up)
//   <class> <id> in=<id> frame=x,y,width,height [key=value...]  a view inside a window or another view
//   outlet  <name> <id>                                        sets the owner's outlet to the object
//
// with the view classes NSTextField (text=, size=, bold), NSTextView (text=, size=) and NSButton
// (title=, action=<selector>, keyEquivalent=return for the default button). Frames of views are in
// their superview's space (y up). Values with blanks are written in double quotes, in which a
// backslash escapes a quote or a backslash. Actions go to the owner. Windows are not released when
// closed: whoever keeps one releases it. Loading is strict: an unknown word, class, key, object, outlet
// or action, a repeated id or any bound exceeded refuses the whole nib.

#include <string>
#include <vector>

#include "AppKit/NSControl.h"
#include "Foundation/NSObject.h"

// What the nib loader asks of the object that stands in for a nib's owner (key-value coding is not
// there to ask). Actions are the target/action selectors of NSActionTarget, such as "installClicked:".
class NSNibOwner : public NSActionTarget {
public:
    // Sets the outlet; false when the owner has none of that name or it takes no object of that class.
    virtual bool setNibOutlet(const std::string& name, NSObject* object) = 0;

protected:
    ~NSNibOwner() = default;
};

class NSNib : public NSObject {
public:
    static constexpr size_t kMaxNibLength = 64 * 1024;
    static constexpr size_t kMaxNibObjects = 64;

    // [[NSNib alloc] initWithContentsOfURL:]: null when the file is missing, too long or malformed.
    static NSNib* initWithContentsOfFile(const std::string& path);
    // The same from the text of a nib.
    static NSNib* initWithText(const std::string& text);

    // instantiateWithOwner:topLevelObjects: makes the objects, sets the owner's outlets and wires the
    // actions to the owner. The top-level objects (the windows) go to topLevelObjects, retained for the
    // caller; without it they are released, so they live as long as an outlet keeps them. False when the
    // owner lacks an action (nothing is made) or an outlet (everything made is released; outlets set
    // before that one stay with the owner).
    bool instantiateWithOwner_topLevelObjects(NSNibOwner* owner, std::vector<NSObject*>* topLevelObjects) const;

    struct Object {
        std::string className;
        std::string id;
        std::string parent; // empty for a window
        std::vector<std::pair<std::string, std::string>> properties;
        const std::string* property(const std::string& key) const;
    };
    struct Outlet {
        std::string name;
        std::string object;
    };
    const std::vector<Object>& objects() const { return m_objects; }
    const std::vector<Outlet>& outlets() const { return m_outlets; }

private:
    NSNib() = default;
    std::vector<Object> m_objects;
    std::vector<Outlet> m_outlets;
};

// +[NSBundle loadNibNamed:owner:]: loads "<name>.nib" from the resources of the bundle that holds the
// owner's code (the main bundle when that code lies in no bundle). The top-level objects are released
// after loading (see instantiateWithOwner_topLevelObjects). False when the nib is missing or does not load.
bool NSBundleLoadNibNamed_owner(const char* name, NSNibOwner* owner);
