// A value that every thread keeps for itself inside one shared object: the
// outcome of a request (its error text, its retries) stays with the thread
// that made the request, so that another thread sharing the object can
// neither overwrite it nor read it half written. A thread that never set
// the value reads T{}.
#pragma once
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace plat {

template <class T>
class PerThread {
public:
    PerThread() = default;
    PerThread(const PerThread&) = delete;
    PerThread& operator=(const PerThread&) = delete;

    T Get() const {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_values.find(std::this_thread::get_id());
        return it == m_values.end() ? T{} : it->second;
    }
    void Set(T value) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_values[std::this_thread::get_id()] = std::move(value);
    }
    PerThread& operator=(T value) {
        Set(std::move(value));
        return *this;
    }
    operator T() const { return Get(); }
    // Counters.
    PerThread& operator++() {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_values[std::this_thread::get_id()];
        return *this;
    }
    PerThread& operator--() {
        std::lock_guard<std::mutex> lock(m_lock);
        --m_values[std::this_thread::get_id()];
        return *this;
    }

private:
    mutable std::mutex m_lock;
    std::map<std::thread::id, T> m_values;
};

}  // namespace plat
