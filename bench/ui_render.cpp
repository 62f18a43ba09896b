// One frame of the board's worth of UI drawn headless: about 60 card sprites (some tilted) and
// 40 texts on a 720 x 1280 software renderer, the way the engine's frame loop draws it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/UI.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Card art is painted and cached at the size it is shown at.
std::shared_ptr<Sprite> CardSprite() {
    PixelBuffer face(90, 135, 0xFFF2E6C8u);
    for (int y = 0; y < face.height; ++y)
        for (int x = 0; x < face.width; ++x)
            if (x < 5 || y < 5 || x >= face.width - 5 || y >= face.height - 5) face.at(x, y) = 0xFF202020u;
            else if ((x - 45) * (x - 45) + (y - 50) * (y - 50) < 350) face.at(x, y) = 0xFFC0202Au;
    return Sprite::FromPixels(std::move(face));
}

struct Board {
    std::unique_ptr<OffscreenTarget> target;
    std::vector<Text*> counters;
    Image* felt = nullptr;
};

Board Build() {
    Engine::Reset();
    Engine::SetScreenSize(720, 1280);
    Board b;
    b.target = std::make_unique<OffscreenTarget>(720, 1280);
    Engine::SetRenderer(b.target->renderer());
    GameObject* canvas = MakeCanvas("Board", {720, 1280}, 0.f);
    b.felt = MakeStretched("Felt", canvas)->AddComponent<Image>();
    b.felt->color = Color::Bytes(20, 90, 50);
    auto card = CardSprite();
    for (int i = 0; i < 60; ++i) {
        const float x = -300.f + static_cast<float>(i % 10) * 66.f, y = -500.f + static_cast<float>(i / 10) * 170.f;
        Image* img = MakeImage(canvas, "Card" + std::to_string(i), card, Color::White(), {x, y}, {90, 135});
        if (i % 4 == 0) img->transform().SetLocalEulerAngles({0.f, 0.f, (i % 3 - 1) * 6.f});
    }
    for (int i = 0; i < 40; ++i) {
        const float x = -270.f + static_cast<float>(i % 4) * 180.f, y = 560.f - static_cast<float>(i / 4) * 110.f;
        Text* t =
            MakeText(canvas, "Text" + std::to_string(i), i % 2 ? "8점 3고" : "1,250,000냥", 26, {x, y}, {170, 40});
        if (i % 5 == 0) {
            t->outlineWidth = 2;
            t->outlineColor = Color::Black();
        }
        b.counters.push_back(t);
    }
    Engine::Tick(1.0 / 60.0); // creation steps and the first drawing (texts made once)
    return b;
}

void BM_BoardFrame(benchmark::State& state) {
    Board b = Build();
    for (auto _ : state) {
        b.target->Clear(Color::Black());
        Engine::Tick(1.0 / 60.0);
    }
    state.counters["drawCalls"] = UISystem::lastStats().drawCalls;
    state.counters["triangles"] = UISystem::lastStats().triangles;
    Engine::SetRenderer(nullptr);
    Engine::Reset();
}
BENCHMARK(BM_BoardFrame)->Unit(benchmark::kMillisecond);

// The same frame while four counters change their numbers every frame (their pictures are made
// again).
void BM_BoardFrameCountingMoney(benchmark::State& state) {
    Board b = Build();
    int64_t money = 1000000;
    for (auto _ : state) {
        money += 1234;
        for (int i = 0; i < 4; ++i) b.counters[static_cast<size_t>(i) * 2]->text = std::to_string(money + i) + "냥";
        b.target->Clear(Color::Black());
        Engine::Tick(1.0 / 60.0);
    }
    Engine::SetRenderer(nullptr);
    Engine::Reset();
}
BENCHMARK(BM_BoardFrameCountingMoney)->Unit(benchmark::kMillisecond);

// The same frame while the felt under everything changes its colour every frame: nothing of the
// last frame can be kept, every call is drawn.
void BM_BoardFrameAllDrawn(benchmark::State& state) {
    Board b = Build();
    int step = 0;
    for (auto _ : state) {
        b.felt->color = Color::Bytes(20, static_cast<uint8_t>(80 + step++ % 20), 50);
        b.target->Clear(Color::Black());
        Engine::Tick(1.0 / 60.0);
    }
    state.counters["drawCalls"] = UISystem::lastStats().drawCalls;
    Engine::SetRenderer(nullptr);
    Engine::Reset();
}
BENCHMARK(BM_BoardFrameAllDrawn)->Unit(benchmark::kMillisecond);

} // namespace
