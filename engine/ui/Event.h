#pragma once
// Bindable events of UI controls (a button's onClick, an input field's onEndEdit, ...).
//
// Two kinds of listeners are kept apart:
//  - scene listeners, wired by the code that builds a scene (what an editor would store). They
//    stay for the control's whole life; RemoveAllListeners does not touch them.
//  - code listeners, added at run time with AddListener and removable by id or all at once.
// Invoke calls the scene listeners, then the code listeners, each in adding order, on a snapshot:
// a listener that adds or removes listeners changes the next Invoke only.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine::ui {

using ListenerId = uint64_t;

template<class... A> class Event {
public:
    using Fn = std::function<void(A...)>;

    // A code listener; the id removes it again. An empty function is ignored (id 0).
    ListenerId AddListener(Fn fn) {
        if (!fn) return 0;
        const ListenerId id = ++m_nextId;
        Mutable().push_back({id, std::make_shared<Fn>(std::move(fn))});
        return id;
    }
    void RemoveListener(ListenerId id) {
        if (!m_runtime || id == 0) return;
        auto& v = Mutable();
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it->id == id) {
                v.erase(it);
                return;
            }
    }
    // Removes every code listener (scene listeners stay).
    void RemoveAllListeners() { m_runtime.reset(); }
    int listenerCount() const { return m_runtime ? static_cast<int>(m_runtime->size()) : 0; }

    // A scene listener (part of the scene's wiring).
    void AddPersistentListener(Fn fn) {
        if (!fn) return;
        auto v =
            m_persistent ? std::make_shared<std::vector<Entry>>(*m_persistent) : std::make_shared<std::vector<Entry>>();
        v->push_back({0, std::make_shared<Fn>(std::move(fn))});
        m_persistent = std::move(v);
    }
    int GetPersistentEventCount() const { return m_persistent ? static_cast<int>(m_persistent->size()) : 0; }
    // For scene builders that rewire a control.
    void ClearPersistentListeners() { m_persistent.reset(); }

    bool empty() const { return GetPersistentEventCount() == 0 && listenerCount() == 0; }

    void Invoke(A... args) const {
        const auto persistent = m_persistent;
        const auto runtime = m_runtime;
        if (persistent)
            for (const Entry& e : *persistent) (*e.fn)(args...);
        if (runtime)
            for (const Entry& e : *runtime) (*e.fn)(args...);
    }

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<Fn> fn;
    };
    // Copy on write, so a running Invoke keeps its snapshot.
    std::vector<Entry>& Mutable() {
        if (!m_runtime) m_runtime = std::make_shared<std::vector<Entry>>();
        else if (m_runtime.use_count() > 1) m_runtime = std::make_shared<std::vector<Entry>>(*m_runtime);
        return *m_runtime;
    }
    std::shared_ptr<std::vector<Entry>> m_persistent;
    std::shared_ptr<std::vector<Entry>> m_runtime;
    ListenerId m_nextId = 0;
};

} // namespace engine::ui
