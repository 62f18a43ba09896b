// The framework's options popup: it starts hidden, opens on its request, and its toggles follow
// the sound, music and frame-rate switches; the language text names the current language.
#include "UiFrameworkFixture.h"

#include "data/SoundObject.h"
#include "data/StringLocalizer.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/Build.h"
#include "framework/FrameRateManager.h"
#include "ui/framework/UIOptionBase.h"
#include "ui/framework/UIPopupPause.h"

using namespace Tamri;
using engine::GameObject;

namespace {

class FwOptionBase : public fwtest::FwUiTest {
protected:
    void SetUp() override {
        FwUiTest::SetUp();
        engine::PlayerPrefs::Reset();
        SoundObjectBase::ResetStatics();
    }
    void TearDown() override {
        UIOptionBase::onReqOpen.DeleteAll();
        UIOptionBase::onReqClose.DeleteAll();
        SoundObjectBase::ResetStatics();
        FrameRateManager::currentFrameRate = EventEx::Value<int>();
        FwUiTest::TearDown();
    }
    static ObjectToggle Toggle(GameObject* parent, const char* name) {
        ObjectToggle t;
        t.m_objOn = engine::ui::MakeNode(std::string(name) + "On", parent);
        t.m_objOff = engine::ui::MakeNode(std::string(name) + "Off", parent);
        return t;
    }
};

TEST_F(FwOptionBase, TogglesFollowTheSwitchesAndTheRequestOpensIt) {
    GameObject* canvas = engine::ui::MakeCanvas("Canvas");
    GameObject* root = engine::ui::MakeStretched("Options", canvas);
    auto* p = root->AddComponent<UIOptionBase>();
    p->m_objRoot = root;
    p->m_togSound = Toggle(root, "Sound");
    p->m_togMusic = Toggle(root, "Music");
    p->m_togFrame = Toggle(root, "Frame");
    p->m_txtLanguage = engine::ui::MakeText(root, "Language", "", 20, {}, {200, 30});
    FrameRateManager::currentFrameRate.value(60);
    Frames(1);
    EXPECT_FALSE(p->isOpend()); // starts hidden
    EXPECT_EQ(p->m_txtLanguage->text, StringLocalizer::GetLanguageName(StringLocalizer::currentLanguage()));

    EXPECT_TRUE(UIOptionBase::RequestOpen({}));
    EXPECT_TRUE(p->isOpend());
    EXPECT_TRUE(p->m_togSound.m_objOn->activeSelf());
    p->OnClickSound();
    EXPECT_FALSE(SoundObjectBase::IsOn(SoundObjectBase::TYPE::SOUNDS));
    EXPECT_FALSE(p->m_togSound.m_objOn->activeSelf());
    EXPECT_TRUE(p->m_togSound.m_objOff->activeSelf());
    p->OnClickMusic(false);
    EXPECT_FALSE(p->m_togMusic.m_objOn->activeSelf());
    p->OnClickMusic();
    EXPECT_TRUE(p->m_togMusic.m_objOn->activeSelf());

    EXPECT_FALSE(p->m_togFrame.m_objOn->activeSelf()); // 60: not below the high rate
    p->OnClickFrameRate();
    EXPECT_EQ(FrameRateManager::currentFrameRate.value(), 30);
    EXPECT_TRUE(p->m_togFrame.m_objOn->activeSelf());
    p->OnClickFrameRate(true);
    EXPECT_EQ(FrameRateManager::currentFrameRate.value(), 60);

    p->OnClickRecord(); // the scene opens the records; the popup closes
    EXPECT_FALSE(p->isOpend());

    // The language button opens the framework's language popup, when the scene holds one.
    p->OnClickLanguage(); // none yet: nothing
    auto* language = engine::ui::MakeStretched("Language", canvas)->AddComponent<UIPopupLanguage>();
    Frames(1);
    EXPECT_FALSE(language->isOpend());
    p->OnClickLanguage();
    EXPECT_TRUE(language->isOpend());
}

} // namespace
