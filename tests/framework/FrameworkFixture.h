#pragma once
// A clean engine (and clean singleton statics) for every case that needs scene objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"

namespace fwtest {

inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

class EngineCase : public ::testing::Test {
protected:
    void SetUp() override {
        Tamri::ResetAll();
        engine::Time::SetFixedClock(true);
        engine::Engine::SetErrorSink([](const std::string&) {}); // expected failures stay quiet
        Log().clear();
    }
    void TearDown() override {
        Tamri::ResetAll();
        engine::Engine::SetErrorSink(nullptr);
    }
    static void Frame(int n = 1, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(dt);
    }
};

// A component with nothing of its own, to host routines and listeners.
class Host : public engine::Component {
public:
    int calls = 0;
    void OnPing() { ++calls; }
    void OnValue(int v) { calls += v; }
};

} // namespace fwtest
