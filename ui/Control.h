#pragma once
// A view that carries one float value between a minimum and a maximum and tells its listeners when
// the user edits it. setValue never notifies, so values set from outside do not travel back.
// Main thread only.

#include "ui/ControlListener.h"
#include "ui/ObserverList.h"
#include "ui/View.h"

namespace Brevane {

class Control : public View {
public:
    explicit Control(const Rect& frame);
    // Listeners are not told.
    ~Control() override;

    virtual float value() const = 0;
    virtual float minimum() const = 0;
    virtual float maximum() const = 0;
    virtual void setValue(float value) = 0;
    virtual void setMinimum(float) {}
    virtual void setMaximum(float) {}

    void addListener(ControlListener* listener);
    void removeListener(ControlListener* listener);
    void notifyBeginEdit();
    // Reads value() once and passes that to every listener.
    void notifyValueChanged();
    void notifyEndEdit();

private:
    ObserverList<ControlListener> m_listeners;
};

}
