/*
 * Adapts one Audio Unit channel kernel to the product's float kernel. Reset makes the product
 * kernel on first use and clears it; Process either runs it or copies the input through.
 */
#include <algorithm>
#include <cstring>

#include "Kestrix/backends/au/AUPlugIn.h"

namespace Brevane {

AUPlugIn::AUKernel::AUKernel(AUPlugIn* owner) : AUKernelBase(owner), m_owner(owner) {}

AUPlugIn::AUKernel::~AUKernel()
{
    m_zero_buffer.reset();
    delete m_kernel;
}

void AUPlugIn::AUKernel::Reset()
{
    // The zero buffer is sized once, at the first Reset, from the largest slice reported then.
    const UInt32 frames = m_owner->GetMaxFramesPerSlice();
    if (!m_zero_buffer) {
        m_zero_buffer.reset(new float[frames]);
        m_zero_frames = frames;
    }
    std::fill(m_zero_buffer.get(), m_zero_buffer.get() + m_zero_frames, 0.0f);
    if (!m_kernel && m_owner->instance()) {
        m_kernel = m_owner->instance()->makeKernel<float>(GetChannelNum()).release();
        // No build for this processor: the channel passes its input through.
        if (!m_kernel)
            return;
    }
    if (m_kernel)
        m_kernel->reset();
}

void AUPlugIn::AUKernel::Process(const Float32* source, Float32* destination, UInt32 frames, UInt32 channels,
                                 bool& silence)
{
    if (!m_kernel) {
        // In-place processing already has the input in the output, so only distinct buffers are
        // copied.
        if (source != destination)
            std::memcpy(destination, source, static_cast<size_t>(frames) * sizeof(Float32));
        return;
    }
    // The kernel's delay lines keep sounding after the input falls silent: process zeros.
    if (silence && m_zero_buffer && frames <= m_zero_frames)
        source = m_zero_buffer.get();
    // Cleared because the output carries the kernel's tail, not silence.
    silence = false;
    m_kernel->process(source, destination, frames, channels);
}

}
