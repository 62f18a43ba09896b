#include "engine/Object.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<int> g_nextId{1};
}

Object::Object() : m_id(g_nextId.fetch_add(1)), m_life(std::make_shared<const char>('\0')) {}
Object::Object(std::string name) : Object() { m_name = std::move(name); }
Object::~Object() = default;

} // namespace engine
