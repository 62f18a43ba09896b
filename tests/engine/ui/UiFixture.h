#pragma once
// Shared set-up of the UI toolkit tests: a clean engine with a 720 x 1280 screen, pointer
// helpers in screen coordinates (pixels, y up) and an optional offscreen renderer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/ui/Build.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Gui.h"
#include "engine/ui/RectUtil.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Screenshot.h"

namespace uitest {

class UiTest : public ::testing::Test {
protected:
    static constexpr int kW = 720, kH = 1280;

    void SetUp() override {
        engine::Engine::Reset();
        engine::Engine::SetScreenSize(kW, kH);
        engine::ui::Screen::Reset();
        engine::ui::Gui::Reset();
    }
    void TearDown() override {
        engine::Engine::SetRenderer(nullptr);
        engine::Engine::Reset();
        target.reset();
    }

    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine::Engine::Tick(1.0 / 60.0);
    }
    static glm::vec2 ToWindow(glm::vec2 screen) {
        return {screen.x, static_cast<float>(engine::Engine::screenHeight()) - screen.y};
    }
    static void Move(glm::vec2 screen) { engine::Input::InjectPointerMove(ToWindow(screen)); }
    static void Down(glm::vec2 screen) { engine::Input::InjectPointerButton(0, true, ToWindow(screen)); }
    static void Up(glm::vec2 screen) { engine::Input::InjectPointerButton(0, false, ToWindow(screen)); }
    // A press and release at one point, routed in one frame.
    static void Tap(glm::vec2 screen) {
        Move(screen);
        Down(screen);
        Up(screen);
        Frame();
    }

    // A canvas of the screen's size (scale 1) and an event system.
    engine::GameObject* Canvas1(int sortingOrder = 0) {
        engine::GameObject* c = engine::ui::MakeCanvas("Canvas", {float(kW), float(kH)}, 0.f, sortingOrder);
        if (!eventSystem) eventSystem = engine::ui::MakeEventSystem();
        return c;
    }
    // A plain image at a centre point (screen pixels when under Canvas1).
    static engine::ui::Image* Box(engine::GameObject* parent, const std::string& name, glm::vec2 center, glm::vec2 size,
                                  engine::ui::Color c = engine::ui::Color::White()) {
        engine::GameObject* go = engine::GameObject::Create(name, &parent->transform(), true);
        auto* rt = go->rectTransform();
        rt->anchorMin = rt->anchorMax = glm::vec2(0.f);
        rt->anchoredPosition = center;
        rt->sizeDelta = size;
        auto* img = go->AddComponent<engine::ui::Image>();
        img->color = c;
        return img;
    }

    void UseRenderer(int w = kW, int h = kH) {
        target = std::make_unique<engine::ui::OffscreenTarget>(w, h);
        ASSERT_TRUE(target->valid());
        engine::Engine::SetRenderer(target->renderer());
    }
    // Draws one frame into the offscreen target and reads it back.
    engine::ui::PixelBuffer Draw() {
        target->Clear(engine::ui::Color::Black());
        Frame();
        return target->Read();
    }
    static uint32_t Rgb(const engine::ui::PixelBuffer& pb, glm::vec2 screen) {
        const int x = static_cast<int>(screen.x), y = pb.height - 1 - static_cast<int>(screen.y);
        return pb.at(x, y) & 0xFFFFFFu;
    }

    engine::GameObject* eventSystem = nullptr;
    std::unique_ptr<engine::ui::OffscreenTarget> target;
};

} // namespace uitest
