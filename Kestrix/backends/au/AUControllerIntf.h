#pragma once
// The two interfaces by which an Audio Unit effect and its editors, loaded as separate images into one
// process, call each other directly. Both images compile this one declaration: never reorder, add or
// change operations, or the slots of one side stop matching the other's.

#include <string>
#include <vector>

namespace Brevane {

// Implemented by each editor's proxy; the effect calls it on the main thread.
class AUWrapperBase {
public:
    virtual ~AUWrapperBase() {}
    // The effect is going away: never call it again.
    virtual void detach() = 0;
    virtual void uiParameterBegin(const std::string& key) = 0;
    virtual void uiParameterValue(const std::string& key, float value) = 0;
    virtual void uiParameterEnd(const std::string& key) = 0;
    virtual void uninitializedChanged(bool uninitialized) = 0;
};

// Implemented by the effect; its address is the private property 66001. Main thread.
class AUControllerIntf {
public:
    virtual ~AUControllerIntf() {}
    // The stored UI value; when there is none, `defaultValue` is stored and returned.
    virtual float getUIValue(const std::string& key, float defaultValue) = 0;
    virtual void setUIValue(const std::string& key, float value) = 0;
    virtual void registerView(AUWrapperBase* view) = 0;
    virtual void unregisterView(AUWrapperBase* view) = 0;
    virtual bool isProgramPristine(int program) = 0;
    virtual void copyCurrentProgramTo(int program) = 0;
    // The largest peak of that cell since this view's last read; 0 for an unregistered view or a
    // cell outside its table.
    virtual float readMeter(AUWrapperBase* view, unsigned meter, unsigned channel) = 0;
    virtual bool isUninitialized() = 0;
    virtual std::vector<AUWrapperBase*> registeredViews() = 0;
};

// Private Audio Unit properties, global scope, element 0, read-only: the version record, and the
// address of the effect's AUControllerIntf.
constexpr unsigned kAUPlugInVersionProperty = 66000;
constexpr unsigned kAUPlugInControllerProperty = 66001;

}
