#pragma once
// The per-instance background update check. Created and started by the instance runtime; stopped and
// freed by the runtime's destructor. This build's checker is inert: it starts no worker.

#include <cstdint>

#include "Kestrix/PlugIn.h"

class UpdateChecker {
public:
    UpdateChecker(uint32_t productId, const Brevane::PlugIn::VersionInfo& version);
    ~UpdateChecker();
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    // Starts the worker; returns once it runs. Called once.
    void start();
    // Stops and joins the worker; harmless when none runs or when called twice.
    void stop();

private:
    uint32_t m_product_id;
    Brevane::PlugIn::VersionInfo m_version;
};
