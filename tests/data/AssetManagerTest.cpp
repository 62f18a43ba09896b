// Loads by managed name from bundles and from the resources, reference counts across load, unload
// and failure, and asset requests.
#include "ContentFixture.h"
#include "framework/StaticReset.h"

using namespace contenttest;
using Tamri::AssetManager;
using Tamri::BundleManager;

namespace {

const char* kInfo = R"({
  "a": {"bundleName": "sounds", "assetPath": "click.wav", "managedName": "fx/click.wav"},
  "b": {"bundleName": "texts", "assetPath": "hello.txt", "managedName": "hello"},
  "c": {"bundleName": "texts", "assetPath": "missing.txt", "managedName": "listed/missing"},
  "d": {"bundleName": "texts", "assetPath": "hello.txt", "managedName": "dup"},
  "e": {"bundleName": "sounds", "assetPath": "click.wav", "managedName": "dup"},
  "f": {"bundleName": "../evil", "assetPath": "x.txt", "managedName": "evil"}
})";

class AssetCase : public ContentCase {
protected:
    void Start() {
        UseSettings(true);
        platform::BundleSource base;
        base.name = "base";
        base.entries = {{"base.txt", "base"}};
        platform::BundleSource texts;
        texts.name = "texts";
        texts.entries = {{"hello.txt", "hello from a bundle"}};
        texts.dependencies = {"base"};
        platform::BundleSource sounds;
        sounds.name = "sounds";
        sounds.entries = {{"click.wav", Wav()}};
        BuildBundles(StreamingDir(), kInfo, {base, texts, sounds});
        // Resources with the same names as listed ones: a listed name must never use them.
        WriteAsset("listed/missing.txt", "from the resources");
        WriteAsset("hello.txt", "from the resources");
        WriteAsset("ui/label.txt", "a resource text");
        StartManagers();
        ASSERT_TRUE(AssetManager::isInitialized()) << AssetManager::error();
    }
};

} // namespace

TEST_F(AssetCase, LoadsListedNamesFromBundlesAndOthersFromResources) {
    Start();
    // The first listed name holding the keyword names its bundle (nothing in the game asks).
    EXPECT_EQ(AssetManager::ManagedAsset::FindBundleName("click"), "sounds");
    EXPECT_EQ(AssetManager::ManagedAsset::FindBundleName("hell"), "texts");
    EXPECT_EQ(AssetManager::ManagedAsset::FindBundleName("nowhere"), "");
    // A synchronous bundle load needs its bundles at hand: before any load opened them it fails
    // and takes no reference.
    EXPECT_FALSE(AssetManager::LoadAsset<engine::TextAsset>("hello"));
    EXPECT_EQ(Refs("texts"), 0);
    auto first = AssetManager::LoadAssetAsync<engine::TextAsset>("hello");
    ASSERT_TRUE(FramesUntil([&] { return first->isDone(); }));
    auto hello = AssetManager::LoadAsset<engine::TextAsset>("hello");
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->text(), "hello from a bundle");
    EXPECT_EQ(Refs("texts"), 1);
    EXPECT_EQ(Refs("base"), 1);

    auto label = AssetManager::LoadAsset<engine::TextAsset>("ui/label.txt");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "a resource text");
    // The extension is dropped for the resource path, and the other spelling is a record of its own.
    auto rec = AssetManager::ManagedAsset::GetManagedAsset("ui/label.txt");
    ASSERT_EQ(rec->type(), AssetManager::ManagedAsset::TYPE::RESOURCE);
    EXPECT_EQ(static_cast<AssetManager::ManagedAssetFromResource*>(rec.get())->resourceName(), "ui/label");
    EXPECT_NE(AssetManager::ManagedAsset::GetManagedAsset("ui/label"), rec);

    // Loaded as one type, the name answers none for another and keeps what it holds.
    EXPECT_FALSE(AssetManager::LoadAsset<engine::AudioClip>("hello"));
    EXPECT_EQ(AssetManager::LoadAsset<engine::TextAsset>("hello"), hello);

    // The later of two records with one name wins; a record with a bad bundle name is skipped.
    auto dup = AssetManager::LoadAssetAsync<engine::AudioClip>("dup");
    ASSERT_TRUE(FramesUntil([&] { return dup->isDone(); }));
    EXPECT_TRUE(dup->asset());
    EXPECT_EQ(AssetManager::ManagedAsset::GetManagedAsset("evil")->type(), AssetManager::ManagedAsset::TYPE::RESOURCE);

    AssetManager::Unload("hello");
    EXPECT_EQ(Refs("texts"), 0);
    EXPECT_EQ(Refs("base"), 0);
    // The caller's copy stays usable after the bundle closed.
    EXPECT_EQ(hello->text(), "hello from a bundle");
}

TEST_F(AssetCase, ListedNameNeverFallsBackAndGivesItsReferencesBack) {
    Start();
    // Synchronous: the bundle opens, the entry is missing, the references are given back.
    EXPECT_FALSE(AssetManager::LoadAsset<engine::TextAsset>("listed/missing"));
    EXPECT_EQ(Refs("texts"), 0);
    EXPECT_EQ(Refs("base"), 0);

    // By request: the same.
    auto r = AssetManager::LoadAssetAsync<engine::TextAsset>("listed/missing");
    ASSERT_TRUE(FramesUntil([&] { return r->isDone(); }));
    EXPECT_FALSE(r->asset());
    EXPECT_NE(r->error().find("asset is null"), std::string::npos) << r->error();
    EXPECT_EQ(Refs("texts"), 0);
    EXPECT_EQ(Refs("base"), 0);

    // The bundle stays loadable for the other names.
    auto ok = AssetManager::LoadAssetAsync<engine::TextAsset>("hello");
    ASSERT_TRUE(FramesUntil([&] { return ok->isDone(); }));
    EXPECT_TRUE(ok->error().empty()) << ok->error();
    ASSERT_TRUE(ok->asset());
    EXPECT_EQ(Refs("texts"), 1);
}

TEST_F(AssetCase, UnloadThenLoadTakesAFreshReference) {
    Start();
    auto r = AssetManager::LoadAssetAsync<engine::AudioClip>("fx/click.wav");
    ASSERT_TRUE(FramesUntil([&] { return r->isDone(); }));
    ASSERT_TRUE(r->asset());
    EXPECT_EQ(r->progress(), 1.f);
    EXPECT_EQ(Refs("sounds"), 1);
    AssetManager::Unload("fx/click.wav");
    EXPECT_EQ(Refs("sounds"), 0);
    ASSERT_TRUE(AssetManager::LoadAsset<engine::AudioClip>("fx/click.wav"));
    EXPECT_EQ(Refs("sounds"), 1);
    // Unloading a name never loaded only registers a resource record.
    const int before = AssetManager::ManagedAsset::Count();
    AssetManager::Unload("never/loaded");
    EXPECT_EQ(AssetManager::ManagedAsset::Count(), before + 1);
}

TEST_F(AssetCase, FailedResourceLoadDoesNotFailTheNameForEver) {
    Start();
    auto first = AssetManager::LoadAssetAsync<engine::TextAsset>("later/file");
    ASSERT_TRUE(FramesUntil([&] { return first->isDone(); }));
    EXPECT_FALSE(first->asset());
    EXPECT_FALSE(first->error().empty());

    WriteAsset("later/file.txt", "arrived");
    auto second = AssetManager::LoadAssetAsync<engine::TextAsset>("later/file");
    ASSERT_TRUE(FramesUntil([&] { return second->isDone(); }));
    EXPECT_TRUE(second->error().empty()) << second->error();
    ASSERT_TRUE(second->asset());
    EXPECT_EQ(second->asset()->text(), "arrived");
}

TEST_F(AssetCase, RequestsBeforeStartUpWaitAndHeldAssetsFinishAtOnce) {
    UseSettings(true);
    BuildBundles(StreamingDir(), "{}", {});
    WriteAsset("ui/label.txt", "a resource text");
    BundleManager::Instance();
    AssetManager::Instance();
    // Before start-up ends an unlisted name fails synchronously and a request waits.
    EXPECT_FALSE(AssetManager::LoadAsset<engine::TextAsset>("ui/label"));
    auto early = AssetManager::LoadAssetAsync<engine::TextAsset>("ui/label");
    EXPECT_FALSE(early->isDone());
    EXPECT_EQ(early->progress(), 0.f);
    StartManagers();
    ASSERT_TRUE(AssetManager::isInitialized());
    ASSERT_TRUE(FramesUntil([&] { return early->isDone(); }));
    ASSERT_TRUE(early->asset());

    const size_t pending = Tamri::AsyncAssetRequest::pendingCount();
    auto held = AssetManager::LoadAssetAsync<engine::TextAsset>("ui/label");
    EXPECT_TRUE(held->isDone());
    EXPECT_EQ(Tamri::AsyncAssetRequest::pendingCount(), pending);
    // A held object of another type reads as none, without an error.
    auto other = AssetManager::LoadAssetAsync<engine::AudioClip>("ui/label");
    EXPECT_TRUE(other->isDone());
    EXPECT_TRUE(other->error().empty());
    EXPECT_FALSE(other->asset());
}

TEST_F(AssetCase, BrokenAssetInfoEndsInError) {
    for (const char* text : {"{ not json", "[1, 2, 3]", R"({"a": null})", R"({"a": {"bundleName": 5}})"}) {
        SCOPED_TRACE(text);
        Tamri::ResetAll();
        UseSettings(true);
        BuildBundles(StreamingDir(), text, {});
        StartManagers();
        EXPECT_TRUE(BundleManager::isInitialized());
        EXPECT_TRUE(AssetManager::isError());
        EXPECT_FALSE(AssetManager::error().empty());
        // The info bundle's reference was given back.
        EXPECT_EQ(Refs(AssetManager::AssetInfo::BUNDLE_NAME), 0);
        auto r = AssetManager::LoadAssetAsync<engine::TextAsset>("x");
        EXPECT_TRUE(r->isDone());
        EXPECT_FALSE(r->error().empty());
    }
}

TEST_F(AssetCase, CreateInstanceBuildsTemplatesFromCode) {
    engine::Resources::RegisterTemplate("tpl/card", [] {
        auto* go = engine::GameObject::Create("card");
        go->AddComponent<Tamri::ManagedObject>();
        return go;
    });
    Start();
    engine::GameObject* go = AssetManager::CreateInstance("tpl/card");
    ASSERT_TRUE(go);
    EXPECT_EQ(go->name(), "card");
    EXPECT_TRUE(AssetManager::CreateInstance<Tamri::ManagedObject>("tpl/card"));
    // A component the template lacks gives none.
    EXPECT_FALSE(AssetManager::CreateInstance<Tamri::ObjectPool>("tpl/card"));
    EXPECT_FALSE(AssetManager::CreateInstance("tpl/none"));
}

TEST(ResourcePaths, UnsafeNamesAreRefused) {
    for (const char* bad : {"", "/etc/passwd", "../x", "a/../../b", "a\\b", "a//b", "c:x"})
        EXPECT_FALSE(engine::Resources::IsSafePath(bad)) << bad;
    for (const char* good : {"ui/icon", "Tamri.BundleSettings", "sounds/card_throw"})
        EXPECT_TRUE(engine::Resources::IsSafePath(good)) << good;
    for (const char* bad : {"", "..", "a/b", "a b", "x?y", "x%2f"})
        EXPECT_FALSE(BundleManager::IsValidBundleName(bad)) << bad;
    EXPECT_TRUE(BundleManager::IsValidBundleName("tamri_assetinfo"));
}
