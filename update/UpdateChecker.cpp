#include "update/UpdateChecker.h"

UpdateChecker::UpdateChecker(uint32_t productId, const Brevane::PlugIn::VersionInfo& version)
    : m_product_id(productId), m_version(version)
{
}

UpdateChecker::~UpdateChecker() { stop(); }

void UpdateChecker::start() {}

void UpdateChecker::stop() {}
