/*
 * Builds a real OrvekPlugInInstance over a FakeBackend set to the given rate, largest block and
 * channel count, and activates it. Kernels of any build are then made against that instance.
 * make() reads the rate and block size from the backend at the moment of the call, so tests that
 * change these fields must do so before making kernels.
 */
#pragma once
// A real effect instance over a fake backend, and kernels of any build made for it.

#include <algorithm>
#include <memory>
#include <vector>

#include "effect/OrvekPlugIn.h"
#include "effect/OrvekPlugInInstance.h"
#include "effect/kernel/KernelBuilds.h"
#include "tests/effect/kernel/FakeBackend.h"

namespace Brevane {

struct KernelTestHost {
    explicit KernelTestHost(float sampleRate = 44100.0f, unsigned maxFrames = 512, unsigned channels = 2)
    {
        m_backend.m_sample_rate = sampleRate;
        m_backend.m_max_frames = maxFrames;
        m_backend.m_channels = channels;
        // m_backend and m_plug_in are declared before m_instance, so both exist when the instance
        // receives their addresses and outlive it on destruction.
        m_instance = std::make_unique<OrvekPlugInInstance>(&m_plug_in, &m_backend);
        m_instance->activate();
    }

    template <class T>
    std::unique_ptr<PlugInInstanceBase::Kernel<T>> make(int build, unsigned channel = 0)
    {
        const T rate = static_cast<T>(m_backend.m_sample_rate);
        const unsigned frames = m_backend.m_max_frames;
        // Builds 0 to 2 map to their own acceleration level, while 3 and any other number give
        // MachineAcceleration(3).
        switch (build) {
        case 0:
            return own(newOrvekKernel<T, MachineAcceleration(0)>(m_instance.get(), rate, frames, channel));
        case 1:
            return own(newOrvekKernel<T, MachineAcceleration(1)>(m_instance.get(), rate, frames, channel));
        case 2:
            return own(newOrvekKernel<T, MachineAcceleration(2)>(m_instance.get(), rate, frames, channel));
        default:
            return own(newOrvekKernel<T, MachineAcceleration(3)>(m_instance.get(), rate, frames, channel));
        }
    }

    // Runs the whole signal through the kernel in blocks of the given length (the last may be shorter).
    template <class T>
    static std::vector<T> run(PlugInInstanceBase::Kernel<T>& kernel, const std::vector<T>& in, unsigned block)
    {
        std::vector<T> out(in.size());
        for (size_t at = 0; at < in.size(); at += block) {
            // Clamps the final block to what is left. For example, 1000 samples in blocks of 256
            // run as 256, 256, 256 and 232.
            const unsigned n = static_cast<unsigned>(std::min<size_t>(block, in.size() - at));
            kernel.process(in.data() + at, out.data() + at, n, 1);
        }
        return out;
    }

    FakeBackend m_backend;
    OrvekPlugIn m_plug_in;
    std::unique_ptr<OrvekPlugInInstance> m_instance;

private:
    // Takes ownership of the raw kernel pointer the factory returns, so the kernel is deleted when
    // the returned pointer goes.
    template <class T>
    static std::unique_ptr<PlugInInstanceBase::Kernel<T>> own(PlugInInstanceBase::Kernel<T>* kernel)
    {
        return std::unique_ptr<PlugInInstanceBase::Kernel<T>>(kernel);
    }
};

}
