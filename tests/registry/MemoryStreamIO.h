// A device stream held in memory for the registry tests, safe to use from the
// registry thread: the test puts reply bytes into the receive buffer (all at
// once or a few at a time) and reads what the registry flushed packet by
// packet; an answerer may play the device.
#pragma once
#include "registry/IStreamIO.h"
#include "tests/registry/DatagramWords.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

// Plays a device connection with byte buffers in memory, all guarded by one mutex. Bytes given to
// Receive wait in m_in until Read or ReadArray takes them. Bytes written gather in m_out until
// Flush turns them into one packet, logs it in m_sent and hands it to the answerer, which can call
// Receive to reply.
class MemoryStreamIO : public IStreamIO {
public:
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = nullptr;
        return E_FAIL;
    }
    // The count is fixed and Release deletes nothing, so whoever created the stream owns it and
    // must keep it alive while the registry uses it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetInSize(int* size) override {
        std::lock_guard<std::mutex> lock(m_lock);
        *size = static_cast<int>(m_in.size());
        return S_OK;
    }
    // A negative n takes all that waits, and a larger n than that is cut down: with 3 bytes
    // waiting, n = 5 appends 3 to out and still answers S_OK.
    HRESULT ReadArray(std::vector<BYTE>* out, int n) override {
        std::lock_guard<std::mutex> lock(m_lock);
        const size_t take = n < 0 ? m_in.size() : std::min(m_in.size(), static_cast<size_t>(n));
        out->insert(out->end(), m_in.begin(), m_in.begin() + static_cast<long>(take));
        m_in.erase(m_in.begin(), m_in.begin() + static_cast<long>(take));
        return S_OK;
    }
    HRESULT Read(BYTE* out, int n) override {
        std::lock_guard<std::mutex> lock(m_lock);
        // All or nothing: asking for 4 bytes with 3 waiting fails and leaves the 3 in place for a
        // later try.
        if (!CopyWaiting(out, n)) return E_FAIL;
        m_in.erase(m_in.begin(), m_in.begin() + n);
        return S_OK;
    }
    HRESULT Peek(BYTE* out, int n) override {
        std::lock_guard<std::mutex> lock(m_lock);
        return CopyWaiting(out, n) ? S_OK : E_FAIL;
    }
    HRESULT WriteArray(const std::vector<BYTE>* data) override { return Write(data->data(), static_cast<int>(data->size())); }
    HRESULT Write(const BYTE* data, int n) override {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_failWrites) return E_FAIL;
        // Several writes before a Flush end up in the same packet.
        m_out.insert(m_out.end(), data, data + n);
        return S_OK;
    }
    HRESULT Reserved1() override { return E_NOTIMPL; }
    HRESULT Reserved2() override { return E_NOTIMPL; }
    // An empty send buffer sends nothing; a failing stream answers a
    // transport status.
    HRESULT Flush() override {
        std::vector<BYTE> packet;
        std::function<void(const std::vector<BYTE>&)> answer;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Tested before the empty check, so a failing stream reports 5 even with nothing to
            // send. 5 is not negative, so SUCCEEDED would accept it; compare with 0 instead.
            if (m_failWrites) return 5;
            if (m_out.empty()) return 0;
            packet.swap(m_out);
            m_sent.push_back(packet);
            answer = m_answer;
        }
        // Runs on the flushing thread after the lock is released. The mutex is not recursive, so
        // an answerer calling Receive under the lock would deadlock.
        if (answer) answer(packet);
        return 0;
    }
    HRESULT Reserved3() override { return E_NOTIMPL; }
    HRESULT GetQueueCounts(UINT* dispatched, UINT* pending) override {
        std::lock_guard<std::mutex> lock(m_lock);
        *dispatched = *pending = static_cast<UINT>(m_sent.size());
        return S_OK;
    }
    // Leaves the counts as they are; they follow m_sent, which ClearSent empties.
    HRESULT ResetQueueCounters() override { return S_OK; }
    HRESULT GetStatistics(int* inSize, int* outCount, UINT* dispatched, UINT* pending, int* spare,
                          DWORD* bytes) override {
        std::lock_guard<std::mutex> lock(m_lock);
        *inSize = static_cast<int>(m_in.size());
        *outCount = static_cast<int>(m_out.size());
        *dispatched = *pending = static_cast<UINT>(m_sent.size());
        *spare = 0;
        *bytes = 0;
        return S_OK;
    }
    HRESULT GetBlocksAnswered(DWORD* count) override {
        *count = 0;
        return S_OK;
    }

    // Reply bytes arrive.
    void Receive(const std::vector<BYTE>& bytes) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_in.insert(m_in.end(), bytes.begin(), bytes.end());
    }
    // Called with every flushed packet, outside the stream's lock (a device).
    void SetAnswerer(std::function<void(const std::vector<BYTE>&)> answer) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_answer = std::move(answer);
    }
    // Writes and flushes fail from now on.
    void FailWrites() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_failWrites = true;
    }
    // Returns a copy, so a test can inspect it while the registry thread goes on flushing.
    std::vector<std::vector<BYTE>> Sent() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_sent;
    }
    void ClearSent() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_sent.clear();
    }
    size_t Waiting() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_in.size();
    }

private:
    // The caller must already hold m_lock. Nothing is removed here, which lets Peek and Read share
    // it.
    bool CopyWaiting(BYTE* out, int n) const {
        if (n < 0 || m_in.size() < static_cast<size_t>(n)) return false;
        std::copy(m_in.begin(), m_in.begin() + n, out);
        return true;
    }

    std::mutex m_lock;
    std::deque<BYTE> m_in;
    std::vector<BYTE> m_out;
    std::vector<std::vector<BYTE>> m_sent;
    std::function<void(const std::vector<BYTE>&)> m_answer;
    bool m_failWrites = false;
};
