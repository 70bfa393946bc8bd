#pragma once
// 16-byte aligned, zero-filled sample storage and the count-and-pointer views through which a kernel
// limits each operation to the current block. Storage is obtained only when a kernel is made; views are
// free to make on the audio thread.

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "effect/dsp/BuildNamespace.h"

namespace Brevane {
inline namespace BREVANE_DSP_BUILD {

namespace Util {

// Any thread; never throws. Zero-filled storage for count elements of T on a 16-byte boundary, or null
// when the system allocator cannot provide it. The storage is padded to a whole 16-byte group, so an
// aligned group load that starts inside it stays inside the allocation. Release with aligned_free.
template <class T>
T* aligned_alloc(uint32_t count)
{
    constexpr size_t kAlignment = 16;
    const size_t limit = (SIZE_MAX - 2 * kAlignment - sizeof(void*)) / sizeof(T);
    if (count > limit)
        return nullptr;
    const size_t bytes = (size_t(count) * sizeof(T) + kAlignment - 1) & ~(kAlignment - 1);
    void* block = std::malloc(bytes + kAlignment + sizeof(void*));
    if (!block)
        return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(block) + sizeof(void*);
    void* data = reinterpret_cast<void*>((first + kAlignment - 1) & ~uintptr_t(kAlignment - 1));
    // The underlying block's address sits just below the data, for aligned_free.
    std::memcpy(static_cast<char*>(data) - sizeof(void*), &block, sizeof(void*));
    std::memset(data, 0, bytes);
    return static_cast<T*>(data);
}

// Any thread; never throws. Releases storage from aligned_alloc; null is ignored.
inline void aligned_free(void* data)
{
    if (!data)
        return;
    void* block;
    std::memcpy(&block, static_cast<char*>(data) - sizeof(void*), sizeof(void*));
    std::free(block);
}

}

// A non-owning count-and-pointer pair over samples of another buffer (or of the host's block). T may be
// const for a source operand. Any thread; never throws.
template <class T>
struct BufferView {
    T* data = nullptr;
    uint32_t count = 0;

    BufferView() = default;
    BufferView(T* d, uint32_t n) : data(d), count(n) {}
    template <class U, class = std::enable_if_t<std::is_same_v<const U, T>>>
    BufferView(BufferView<U> other) : data(other.data), count(other.count)
    {
    }

    // Elements [offset, offset + n) of this view.
    BufferView sub(uint32_t offset, uint32_t n) const
    {
        assert(offset <= count && n <= count - offset);
        return BufferView(data + offset, n);
    }
    T& operator[](uint32_t i) const
    {
        assert(i < count);
        return data[i];
    }
};

// Owning, 16-byte aligned, zero-filled storage of a fixed count. Made on the control thread (throws
// std::runtime_error when storage cannot be obtained); views and clear() are audio-thread safe.
template <class T>
class AlignedBuffer {
public:
    explicit AlignedBuffer(uint32_t count) : m_count(count), m_data(Util::aligned_alloc<T>(count))
    {
        if (!m_data)
            throw std::runtime_error("Cannot allocate a sample buffer");
    }
    ~AlignedBuffer() { Util::aligned_free(m_data); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    uint32_t count() const { return m_count; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](uint32_t i)
    {
        assert(i < m_count);
        return m_data[i];
    }
    const T& operator[](uint32_t i) const
    {
        assert(i < m_count);
        return m_data[i];
    }

    BufferView<T> view() { return BufferView<T>(m_data, m_count); }
    BufferView<const T> view() const { return BufferView<const T>(m_data, m_count); }
    // The first n elements: the usual view of one block.
    BufferView<T> view(uint32_t n) { return view().sub(0, n); }
    BufferView<const T> view(uint32_t n) const { return view().sub(0, n); }
    BufferView<T> view(uint32_t offset, uint32_t n) { return view().sub(offset, n); }
    BufferView<const T> view(uint32_t offset, uint32_t n) const { return view().sub(offset, n); }
    operator BufferView<T>() { return view(); }
    operator BufferView<const T>() const { return view(); }

    void clear() { std::memset(m_data, 0, size_t(m_count) * sizeof(T)); }

private:
    uint32_t m_count;
    T* m_data;
};

}
}
