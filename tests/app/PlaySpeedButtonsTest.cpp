// The play-speed buttons of the table take a player's tap wherever they show: on the title after
// the first start's consent question as well as during a hand. The tapped speed is the one marked,
// it is stored and in force at once, and the pelmora binary and the next start keep it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/res/Resources.h"
#include "tests/app/MainSceneFixture.h"

#include "app/ScreenTour.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/ui/RectUtil.h"
#include "game/FirebaseGostop.h"
#include "game/PlayBoard.h"
#include "game/rules/Card.h"
#include "platform/AdNetwork.h"
#include "platform/Files.h"
#include "ui/game/UIUserDeck.h"

namespace {

using mainscene::Frame;
using mainscene::Shown;
using Pelmora::PlayBoard;
using Pelmora::SPEED;

class PlaySpeedButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelmora-speeds-XXXXXX";
        m_dir = mkdtemp(tmpl);
        m_data = m_dir + "/data";
        platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
    }
    void TearDown() override {
        m_tour.Stop();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // The real scene on the test's data folder, drawn offscreen, up to the loaded data.
    void Start() {
        std::string error;
        ASSERT_TRUE(m_tour.Start(m_data, 1280, 720, &error)) << error;
        Frame(2);
    }
    // The normal quit path, then everything of the process let go.
    void Quit() {
        engine::Engine::Quit();
        Frame();
        ASSERT_TRUE(engine::Engine::isQuitting());
        m_tour.Stop();
    }

    // A tap at the centre of `go` through the toolkit's input path (pointer positions are y down).
    static void Tap(engine::GameObject* go) {
        ASSERT_NE(go, nullptr);
        const glm::vec2 c = engine::ui::WorldBounds(*go->rectTransform()).center();
        engine::Input::InjectTap(glm::vec2(c.x, static_cast<float>(engine::Engine::screenHeight()) - c.y));
        Frame(2);
    }
    static Pelmora::UIButtonPlaySpeed* Button(SPEED speed) {
        for (auto* b : engine::SceneManager::FindObjectsOfType<Pelmora::UIButtonPlaySpeed>())
            if (b->m_eSpeed == speed) return b;
        return nullptr;
    }
    static void TapSpeed(SPEED speed) {
        Pelmora::UIButtonPlaySpeed* b = Button(speed);
        ASSERT_NE(b, nullptr) << static_cast<int>(speed);
        Tap(&b->gameObject());
    }
    // The speeds whose button shows its on-mark.
    static std::vector<int> Marked() {
        std::vector<int> out;
        for (int s = 0; s < 5; ++s)
            if (auto* b = Button(static_cast<SPEED>(s)); b && b->m_objOn && b->m_objOn->activeInHierarchy())
                out.push_back(s);
        return out;
    }
    // The speed is chosen: marked alone, stored, and its preset in force.
    static void ExpectChosen(SPEED speed) {
        EXPECT_EQ(Marked(), std::vector<int>{static_cast<int>(speed)});
        EXPECT_EQ(engine::PlayerPrefs::GetInt(PlayBoard::PREFS_KEY_PLAY_SPEED, -1), static_cast<int>(speed));
        const Pelmora::PlaySpeed preset = Pelmora::FirebaseGostop::GetSpeed(speed);
        EXPECT_FLOAT_EQ(PlayBoard::speed().turnEndDelay, preset.turnEndDelay);
        EXPECT_FLOAT_EQ(PlayBoard::speed().cardMoveDuration, preset.cardMoveDuration);
        EXPECT_FLOAT_EQ(Pelmora::Card::openSpeed, preset.cardFlipSpeed);
    }
    // The stored speed as the file on disk holds it; -1 when it holds none.
    int StoredOnDisk() const {
        const nlohmann::json j = nlohmann::json::parse(std::ifstream(m_data + "/prefs.json"), nullptr, false);
        const auto* v = j.is_object() && j.contains("int") ? &j["int"] : nullptr;
        return v && v->contains(PlayBoard::PREFS_KEY_PLAY_SPEED) ? (*v)[PlayBoard::PREFS_KEY_PLAY_SPEED].get<int>()
                                                                 : -1;
    }

    std::string m_dir, m_data;
    app::ScreenTour m_tour;
};

TEST_F(PlaySpeedButtonsTest, ATapOnTheTitleChoosesAndStoresTheSpeedAndTheBinaryKeepsIt) {
    Start();
    // A first start: the consent question, answered as a player does.
    ASSERT_TRUE(platform::AdConsent::isAsking());
    Tap(mainscene::Find("ConsentQuestion/Deny"));
    ASSERT_FALSE(platform::AdConsent::isAsking());
    ASSERT_TRUE(Shown("GameCanvas/PlayMenu"));
    EXPECT_EQ(Marked(), std::vector<int>{static_cast<int>(SPEED::SPEED_FAST)});

    TapSpeed(SPEED::SPEED_FAST_3);
    ExpectChosen(SPEED::SPEED_FAST_3);
    TapSpeed(SPEED::SPEED_FAST_2);
    ExpectChosen(SPEED::SPEED_FAST_2);
    EXPECT_TRUE(Shown("GameCanvas/PlayMenu")); // still the title
    Quit();

    // The binary starts on the same folder, plays nothing and quits normally.
    const std::string log = m_dir + "/binary.log";
    const std::string cmd = std::string("'") + PELMORA_BINARY + "' --headless --frames 30 --data-dir '" + m_data +
                            "' --settings '" + m_data + "/tour-settings.json' >'" + log + "' 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::ifstream(log).rdbuf();
    EXPECT_EQ(StoredOnDisk(), static_cast<int>(SPEED::SPEED_FAST_2));

    // The next start shows the kept speed, and during a hand the buttons still take the tap.
    Start();
    EXPECT_FALSE(platform::AdConsent::isAsking());
    ExpectChosen(SPEED::SPEED_FAST_2);
    Tap(mainscene::Find("GameCanvas/PlayMenu/Play"));
    ASSERT_TRUE(PlayBoard::isPlaying());
    TapSpeed(SPEED::SPEED_SLOW);
    ExpectChosen(SPEED::SPEED_SLOW);
}

} // namespace
