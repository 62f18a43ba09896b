/*
 * Resets the engine before and after each case and drives it in steps of a sixtieth of a second.
 * Recorder and the error sink append to two process-wide vectors, which the cases read back to
 * check what ran and in what order. A fixture derived from EngineTest that overrides SetUp() or
 * TearDown() has to call the base version.
 */
#pragma once
// Shared set-up of the engine tests: a clean engine for every case, a log of callbacks, and a
// component that records its lifecycle.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace enginetest {

inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

inline std::vector<std::string>& Errors() {
    static std::vector<std::string> errors;
    return errors;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the clearing, so that entries written by leftover components as
        // they go do not reach the new case.
        engine::Engine::Reset();
        Log().clear();
        Errors().clear();
        engine::Engine::SetErrorSink([](const std::string& e) { Errors().push_back(e); });
    }
    void TearDown() override {
        // The sink is still set here, so errors reported during the reset are collected too.
        engine::Engine::Reset();
        engine::Engine::SetErrorSink(nullptr);
    }
    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0 / 60.0);
    }
    // The entries of the log that start with `prefix`.
    static std::vector<std::string> Only(const std::string& prefix) {
        std::vector<std::string> out;
        // Matches at the start only: "b.Update" does not find "ab.Update", but would find
        // "b.Update2".
        for (auto& e : Log())
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }
    // Gives the first match, or SIZE_MAX when there is none. That is larger than any real index,
    // so an order check also needs the later entry to exist.
    static size_t IndexOf(const std::string& entry) {
        for (size_t i = 0; i < Log().size(); ++i)
            if (Log()[i] == entry) return i;
        return SIZE_MAX;
    }
};

// Records every callback as "<tag>.<Callback>"; optional actions run inside them.
class Recorder : public engine::Component {
public:
    explicit Recorder(std::string tag) : tag(std::move(tag)) {}
    ~Recorder() override { Log().push_back(tag + ".~"); }
    std::string tag;
    std::function<void()> onCreate, onStart, onUpdate, onDisabled, onDestroyed;

protected:
    void OnCreate() override {
        // The entry is written before the action runs, so whatever the action logs comes after it.
        Log().push_back(tag + ".Create");
        if (onCreate) onCreate();
    }
    void OnEnabled() override { Log().push_back(tag + ".Enabled"); }
    void OnStart() override {
        Log().push_back(tag + ".Start");
        if (onStart) onStart();
    }
    void OnUpdate() override {
        Log().push_back(tag + ".Update");
        if (onUpdate) onUpdate();
    }
    void OnLateUpdate() override { Log().push_back(tag + ".LateUpdate"); }
    void OnDisabled() override {
        Log().push_back(tag + ".Disabled");
        if (onDisabled) onDisabled();
    }
    void OnDestroyed() override {
        Log().push_back(tag + ".Destroyed");
        if (onDestroyed) onDestroyed();
    }
    void OnAppPause(bool p) override { Log().push_back(tag + ".Pause" + (p ? "1" : "0")); }
    void OnAppFocus(bool f) override { Log().push_back(tag + ".Focus" + (f ? "1" : "0")); }
    void OnAppQuit() override { Log().push_back(tag + ".Quit"); }
};

// A plain component that only hosts routines.
class Host : public engine::Component {};

} // namespace enginetest
