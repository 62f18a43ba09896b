#pragma once
// Hands work from worker threads to the main thread: workers Post, the owner Drain()s once per
// frame (in its update step) on the main thread. Post is safe from any thread.
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

void ReportHandOverError(const char* what) noexcept; // defined with the engine

template<class F = std::function<void()>> class HandOverQueue {
public:
    void Post(F f) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(std::move(f));
        m_hasPending.store(true, std::memory_order_release);
    }
    // Runs everything posted so far in posting order; items posted meanwhile wait for the next
    // drain. An item that throws is reported and the rest still run. Returns the number run.
    size_t Drain() {
        // Most frames have nothing posted: the flag spares them the lock. It is set under the lock
        // after each push, so an item posted after this check is seen by the next drain.
        if (!m_hasPending.load(std::memory_order_acquire)) return 0;
        std::vector<F> batch;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            batch.swap(m_pending);
            m_hasPending.store(false, std::memory_order_relaxed);
        }
        for (auto& f : batch) {
            try {
                f();
            } catch (const std::exception& e) {
                ReportHandOverError(e.what());
            } catch (...) {
                ReportHandOverError("unknown exception");
            }
        }
        return batch.size();
    }
    size_t size() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pending.size();
    }
    bool empty() const { return size() == 0; }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.clear();
        m_hasPending.store(false, std::memory_order_relaxed);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<F> m_pending;
    std::atomic<bool> m_hasPending{false}; // m_pending is not empty (written under m_mutex)
};

} // namespace engine
