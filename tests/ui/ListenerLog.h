#pragma once
// A control listener that writes what it hears as text: "begin", "value 1", "end".

#include <sstream>
#include <string>
#include <vector>

#include "ui/Control.h"

namespace TestSupport {

class ListenerLog : public Brevane::ControlListener {
public:
    std::vector<std::string> events;

    void controlBeginEdit(Brevane::Control*) override { events.push_back("begin"); }
    void controlValueChanged(Brevane::Control*, float value) override
    {
        std::ostringstream s;
        s << "value " << value;
        events.push_back(s.str());
    }
    void controlEndEdit(Brevane::Control*) override { events.push_back("end"); }
};

}
