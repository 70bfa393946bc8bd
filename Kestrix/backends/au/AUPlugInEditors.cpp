// The effect's side of the link with its editors: UI values, program memories, registration and meters.
#include <algorithm>
#include <cmath>

#include "Kestrix/backends/au/AUPlugIn.h"

namespace Brevane {

// Iterates over the copy returned by registeredViews, so m_view_mutex is not held while each view
// handles the change.
void AUPlugIn::notifyUninitialized(bool uninitialized)
{
    for (AUWrapperBase* view : registeredViews())
        view->uninitializedChanged(uninitialized);
}

void AUPlugIn::pushUIValuesToViews()
{
    // The loop walks a copy of the UI values, so the map can change during the views' calls
    // without breaking the iteration.
    const ValueMap values = m_ui_values;
    for (AUWrapperBase* view : registeredViews()) {
        for (const auto& entry : values) {
            view->uiParameterBegin(entry.first);
            view->uiParameterValue(entry.first, entry.second);
            view->uiParameterEnd(entry.first);
        }
    }
}

float AUPlugIn::getUIValue(const std::string& key, float defaultValue)
{
    const auto found = m_ui_values.find(key);
    if (found != m_ui_values.end())
        return found->second;
    // The first finite default for a valid archive name is recorded, so later callers get that
    // value and a save carries it; a non-finite or non-printable default is returned without being
    // stored.
    if (std::isfinite(defaultValue) && isArchiveName(key))
        m_ui_values[key] = defaultValue;
    return defaultValue;
}

void AUPlugIn::setUIValue(const std::string& key, float value)
{
    // Only what a saved state can carry back.
    if (std::isfinite(value) && isArchiveName(key))
        m_ui_values[key] = value;
}

void AUPlugIn::registerView(AUWrapperBase* view)
{
    if (!view)
        return;
    std::lock_guard<std::mutex> lock(m_view_mutex);
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
    if (m_peaks.find(view) == m_peaks.end())
        m_peaks[view] = emptyPeaks();
}

void AUPlugIn::unregisterView(AUWrapperBase* view)
{
    std::lock_guard<std::mutex> lock(m_view_mutex);
    m_peaks.erase(view);
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

std::vector<AUWrapperBase*> AUPlugIn::registeredViews()
{
    std::lock_guard<std::mutex> lock(m_view_mutex);
    return m_views;
}

bool AUPlugIn::isProgramPristine(int program)
{
    // The current program is never pristine. The unsigned cast also rejects negative numbers: -1
    // becomes a huge value and fails the range test. Any other program counts as pristine while no
    // memory is stored under its name.
    if (program == m_current_program || static_cast<unsigned>(program) >= static_cast<unsigned>(m_plug_in->programCount()))
        return false;
    return m_programs.find(programName(program)) == m_programs.end();
}

void AUPlugIn::copyCurrentProgramTo(int program)
{
    if (program == m_current_program || static_cast<unsigned>(program) >= static_cast<unsigned>(m_plug_in->programCount()))
        return;
    // Stores the live values into the current program's memory first, so the copy holds what is
    // playing now rather than an older snapshot.
    storeCurrentProgram();
    const ProgramMemory current = m_programs[programName(m_current_program)];
    m_programs[programName(program)] = current;
}

// Each registered view has its own peak table. For example, with views A and B and a runtime
// reading of 0.5, A gets 0.5 and B's cell keeps 0.5. If A then reads 0.3, A gets 0.3 while B still
// holds 0.5 until B reads and clears it.
float AUPlugIn::readMeter(AUWrapperBase* view, unsigned meter, unsigned channel)
{
    std::lock_guard<std::mutex> lock(m_view_mutex);
    const auto own = m_peaks.find(view);
    // A cell outside the caller's table must not clear the runtime's cell, whose peak the other editors
    // have not seen yet.
    if (own == m_peaks.end() || meter >= own->second.size() || channel >= own->second[meter].size())
        return 0.0f;
    const float m = m_instance ? std::fabs(m_instance->readMeter(meter, channel)) : 0.0f;
    for (auto& table : m_peaks)
        if (meter < table.second.size() && channel < table.second[meter].size())
            table.second[meter][channel] = std::max(table.second[meter][channel], m);
    const float value = own->second[meter][channel];
    own->second[meter][channel] = 0.0f;
    return value;
}

}
