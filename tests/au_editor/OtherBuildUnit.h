#pragma once
// An effect unit registered in the test process that answers the private properties as a unit of another
// build or product, or a broken one, would: editors must refuse it without registering with it.

#include <AudioUnit/AudioUnit.h>

#include "Kestrix/backends/au/AUControllerIntf.h"

namespace Brevane::AUEditorTest {

class OtherBuildUnit {
public:
    enum class Mode {
        sameBuild,       // answers as the installed effect does
        otherVersion,    // another build number in the version record
        shortVersion,    // a version record of 16 bytes
        noVersion,       // no version record
        nullController,  // a null effect pointer
        shortController, // an effect pointer of 4 bytes
        otherProduct,    // another subtype, with this build's record and a valid pointer
        fewParameters,   // this build, but only parameters 0 to 2 answer their info
    };

    explicit OtherBuildUnit(Mode mode);
    ~OtherBuildUnit();
    OtherBuildUnit(const OtherBuildUnit&) = delete;
    OtherBuildUnit& operator=(const OtherBuildUnit&) = delete;

    AudioUnit unit() const { return m_unit; }
    // The unit's effect object, whatever the unit answers in property 66001.
    AUControllerIntf* effect() const { return m_effect; }

private:
    AudioUnit m_unit = nullptr;
    AUControllerIntf* m_effect = nullptr;
};

}
