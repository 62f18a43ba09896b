#include "engine/Object.h"

#include <cstdlib>

namespace engine {

namespace {
std::atomic<int> g_nextId{1};

// Holds a spin lock for its scope. The engine's locks guard lists that only the main thread uses
// in practice, so they are never contended; they only keep a stray thread from corrupting them.
class SpinGuard {
public:
    explicit SpinGuard(std::atomic_flag& flag) noexcept : m_flag(flag) {
        while (m_flag.test_and_set(std::memory_order_acquire)) {}
    }
    ~SpinGuard() { m_flag.clear(std::memory_order_release); }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;

private:
    std::atomic_flag& m_flag;
};

// Guards the slot table's free list.
std::atomic_flag g_lifeLock = ATOMIC_FLAG_INIT;
int32_t g_freeHead = -1; // first free slot, -1 for none
uint32_t g_highWater = 1; // slots below this have been handed out at least once (0 never is)

std::atomic<int>& SlotAt(uint32_t slot) noexcept {
    using T = detail::LifeTable;
    return T::chunks[slot >> T::kChunkBits].load(std::memory_order_relaxed)[slot & (T::kChunkSize - 1)];
}
} // namespace

namespace detail {

uint32_t LifeTable::Acquire(int id) {
    SpinGuard lock(g_lifeLock);
    uint32_t slot;
    if (g_freeHead >= 0) {
        slot = static_cast<uint32_t>(g_freeHead);
        g_freeHead = -2 - SlotAt(slot).load(std::memory_order_relaxed);
    } else {
        slot = g_highWater;
        const uint32_t chunk = slot >> kChunkBits;
        if (chunk >= kMaxChunks) std::abort(); // tens of millions of live objects
        if ((slot & (kChunkSize - 1)) == 0 && !chunks[chunk].load(std::memory_order_relaxed))
            chunks[chunk].store(new std::atomic<int>[kChunkSize](), std::memory_order_release);
        ++g_highWater;
    }
    SlotAt(slot).store(id, std::memory_order_relaxed);
    return slot;
}

void LifeTable::Release(uint32_t slot) noexcept {
    SpinGuard lock(g_lifeLock);
    SlotAt(slot).store(-2 - g_freeHead, std::memory_order_relaxed);
    g_freeHead = static_cast<int32_t>(slot);
}

} // namespace detail

Object::Object() : m_id(g_nextId.fetch_add(1)), m_slot(detail::LifeTable::Acquire(m_id)) {}
Object::Object(Kind kind) : Object() { m_kind = kind; }
Object::Object(std::string name) : Object() { m_name = std::move(name); }
Object::~Object() { ExpireLife(); }

void Object::RenewLife() noexcept {
    if (m_slot == kNoSlot) return;
    // The slot stays the object's; holding the new id, it no longer matches what watchers kept.
    m_id = g_nextId.fetch_add(1);
    SlotAt(m_slot).store(m_id, std::memory_order_relaxed);
    m_life.reset();
}

void Object::ExpireLife() noexcept {
    if (m_slot == kNoSlot) return;
    detail::LifeTable::Release(m_slot);
    m_slot = kNoSlot;
    m_life.reset();
}

} // namespace engine

// ---------------------------------------------------------------- pooled memory

namespace engine::detail {

namespace {
constexpr std::size_t kGrain = 16; // the heap's own alignment
constexpr std::size_t kClasses = 64; // sizes up to 1 KiB
constexpr std::size_t kKeptPerClass = 1024; // blocks kept per size; more go back to the heap

struct FreeBlock {
    FreeBlock* next;
};
struct SizeClass {
    FreeBlock* head = nullptr;
    std::size_t count = 0;
};
SizeClass g_classes[kClasses];
std::atomic_flag g_poolLock = ATOMIC_FLAG_INIT;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false; // the sanitizer sees every object's own allocation
#else
constexpr bool kPooled = true;
#endif

std::size_t ClassOf(std::size_t size) noexcept { return (size + kGrain - 1) / kGrain - 1; }
} // namespace

void* PoolAllocate(std::size_t size) {
    if (size == 0) size = 1;
    const std::size_t k = ClassOf(size);
    if (!kPooled || k >= kClasses) return ::operator new(size);
    {
        SpinGuard lock(g_poolLock);
        SizeClass& sc = g_classes[k];
        if (FreeBlock* b = sc.head) {
            sc.head = b->next;
            --sc.count;
            return b;
        }
    }
    return ::operator new((k + 1) * kGrain);
}

void PoolFree(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size == 0) size = 1;
    const std::size_t k = ClassOf(size);
    if (!kPooled || k >= kClasses) {
        ::operator delete(p, size);
        return;
    }
    {
        SpinGuard lock(g_poolLock);
        SizeClass& sc = g_classes[k];
        if (sc.count < kKeptPerClass) {
            auto* b = static_cast<FreeBlock*>(p);
            b->next = sc.head;
            sc.head = b;
            ++sc.count;
            return;
        }
    }
    ::operator delete(p, (k + 1) * kGrain);
}

} // namespace engine::detail
