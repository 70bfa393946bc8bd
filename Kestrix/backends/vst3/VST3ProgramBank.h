#pragma once
// The processor's program memories in a form both of its threads may touch: the audio thread applies
// parameter changes and program switches, the control thread reads the memories for the state.
// Sized once at construction; every cell is atomic, so neither thread allocates or locks.

#include <atomic>
#include <cstdint>
#include <memory>

#include "Kestrix/backends/vst3/VST3State.h"

namespace Brevane {

class VST3ProgramBank {
public:
    // Control thread. The state must be conformed (programs of equal length, current program in range).
    explicit VST3ProgramBank(const ProcessorState& state);

    uint32_t programCount() const { return m_program_count; }
    uint32_t parameterCount() const { return m_parameter_count; }

    // Any thread: the current program's value; 0 for an index outside the program.
    float value(uint32_t index) const;
    // Audio thread.
    void setValue(uint32_t index, float value);
    uint32_t currentProgram() const { return m_current_program.load(std::memory_order_relaxed); }
    // Audio thread: a program never used before starts as a copy of the current one. Out of range: nothing.
    void switchProgram(uint32_t program);
    bool isBypassed() const { return m_bypass.load(std::memory_order_relaxed); }
    void setBypassed(bool bypass) { m_bypass.store(bypass, std::memory_order_relaxed); }

    // Control thread; allocates.
    ProcessorState snapshot() const;

    VST3ProgramBank(const VST3ProgramBank&) = delete;
    VST3ProgramBank& operator=(const VST3ProgramBank&) = delete;

private:
    std::atomic<float>& cell(uint32_t program, uint32_t index) const
    {
        return m_values[static_cast<size_t>(program) * m_parameter_count + index];
    }

    uint32_t m_program_count;
    uint32_t m_parameter_count;
    std::unique_ptr<std::atomic<float>[]> m_values;
    std::unique_ptr<std::atomic<bool>[]> m_used;
    std::atomic<uint32_t> m_current_program{0};
    std::atomic<bool> m_bypass{false};
};

}
