/*
 * Gives each test case the same blank state by running one reset before and after it, so nothing a
 * case leaves behind reaches the next. Time moves only when a test asks for frames, through
 * helpers that tick the engine by a fixed step.
 */
#pragma once
// Shared set-up of the framework UI tests: a clean engine, settings and UI statics per case.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/ui/Screen.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "framework/TimeManager.h"
#include "platform/Settings.h"
#include "ui/framework/UICanvasScaler.h"
#include "ui/framework/UIEventManager.h"
#include "ui/framework/UIFocusObject.h"

namespace fwtest {

class FwUiTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    static void ResetAll() {
        // The prefix is needed: a bare ResetAll here would call this function again without end.
        Tamri::ResetAll();
        engine::Time::SetFixedClock(true);
        platform::Settings::Reset();
        Tamri::UIFocusObject::ClearFocusedObjects();
        Tamri::UIFocusWindow::ClearFocusedUI();
    }

    static void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(dt);
    }
    static void PressEscape() {
        // One tick runs with the key down and one after its release, so a second call is a new
        // press.
        engine::Input::InjectKey(engine::Key::Escape, true);
        Frames(1);
        engine::Input::InjectKey(engine::Key::Escape, false);
        Frames(1);
    }
};

} // namespace fwtest
