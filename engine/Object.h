#pragma once
// Identity and liveness of everything the engine owns (scene objects and components).
// An object is destroyed by the engine (see engine::Destroy); from then on every Ref to it reads
// as none, and every liveness token taken from it has expired.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

namespace engine {

namespace detail {
// Liveness of every object without a heap block per object: each live object holds a slot in a
// table of chunks that never move, and the slot holds the object's id (ids are never reused).
// A watcher keeps (slot, id) and reads the object as alive while the slot still holds that id;
// a free slot holds a negative value (the free list's link), which matches no id.
struct LifeTable {
    static constexpr uint32_t kChunkBits = 12;
    static constexpr uint32_t kChunkSize = 1u << kChunkBits;
    static constexpr uint32_t kMaxChunks = 1u << 14;
    // The first chunk is there from the start. Its slot 0 is never handed out and holds -1, so a
    // watcher of nothing (slot 0, id 0) reads as dead without a test of its own.
    static inline std::atomic<int> firstChunk[kChunkSize] = {-1};
    static inline std::atomic<std::atomic<int>*> chunks[kMaxChunks] = {firstChunk};

    [[gnu::always_inline]] static bool Holds(uint32_t slot, int id) noexcept {
        const std::atomic<int>* c = chunks[slot >> kChunkBits].load(std::memory_order_acquire);
        return c[slot & (kChunkSize - 1)].load(std::memory_order_relaxed) == id;
    }
    // A free slot now holding `id`; Release gives it back.
    static uint32_t Acquire(int id);
    static void Release(uint32_t slot) noexcept;
};
// Memory for engine objects: blocks are kept on per-size free lists and handed out again, since a
// scene makes and destroys the same kinds of objects over and over. Sizes above the largest class
// go straight to the heap. Safe from any thread; only the main thread makes objects in practice.
void* PoolAllocate(std::size_t size);
void PoolFree(void* p, std::size_t size) noexcept;
} // namespace detail

// What a Ref keeps to tell whether its object is still alive. Plain value: copying costs nothing.
class LifeCheck {
public:
    LifeCheck() = default;
    [[gnu::always_inline]] bool alive() const noexcept { return detail::LifeTable::Holds(m_slot, m_id); }

private:
    LifeCheck(uint32_t slot, int id) noexcept : m_slot(slot), m_id(id) {}
    uint32_t m_slot = 0; // 0 with id 0: watches nothing
    int m_id = 0;
    friend class Object;
};

class Object {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Objects and components live in the engine's pooled memory.
    static void* operator new(std::size_t size) { return detail::PoolAllocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { detail::PoolFree(p, size); }
    static void* operator new(std::size_t size, std::align_val_t al) { return ::operator new(size, al); }
    static void operator delete(void* p, std::size_t size, std::align_val_t al) noexcept {
        ::operator delete(p, size, al);
    }

    // Unique in the run and never reused.
    int instanceId() const noexcept { return m_id; }
    // False once the engine has completed the object's destruction.
    bool alive() const noexcept { return m_slot != kNoSlot; }
    // Reads as dead once the object is destroyed (the cheap form of lifeToken for engine code).
    LifeCheck lifeCheck() const noexcept { return alive() ? LifeCheck(m_slot, m_id) : LifeCheck(); }
    // Expires when the object is destroyed; listeners keep a copy. Made at the first call.
    std::weak_ptr<const void> lifeToken() const {
        if (!m_life && alive()) m_life = std::make_shared<const char>('\0');
        return m_life;
    }

    const std::string& name() const noexcept { return m_name; }
    void name(std::string n) { m_name = std::move(n); }
    void SetName(std::string n) { m_name = std::move(n); }

protected:
    Object();
    explicit Object(std::string name);
    // Called by the engine when destruction completes: every token expires.
    void ExpireLife() noexcept;
    // A new id, as a destroyed object made again would have: every Ref and LifeCheck taken
    // before reads none and every life token has expired; the object lives on.
    void RenewLife() noexcept;

    // What the engine needs to know of the object's class without a cast.
    enum class Kind : uint8_t { Other, GameObject, Component };
    explicit Object(Kind kind);

private:
    static constexpr uint32_t kNoSlot = UINT32_MAX;
    int m_id;
    uint32_t m_slot;
    Kind m_kind = Kind::Other;
    mutable std::shared_ptr<const char> m_life; // only once someone asked for a token
    std::string m_name;
    friend struct ObjectAccess;
};

// True when `o` is not null and not destroyed: the rule that a destroyed object counts as none.
inline bool IsAlive(const Object* o) noexcept { return o != nullptr && o->alive(); }

// A weak reference to an engine object: reads as none once the object is destroyed.
template<class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    template<class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>> Ref(const Ref<U>& o) { Reset(o.get()); }

    Ref& operator=(T* p) {
        Reset(p);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        Reset(nullptr);
        return *this;
    }

    void Reset(T* p = nullptr) {
        if (p && IsAlive(static_cast<const Object*>(p))) {
            m_ptr = p;
            m_life = static_cast<const Object*>(p)->lifeCheck();
        } else {
            m_ptr = nullptr;
            m_life = LifeCheck();
        }
    }

    // None when never set or when the target has been destroyed (a Ref to nothing watches the
    // slot that never holds an id, so one test covers both).
    [[gnu::always_inline]] T* get() const noexcept { return m_life.alive() ? m_ptr : nullptr; }
    [[gnu::always_inline]] explicit operator bool() const noexcept { return get() != nullptr; }
    [[gnu::always_inline]] T* operator->() const noexcept { return get(); }
    T& operator*() const noexcept { return *get(); }

    // Same target (both none counts as the same).
    template<class U> bool operator==(const Ref<U>& o) const noexcept {
        return static_cast<const void*>(get()) == static_cast<const void*>(o.get());
    }
    bool operator==(const T* p) const noexcept { return get() == p; }
    bool operator==(std::nullptr_t) const noexcept { return get() == nullptr; }

private:
    T* m_ptr = nullptr;
    LifeCheck m_life;
};

} // namespace engine
