#pragma once
// Objects of the running scene by their path from a root object: "Root/Child/Grandchild". For the
// tests and benchmarks that reach the real scene's screens by name.
#include <string>

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace scenepath {

// The object at `path`; none when a part of it is missing (or the root is inactive).
inline engine::GameObject* Find(const std::string& path) {
    const auto slash = path.find('/');
    engine::GameObject* root = engine::GameObject::Find(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    engine::Transform* t = root->transform().Find(path.substr(slash + 1));
    return t ? &t->gameObject() : nullptr;
}

// The object at `path` is there and active in the hierarchy.
inline bool Shown(const std::string& path) {
    engine::GameObject* go = Find(path);
    return go && go->activeInHierarchy();
}

} // namespace scenepath
