// Something a batch test took on the device and must give back however the
// test ends: a forced input, a motion stop. The release runs once, either
// when asked or when the hold goes (an abort, a lost connection, the
// document closing mid-step).
#pragma once
#include <functional>
#include <utility>

class BatchTestHold {
public:
    using Release = std::function<bool()>;  // true when the device took it back

    BatchTestHold() = default;
    explicit BatchTestHold(Release release) : m_release(std::move(release)) {}
    ~BatchTestHold() { Give(); }
    BatchTestHold(const BatchTestHold&) = delete;
    BatchTestHold& operator=(const BatchTestHold&) = delete;
    BatchTestHold(BatchTestHold&& other) noexcept : m_release(std::exchange(other.m_release, nullptr)) {}
    BatchTestHold& operator=(BatchTestHold&& other) noexcept {
        if (this != &other) {
            Give();
            m_release = std::exchange(other.m_release, nullptr);
        }
        return *this;
    }

    bool Held() const { return static_cast<bool>(m_release); }
    // Gives back now; the result of the release (true when nothing was held).
    bool Give() {
        Release release = std::exchange(m_release, nullptr);
        return release ? release() : true;
    }

private:
    Release m_release;
};
