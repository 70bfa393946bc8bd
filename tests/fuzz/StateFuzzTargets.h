#pragma once
// One entry per reader of outside bytes, shared by the libFuzzer programs and the corpus replay test.
// Each feeds the bytes to a fresh object the way a host or an editor would, and aborts when a reader
// breaks its promise (an accepted state that cannot be saved and loaded again); crashes, sanitizer
// reports and time or memory limits are the fuzzer's to find. Always answer 0.

#include <cstddef>
#include <cstdint>

namespace Brevane::Fuzz {

// VST3PlugIn::setState, then getState and a second fresh setState of what was saved.
int processorState(const uint8_t* data, size_t size);
// VST3Controller::setComponentState, which must agree with the processor on what it accepts.
int componentState(const uint8_t* data, size_t size);
// VST3Controller::setState, then every program switch and getState, and a fresh setState of that.
int uiState(const uint8_t* data, size_t size);
// The bytes as the update answer file, through the editor's update decision.
int answerFile(const uint8_t* data, size_t size);
// The bytes as the skip file, through the update decision with an answer that offers an update.
int skipFile(const uint8_t* data, size_t size);
// The Audio Unit program archive ("SpecificSubclassData" "data"), then a write and a read of what was read.
int auProgramArchive(const uint8_t* data, size_t size);

}
