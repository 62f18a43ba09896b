// Built-in resources: typed loads by path without extension, templates built in code, decoding.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/res/Resources.h"

namespace fs = std::filesystem;

// Gives each test a small resource tree in a temporary directory and points the resource root at
// it.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Reset();
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("pelmora-res-" + std::to_string(::getpid()));
        fs::create_directories(dir / "ui");
        std::ofstream(dir / "ui" / "hello.txt") << "hi";
        std::ofstream(dir / "Tamri.Settings.json") << "{}";
        engine::Resources::Reset();
        // The provider captures this, so TearDown has to clear it before the fixture goes away.
        engine::Resources::SetRootProvider([this] { return dir.string(); });
    }
    void TearDown() override {
        engine::Resources::Reset();
        engine::Resources::SetRootProvider(nullptr);
        engine::Engine::Reset();
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(ResourcesTest, TypedLoadsByPathWithoutExtension) {
    auto t = engine::Resources::Load<engine::TextAsset>("ui/hello");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text(), "hi");
    EXPECT_EQ(engine::Resources::Load<engine::TextAsset>("ui/hello"), t); // cached
    // The file is Tamri.Settings.json: a dot inside the name is not taken for the start of an
    // extension.
    EXPECT_TRUE(engine::Resources::Load<engine::TextAsset>("Tamri.Settings"));
    // The path exists but holds text, so asking for another type gives none.
    EXPECT_FALSE(engine::Resources::Load<engine::AudioClip>("ui/hello"));
    EXPECT_FALSE(engine::Resources::Load<engine::TextAsset>("../etc/passwd"));
    engine::Resources::UnloadAsset(t);
    // The caller's handle outlives the unloading and can still be asked. A new load makes a
    // different asset.
    EXPECT_FALSE(t->alive());
    EXPECT_NE(engine::Resources::Load<engine::TextAsset>("ui/hello"), t);
}

TEST_F(ResourcesTest, DecodersRefuseWrongBytes) {
    // The RIFF and WAVE marks are in place but no chunks follow, so the marks alone must not be
    // accepted.
    EXPECT_FALSE(engine::Resources::Decode("x.wav", "RIFF....WAVE", engine::AssetKind::Audio));
    EXPECT_FALSE(engine::Resources::Decode("x.png", "not a picture", engine::AssetKind::Image));
    EXPECT_FALSE(engine::Resources::Decode("x.ttf", "abc", engine::AssetKind::Font));
}

TEST_F(ResourcesTest, TemplatesBuildWithTheirPlacement) {
    // The builder sets no placement itself, so the position and layer checked below must come from
    // this second argument.
    engine::Resources::RegisterTemplate("card", [] { return engine::GameObject::Create("card"); },
                                        {glm::vec3(1, 2, 0), glm::quat(1, 0, 0, 0), glm::vec3(3.f), 4});
    auto p = engine::Resources::Load<engine::Prefab>("card");
    ASSERT_TRUE(p);
    auto* parent = engine::GameObject::Create("parent");
    engine::GameObject* go = p->Instantiate(&parent->transform());
    ASSERT_TRUE(go);
    EXPECT_EQ(go->transform().parent(), &parent->transform());
    EXPECT_EQ(go->transform().localPosition(), glm::vec3(1, 2, 0));
    EXPECT_EQ(go->layer, 4);
    EXPECT_FALSE(engine::Resources::Load<engine::Prefab>("unknown"));
}
