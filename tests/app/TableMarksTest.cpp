// The marks beside the captured cards (the count and score badges after a row) are drawn where
// they belong from the first frame they show, over whole hands in the real main scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/MainSceneFixture.h"

#include "engine/Scene.h"
#include "engine/ui/RectUtil.h"
#include "framework/StaticReset.h"
#include "game/PlayBoard.h"
#include "ui/game/UICardView.h"

namespace {

using Pelmora::PlayBoard;
using Pelmora::UIRowTag;

TEST(TableMarksTest, RowBadgesAreInPlaceInEveryFrameTheyShow) {
    char tmpl[] = "/tmp/pelmora-marks-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    std::ofstream(dir + "/settings.json") << R"({"AD_CONSENT": "denied", "AD_SPONSOR_SECONDS": 0})";
    mainscene::Start(dir + "/data", dir + "/settings.json");
    int shown = 0, misplaced = 0, hands = 0;
    std::string first;
    PlayBoard::STATUS last = PlayBoard::STATUS::NONE;
    // Checked between frames: what the last frame drew.
    const bool played = mainscene::PlayUntil([&] {
        for (UIRowTag* tag : engine::SceneManager::FindObjectsOfType<UIRowTag>()) {
            engine::RectTransform* rt = tag->gameObject().rectTransform();
            if (!rt) continue;
            ++shown;
            const glm::vec2 drawn = engine::ui::WorldBounds(*rt).center();
            tag->Place();
            const glm::vec2 due = engine::ui::WorldBounds(*rt).center();
            if (glm::length(due - drawn) > 0.5f && misplaced++ == 0)
                first = tag->gameObject().name() + " at frame " + std::to_string(engine::Time::frameCount());
        }
        const PlayBoard::STATUS s = PlayBoard::currentStatus.value();
        if (s != last && (s == PlayBoard::STATUS::WIN || s == PlayBoard::STATUS::LOSE || s == PlayBoard::STATUS::DRAW))
            ++hands;
        last = s;
        return hands >= 5;
    });
    EXPECT_TRUE(played);
    EXPECT_GT(shown, 0);
    EXPECT_EQ(misplaced, 0) << "first: " << first;
    Tamri::ResetAll();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace
