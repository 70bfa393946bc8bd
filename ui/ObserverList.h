#pragma once
// An ordered list of observers (not owned) that never holds an entry twice and stays safe to change
// while it is being notified: an observer removed meanwhile is not called again, one added meanwhile is
// called in the same round. Main thread only.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Brevane {

template <typename T>
class ObserverList {
public:
    // False for null or an entry already present.
    bool add(T* observer)
    {
        if (!observer || contains(observer))
            return false;
        m_items.push_back(observer);
        return true;
    }

    bool remove(T* observer)
    {
        auto it = std::find(m_items.begin(), m_items.end(), observer);
        if (!observer || it == m_items.end())
            return false;
        if (m_depth > 0)
            *it = nullptr; // erased once the outermost notification ends
        else
            m_items.erase(it);
        return true;
    }

    bool contains(T* observer) const
    {
        return observer && std::find(m_items.begin(), m_items.end(), observer) != m_items.end();
    }

    bool empty() const { return size() == 0; }
    size_t size() const
    {
        return static_cast<size_t>(std::count_if(m_items.begin(), m_items.end(), [](T* p) { return p != nullptr; }));
    }

    // Calls f(observer) for each observer in order of registration.
    template <typename F>
    void notify(F&& f)
    {
        Depth depth(*this);
        for (size_t i = 0; i < m_items.size(); ++i)
            if (T* observer = m_items[i])
                f(observer);
    }

    void clear()
    {
        if (m_depth > 0)
            std::fill(m_items.begin(), m_items.end(), nullptr);
        else
            m_items.clear();
    }

private:
    struct Depth {
        explicit Depth(ObserverList& list) : m_list(list) { ++m_list.m_depth; }
        ~Depth()
        {
            if (--m_list.m_depth == 0)
                m_list.m_items.erase(std::remove(m_list.m_items.begin(), m_list.m_items.end(), nullptr),
                                     m_list.m_items.end());
        }
        ObserverList& m_list;
    };

    std::vector<T*> m_items;
    unsigned m_depth = 0;
};

}
