#pragma once
// What a control tells about user edits: begin, each new value, end. Main thread, from inside the
// control's gesture or notifying call.

namespace Brevane {

class Control;

class ControlListener {
public:
    virtual void controlBeginEdit(Control*) {}
    virtual void controlValueChanged(Control* control, float value) = 0;
    virtual void controlEndEdit(Control*) {}

protected:
    ~ControlListener() = default;
};

}
