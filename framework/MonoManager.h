#pragma once
// A single-instance manager that also answers the log-out broadcast. Derived managers that
// override OnAwake or OnQuit call MonoManager<T>'s from theirs.
#include <algorithm>
#include <vector>

#include "framework/MonoSingleton.h"

namespace Tamri {

class ISingletonManager {
public:
    virtual ~ISingletonManager() = default;
    virtual void OnLogOut() = 0;
};

template<class T> class MonoManager : public MonoSingleton<T>, public ISingletonManager {
public:
    // Calls OnLogOut on every live manager of the list, in list order.
    static void LogOut() {
        auto managers = s_managers;
        for (auto& m : managers)
            if (auto* p = m.get()) p->OnLogOut();
    }

    void OnLogOut() override {}

protected:
    MonoManager() = default;

    void OnAwake() override { s_managers.push_back(engine::Ref<MonoManager<T>>(this)); }
    void OnQuit() override {
        std::erase_if(s_managers, [this](const engine::Ref<MonoManager<T>>& r) { return !r || r.get() == this; });
    }

private:
    static inline std::vector<engine::Ref<MonoManager<T>>> s_managers;
};

} // namespace Tamri
