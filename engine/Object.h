#pragma once
// Identity and liveness of everything the engine owns (scene objects and components).
// An object is destroyed by the engine (see engine::Destroy); from then on every Ref to it reads
// as none, and every liveness token taken from it has expired.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class Object {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique in the run and never reused.
    int instanceId() const noexcept { return m_id; }
    // False once the engine has completed the object's destruction.
    bool alive() const noexcept { return static_cast<bool>(m_life); }
    // Expires when the object is destroyed; listeners and Refs keep a copy.
    std::weak_ptr<const void> lifeToken() const { return m_life; }

    const std::string& name() const noexcept { return m_name; }
    void name(std::string n) { m_name = std::move(n); }
    void SetName(std::string n) { m_name = std::move(n); }

protected:
    Object();
    explicit Object(std::string name);
    // Called by the engine when destruction completes: every token expires.
    void ExpireLife() noexcept { m_life.reset(); }

private:
    int m_id;
    std::shared_ptr<const char> m_life;
    std::string m_name;
    friend struct ObjectAccess;
};

// True when `o` is not null and not destroyed: the rule that a destroyed object counts as none.
inline bool IsAlive(const Object* o) noexcept { return o != nullptr && o->alive(); }

// A weak reference to an engine object: reads as none once the object is destroyed.
template<class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    template<class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) { Reset(o.get()); }

    Ref& operator=(T* p) { Reset(p); return *this; }
    Ref& operator=(std::nullptr_t) { Reset(nullptr); return *this; }

    void Reset(T* p = nullptr) {
        if (p && IsAlive(static_cast<const Object*>(p))) {
            m_ptr = p;
            m_life = static_cast<const Object*>(p)->lifeToken();
        } else {
            m_ptr = nullptr;
            m_life.reset();
        }
    }

    // None when never set or when the target has been destroyed.
    T* get() const noexcept { return (m_ptr && !m_life.expired()) ? m_ptr : nullptr; }
    explicit operator bool() const noexcept { return get() != nullptr; }
    T* operator->() const noexcept { return get(); }
    T& operator*() const noexcept { return *get(); }

    // Same target (both none counts as the same).
    template<class U> bool operator==(const Ref<U>& o) const noexcept {
        return static_cast<const void*>(get()) == static_cast<const void*>(o.get());
    }
    bool operator==(const T* p) const noexcept { return get() == p; }
    bool operator==(std::nullptr_t) const noexcept { return get() == nullptr; }

private:
    T* m_ptr = nullptr;
    std::weak_ptr<const void> m_life;
};

} // namespace engine
