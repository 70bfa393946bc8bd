/*
 * Builds the program table from a ProcessorState. Values live in one flat atomic array, with
 * program p's value i at p × parameterCount + i.
 */
#include "Kestrix/backends/vst3/VST3ProgramBank.h"

namespace Brevane {

VST3ProgramBank::VST3ProgramBank(const ProcessorState& state)
    : m_program_count(static_cast<uint32_t>(state.programs.size())),
      m_parameter_count(state.programs.empty() ? 0 : static_cast<uint32_t>(state.programs[0].values.size())),
      m_values(new std::atomic<float>[static_cast<size_t>(m_program_count) * m_parameter_count]),
      m_used(new std::atomic<bool>[m_program_count])
{
    for (uint32_t p = 0; p < m_program_count; ++p) {
        m_used[p].store(state.programs[p].used, std::memory_order_relaxed);
        for (uint32_t i = 0; i < m_parameter_count; ++i)
            cell(p, i).store(i < state.programs[p].values.size() ? state.programs[p].values[i] : 0.0f,
                             std::memory_order_relaxed);
    }
    // An out-of-range current program falls back to 0.
    m_current_program.store(state.currentProgram < m_program_count ? state.currentProgram : 0,
                            std::memory_order_relaxed);
    m_bypass.store(state.bypass, std::memory_order_relaxed);
}

float VST3ProgramBank::value(uint32_t index) const
{
    if (index >= m_parameter_count)
        return 0.0f;
    return cell(currentProgram(), index).load(std::memory_order_relaxed);
}

void VST3ProgramBank::setValue(uint32_t index, float value)
{
    if (index < m_parameter_count)
        cell(currentProgram(), index).store(value, std::memory_order_relaxed);
}

void VST3ProgramBank::switchProgram(uint32_t program)
{
    const uint32_t current = currentProgram();
    if (program == current || program >= m_program_count)
        return;
    // Example: switching from 0 to an unused 2 copies program 0's values into 2 and marks it used,
    // while a used program keeps its own values.
    if (!m_used[program].load(std::memory_order_relaxed)) {
        for (uint32_t i = 0; i < m_parameter_count; ++i)
            cell(program, i).store(cell(current, i).load(std::memory_order_relaxed), std::memory_order_relaxed);
        m_used[program].store(true, std::memory_order_relaxed);
    }
    m_current_program.store(program, std::memory_order_relaxed);
}

// Each cell is loaded separately.
ProcessorState VST3ProgramBank::snapshot() const
{
    ProcessorState state;
    state.bypass = isBypassed();
    state.currentProgram = currentProgram();
    state.programs.resize(m_program_count);
    for (uint32_t p = 0; p < m_program_count; ++p) {
        state.programs[p].used = m_used[p].load(std::memory_order_relaxed);
        state.programs[p].values.resize(m_parameter_count);
        for (uint32_t i = 0; i < m_parameter_count; ++i)
            state.programs[p].values[i] = cell(p, i).load(std::memory_order_relaxed);
    }
    return state;
}

}
