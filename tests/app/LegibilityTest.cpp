// Every screen and popup of the real game, drawn headless at 16:9, 19.5:9 and 4:3: each visible
// text stands out from what is drawn behind it (contrast 4.5:1 or more) and is drawn large enough,
// captured and peeked cards are large enough to tell apart, nothing reaches past the screen's
// edges, and no two texts or buttons lie over one another.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ScreenTour.h"
#include "engine/res/Resources.h"
#include "platform/Files.h"

namespace {

TEST(LegibilityCheck, ContrastAndOverlapRules) {
    EXPECT_NEAR(app::ContrastRatio(app::RelativeLuminance(0xffffffff), app::RelativeLuminance(0xff000000)), 21.0, 1e-6);
    EXPECT_NEAR(app::ContrastRatio(app::RelativeLuminance(0xff777777), app::RelativeLuminance(0xff777777)), 1.0, 1e-9);
    // Cream on the cream panel, the fault this check exists for, is far below the rule.
    EXPECT_LT(app::ContrastRatio(app::RelativeLuminance(0xfffff4dc), app::RelativeLuminance(0xfffbf3e2)), 1.1);

    app::TourFrame f;
    f.state = "s";
    f.pixels = engine::ui::PixelBuffer(200, 100);
    auto text = [](const char* s, engine::ui::Rect r, double contrast, float px = 16.f) {
        app::TourText t;
        t.text = s;
        t.path = std::string("Canvas/") + s;
        t.box = r;
        t.inkPixels = 10;
        t.contrast = contrast;
        t.pixelSize = px;
        return t;
    };
    auto card = [](const char* group, engine::ui::Rect r) { return app::TourButton{group, "card", r, {}}; };
    struct Case {
        const char* what;
        std::vector<app::TourText> texts;
        std::vector<app::TourButton> buttons;
        size_t findings;
        std::vector<app::TourButton> captured = {};
        std::vector<app::TourButton> peeked = {};
        float scale = 1.f;
    };
    const std::vector<Case> cases = {
        {"readable and apart", {text("a", {0, 0, 50, 20}, 7.0), text("b", {60, 0, 50, 20}, 4.5)}, {}, 0},
        {"too faint", {text("a", {0, 0, 50, 20}, 4.4)}, {}, 1},
        {"past the right edge", {text("a", {170, 0, 50, 20}, 9.0)}, {}, 1},
        {"texts overlapping", {text("a", {0, 0, 50, 20}, 9.0), text("b", {40, 10, 50, 20}, 9.0)}, {}, 1},
        {"a button's own label",
         {text("Ok/Text", {10, 10, 30, 10}, 9.0)},
         {{"Canvas/Ok", "Ok", {0, 0, 60, 30}, {}}},
         0},
        {"a text over another button",
         {text("a", {10, 10, 30, 10}, 9.0)},
         {{"Canvas/Ok", "Ok", {0, 0, 60, 30}, {}}},
         1},
        {"past its panel",
         {[&] {
             auto t = text("a", {10, 0, 50, 20}, 9.0);
             t.panel = {20, 0, 100, 80};
             return t;
         }()},
         {},
         1},
        {"buttons overlapping", {}, {{"Canvas/A", "A", {0, 0, 60, 30}, {}}, {"Canvas/B", "B", {50, 0, 60, 30}, {}}}, 1},
        {"small print", {text("a", {0, 0, 50, 20}, 9.0, 11.f)}, {}, 1},
        {"small print on a smaller screen is scaled", {text("a", {0, 0, 50, 20}, 9.0, 9.6f)}, {}, 0, {}, {}, 0.8f},
        {"small print on a larger screen", {text("a", {0, 0, 50, 20}, 9.0, 14.f)}, {}, 1, {}, {}, 1.5f},
        {"text wholly off the screen", {text("a", {0, 120, 50, 20}, 9.0)}, {}, 1},
        {"captured cards of one size",
         {},
         {},
         0,
         {card("P", {0, 0, 36, 58}), card("P", {20, 0, 36, 58}), card("G", {60, 0, 40, 64})}},
        {"captured thumbnail", {}, {}, 1, {card("P", {0, 0, 22, 36})}},
        {"a card larger than its group", {}, {}, 1, {card("P", {0, 0, 36, 58}), card("P", {20, 0, 58, 93})}},
        {"captured card past the edge", {}, {}, 1, {card("P", {180, 0, 36, 58})}},
        {"peeked card too small", {}, {}, 1, {}, {card("E", {0, 0, 20, 36})}},
        {"peeked card readable", {}, {}, 0, {}, {card("E", {0, 0, 36, 58})}},
    };
    for (const Case& c : cases) {
        f.texts = c.texts;
        f.buttons = c.buttons;
        f.captured = c.captured;
        f.peeked = c.peeked;
        f.scale = c.scale;
        EXPECT_EQ(app::CheckLegibility(f).size(), c.findings) << c.what;
    }
}

class LegibilityTest : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelmora-legible-XXXXXX";
        m_dir = mkdtemp(tmpl);
        platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string m_dir;
};

TEST_P(LegibilityTest, EveryScreenAndPopupReadsClearly) {
    const auto [w, h] = GetParam();
    app::ScreenTour tour;
    std::string error;
    ASSERT_TRUE(tour.Start(m_dir + "/data", w, h, &error)) << error;
    std::vector<std::string> visited, absent, findings;
    size_t texts = 0, onPanels = 0, captured = 0, peeked = 0, losses = 0;
    const bool ok = tour.Run(
        [&](const app::TourFrame& f) {
        visited.push_back(f.state);
        texts += f.texts.size();
        if (f.state == "hand_full") captured = f.captured.size();
        if (f.state == "hand_peek") peeked = f.peeked.size();
        // A loss reads as one: the amount lost carries its minus sign.
        if (f.state.rfind("result_lose", 0) == 0)
            for (const app::TourText& t : f.texts)
                if (t.path.size() > 6 && t.path.compare(t.path.size() - 6, 6, "/Money") == 0) {
                    ++losses;
                    EXPECT_EQ(t.text.rfind("-", 0), 0u) << f.state << ": " << t.text;
                }
        for (const app::TourText& t : f.texts) onPanels += t.panel.empty() ? 0 : 1;
        for (const std::string& line : app::CheckLegibility(f)) findings.push_back(line);
        },
        &error, &absent);
    tour.Stop();
    ASSERT_TRUE(ok) << error;
    // Every state was drawn, but for popups the scene does not hold.
    EXPECT_EQ(visited.size() + absent.size(), app::ScreenTour::StateNames().size());
    EXPECT_LE(absent.size(), 3u);
    // The measures reach the texts: several per state, most popup texts on their panel.
    EXPECT_GT(texts, visited.size());
    EXPECT_GT(onPanels, visited.size());
    // The late hand holds twenty pee and more; the peek shows the computer's hand and the next card.
    EXPECT_GE(captured, 20u);
    EXPECT_GE(peeked, 2u);
    EXPECT_EQ(losses, 2u);
    std::string all;
    for (const std::string& line : findings) all += "\n  " + line;
    EXPECT_TRUE(findings.empty()) << findings.size() << " findings:" << all;
}

INSTANTIATE_TEST_SUITE_P(Screens, LegibilityTest,
                         ::testing::Values(std::make_pair(1280, 720), std::make_pair(2340, 1080),
                                           std::make_pair(1024, 768)),
                         [](const auto& info) {
    return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
});

} // namespace
