/*
 * Gives every product description 16 factory programs named by letter, whose values are the
 * parameter defaults looked up through the owning description.
 */
#include "Kestrix/PlugIn.h"

#include <stdexcept>

namespace Brevane {

namespace {
constexpr int kProgramCount = 16;
}

std::string PlugIn::DefaultProgram::name() const
{
    // Index 0 gives "A" and index 15 gives "P".
    return std::string(1, static_cast<char>('A' + m_index));
}

float PlugIn::DefaultProgram::value(unsigned parameterId) const
{
    // A default-constructed program has no owner and answers 0.
    return m_plug_in ? m_plug_in->parameterInfo(parameterId).m_default : 0.0f;
}

PlugIn::PlugIn() : m_programs(kProgramCount)
{
    for (int i = 0; i < kProgramCount; ++i)
        m_programs[i] = DefaultProgram(this, i);
}

PlugIn::~PlugIn() = default;

int PlugIn::programCount() const
{
    return static_cast<int>(m_programs.size());
}

const PlugIn::Program* PlugIn::program(int index) const
{
    if (index < 0 || index >= programCount())
        throw std::runtime_error("Unknown factory program");
    return &m_programs[index];
}

}
