#pragma once
// A polled asynchronous operation: a done flag, an error text and a progress 0..1. The caller
// keeps the request (a std::shared_ptr), reads isDone() each frame or yields it from a routine,
// which stays suspended until the request is done, and then reads the result and error(). Nobody
// is called back. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/Routine.h"

namespace Tamri {

class AsyncRequest : public engine::IEnumerator {
public:
    ~AsyncRequest() override = default;

    bool isDone() const noexcept { return m_isDone; }
    const std::string& error() const noexcept { return m_error; }
    void error(std::string e) { m_error = std::move(e); }
    virtual float progress() const { return m_progress; }
    virtual void progress(float p) { m_progress = p; }

    // The enumerator view: true while not done; reset does nothing.
    bool MoveNext() override { return !m_isDone; }
    void Reset() {}

protected:
    AsyncRequest() = default;
    void SetDone() noexcept { m_isDone = true; }
    // Clears the done flag (only a cancelled pool request does this).
    void ClearDone() noexcept { m_isDone = false; }

    std::string m_error;
    bool m_isDone = false;
    float m_progress = 0.f;

    // The live-list pass: each pending request is stepped once; a done one leaves the list and the
    // same index is looked at again. Order is kept.
    template<class R, class Step> static void UpdateLiveList(std::vector<std::shared_ptr<R>>& list, Step step) {
        size_t i = 0;
        while (i < list.size()) {
            std::shared_ptr<R> r = list[i]; // keeps it alive while it steps
            step(*r);
            if (r->isDone()) {
                if (i < list.size() && list[i] == r) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
};

} // namespace Tamri
