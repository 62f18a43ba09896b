// An image whose sprite is loaded by managed name: loading sprite, success with native size,
// failure with and without hiding, replaced and outlived requests, and restoring the default.
#include "engine/GameObject.h"
#include "engine/ui/Build.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Screenshot.h"
#include "tests/data/ContentFixture.h"
#include "ui/framework/UIAsyncSprite.h"

using namespace Tamri;
using engine::GameObject;

namespace {

// Runs the component against real bundles built from two small PNG files, with a different sprite
// for each state so that a check can tell them apart by pointer.
class FwAsyncSprite : public contenttest::ContentCase {
protected:
    void SetUp() override {
        ContentCase::SetUp();
        // The pictures have to exist before the bundles are built from the assets folder, and the
        // bundles before the managers start.
        WritePng("ui/hero.png", 12, 8);
        WritePng("ui/other.png", 4, 4);
        UseSettings(true);
        BuildBundles(StreamingDir(), "{}", {});
        StartManagers();
        ASSERT_TRUE(AssetManager::isInitialized());

        GameObject* canvas = engine::ui::MakeCanvas("Canvas");
        defaultSprite = engine::ui::Sprite::FromPixels(engine::ui::PixelBuffer(2, 2, 0xFF0000FF));
        loadingSprite = engine::ui::Sprite::FromPixels(engine::ui::PixelBuffer(3, 3, 0xFF00FF00));
        // The 50 x 50 rectangle differs from both pictures, so taking the native size shows as a
        // change.
        image = engine::ui::MakeImage(canvas, "portrait", defaultSprite, engine::ui::Color::White(), {}, {50, 50});
        // Added after the image has its sprite, because the component finds the image and
        // remembers that sprite as the default.
        async = image->gameObject().AddComponent<UIAsyncSprite>();
        async->m_spriteLoading = loadingSprite;
    }
    void WritePng(const std::string& rel, int w, int h) {
        const auto path = root / "assets" / rel;
        contenttest::fs::create_directories(path.parent_path());
        ASSERT_TRUE(engine::ui::SavePNG(engine::ui::PixelBuffer(w, h, 0xFFFFFFFF), path.string()));
    }
    // Loads through the same manager as the component, which makes comparing sprite pointers
    // meaningful. A name that cannot be loaded gives null.
    static std::shared_ptr<engine::ui::Sprite> SpriteOf(const std::string& name) {
        auto asset = AssetManager::LoadAsset<engine::ImageAsset>(name);
        return asset ? asset->sprite() : nullptr;
    }
    // Gives up after 100 frames. A failed assertion leaves only this helper, so the test itself
    // goes on to its next line.
    template<class F> void RunUntil(F cond) { ASSERT_TRUE(FramesUntil(cond, 100)); }

    engine::ui::Image* image = nullptr;
    UIAsyncSprite* async = nullptr;
    std::shared_ptr<engine::ui::Sprite> defaultSprite, loadingSprite;
};

TEST_F(FwAsyncSprite, LoadedSpriteReplacesTheLoadingOneAndTakesItsSize) {
    EXPECT_EQ(async->m_imgSprite.get(), image);
    EXPECT_EQ(async->m_spriteDefalut, defaultSprite);
    async->setNativeSize = true;
    // Switched off first to show that a real request turns the image on, while an empty name
    // leaves it alone.
    image->SetEnabled(false);

    async->SetSpriteAsync(""); // nothing
    EXPECT_FALSE(async->m_asyncPortrait);
    EXPECT_FALSE(image->enabled());

    async->SetSpriteAsync("ui/hero");
    EXPECT_EQ(image->sprite, loadingSprite);
    EXPECT_TRUE(image->enabled());
    ASSERT_TRUE(async->m_asyncPortrait);
    // The pending request is empty again once its result has been dealt with.
    RunUntil([&] { return !async->m_asyncPortrait; });
    EXPECT_EQ(image->sprite, SpriteOf("ui/hero"));
    EXPECT_EQ(image->rectTransform()->sizeDelta, glm::vec2(12.f, 8.f));
}

TEST_F(FwAsyncSprite, FailureKeepsTheLoadingSpriteOrHidesTheImage) {
    async->SetSpriteAsync("ui/missing");
    Frame(5);
    EXPECT_EQ(image->sprite, loadingSprite);
    EXPECT_TRUE(image->enabled());

    async->hideOnFail = true;
    async->SetSpriteAsync("ui/missing");
    RunUntil([&] { return !image->enabled(); });
    EXPECT_EQ(image->sprite, loadingSprite);

    // Restoring after a hidden failure lasts: the settled failure does not hide the image again.
    async->RestoreDefaultSprite();
    // Some frames pass here so that a failure handled twice would have time to hide the image
    // again.
    Frame(3);
    EXPECT_EQ(image->sprite, defaultSprite);
    EXPECT_TRUE(image->enabled());
}

TEST_F(FwAsyncSprite, NewRequestReplacesThePendingOneAndRestoreDoesNotCancel) {
    async->SetSpriteAsync("ui/hero");
    async->SetSpriteAsync("ui/other");
    RunUntil([&] { return !async->m_asyncPortrait; });
    // Extra frames give a late result of the replaced request the chance to show up wrongly.
    Frame(3);
    EXPECT_EQ(image->sprite, SpriteOf("ui/other"));

    async->RestoreDefaultSprite();
    EXPECT_EQ(image->sprite, defaultSprite);
    // Drops the copy the first request may have loaded, so the hero has to be loaded again.
    AssetManager::Unload("ui/hero");
    async->SetSpriteAsync("ui/hero");
    // Restoring changes the picture at once but leaves the request pending, so the hero still
    // replaces the default when it arrives.
    async->RestoreDefaultSprite();
    EXPECT_EQ(image->sprite, defaultSprite);
    RunUntil([&] { return !async->m_asyncPortrait; });
    EXPECT_EQ(image->sprite, SpriteOf("ui/hero"));

    // Without an image there is nothing to show and nothing fails.
    engine::Destroy(image);
    // One frame lets the destruction take effect before the component is used without its image.
    Frame();
    async->SetSpriteAsync("ui/other");
    async->RestoreDefaultSprite();
    Frame(2);
}

} // namespace
