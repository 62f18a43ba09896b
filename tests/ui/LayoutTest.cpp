// Safe area, canvas scaling, camera fit, orientation layouts, grids, scrolls and swipes.
#include <cmath>

#include "UiFrameworkFixture.h"
#include "engine/GameObject.h"
#include "engine/ui/Build.h"
#include "engine/ui/Canvas.h"
#include "ui/framework/UICanvasSafeArea.h"
#include "ui/framework/UICanvasScaler.h"
#include "ui/framework/UIGestureMenu.h"
#include "ui/framework/UIGridRoot.h"
#include "ui/framework/UIRectTransform.h"
#include "ui/framework/UIScrollSetter.h"

using namespace Tamri;
using engine::GameObject;
using engine::ui::Rect;
using engine::ui::ScreenOrientation;

namespace {

class FwLayout : public fwtest::FwUiTest {
protected:
    // Insets are pixels measured inwards from the screen edges. The safe area they produce has its
    // origin at the bottom left, so the bottom inset becomes its y while the top inset just
    // shortens its height.
    void SetInsets(double left, double right, double top, double bottom) {
        platform::Settings::Set(UICanvasSafeArea::INSET_LEFT_SETTING, left);
        platform::Settings::Set(UICanvasSafeArea::INSET_RIGHT_SETTING, right);
        platform::Settings::Set(UICanvasSafeArea::INSET_TOP_SETTING, top);
        platform::Settings::Set(UICanvasSafeArea::INSET_BOTTOM_SETTING, bottom);
    }
    // An event manager and a fitted panel on a canvas.
    UICanvasSafeArea* MakeSafeArea(engine::RectTransform*& panel) {
        GameObject* canvas = engine::ui::MakeCanvas("Canvas");
        canvas->AddComponent<UIEventManager>();
        GameObject* p = engine::ui::MakeStretched("Panel", canvas);
        panel = p->rectTransform();
        auto* sa = canvas->AddComponent<UICanvasSafeArea>();
        // The fit happens once frames run, so a caller can still set the pixel flag and the
        // borders on the returned component.
        sa->m_arrRectTransforms.push_back(p);
        return sa;
    }
};

TEST_F(FwLayout, SafeAreaFromInsetSettings) {
    engine::Engine::SetScreenSize(1080, 2340);
    SetInsets(0, 0, 80, 0);
    // 2340 less the 80 at the top leaves a height of 2260, and y stays 0 because nothing is cut
    // from the bottom.
    EXPECT_EQ(UICanvasSafeArea::GetSafeArea(), Rect(0, 0, 1080, 2260));

    engine::RectTransform* panel = nullptr;
    MakeSafeArea(panel);
    Frames(2);
    EXPECT_EQ(UIEventManager::orientation(), ScreenOrientation::Portrait);
    EXPECT_FLOAT_EQ(panel->anchorMin.value().x, 0.f);
    EXPECT_FLOAT_EQ(panel->anchorMin.value().y, 0.f);
    EXPECT_FLOAT_EQ(panel->anchorMax.value().x, 1.f);
    // Anchors are fractions of the screen: 2260 of 2340 puts the top at about 0.966.
    EXPECT_FLOAT_EQ(panel->anchorMax.value().y, 2260.f / 2340.f);
}

TEST_F(FwLayout, NoCutOutUsesTheEnginesSafeAreaAndNegativeInsetsCountAsZero) {
    engine::Engine::SetScreenSize(1280, 720);
    // No inset setting exists yet, so these engine insets decide the first result.
    engine::ui::Screen::SetSafeAreaInsets(10, 20, 30, 40);
    EXPECT_EQ(UICanvasSafeArea::GetSafeArea(), engine::ui::Screen::safeArea());
    SetInsets(-5, 0, 0, 16);
    // One set of inset settings replaces the engine's insets altogether: left is 0 and not 10, and
    // the height is 720 - 16 = 704 with the engine's 30 at the top left out. The -5 is taken as 0
    // and does not push the area past the screen edge.
    EXPECT_EQ(UICanvasSafeArea::GetSafeArea(), Rect(0, 16, 1280, 704));
}

TEST_F(FwLayout, PixelBorderInLandscapeLowersTheTop) {
    engine::Engine::SetScreenSize(1280, 720);
    engine::RectTransform* panel = nullptr;
    auto* sa = MakeSafeArea(panel);
    sa->m_bPixel = true;
    // In a border the height field is the amount taken off the top. With the pixel flag set it is
    // divided by the screen height, so 100 of 720 lowers the top anchor to about 0.861.
    sa->m_borderLandscape = Rect(0, 0, 0, 100);
    Frames(2);
    EXPECT_FLOAT_EQ(panel->anchorMax.value().y, 1.f - 100.f / 720.f);
    EXPECT_FLOAT_EQ(panel->anchorMin.value().y, 0.f);

    // A resize that changes the safe area fits again; the border keeps applying.
    SetInsets(40, 0, 0, 0);
    // The new width makes the fit run again with the left inset, 40 / 1600 = 0.025. The border is
    // taken from a fresh fit and not from the last one, otherwise the top would sink to 1 - 200 /
    // 720.
    engine::Engine::SetScreenSize(1600, 720);
    Frames(2);
    EXPECT_FLOAT_EQ(panel->anchorMin.value().x, 40.f / 1600.f);
    EXPECT_FLOAT_EQ(panel->anchorMax.value().y, 1.f - 100.f / 720.f);
}

TEST_F(FwLayout, BannerAreaWithBorderOnlyIgnoresTheCutOut) {
    engine::Engine::SetScreenSize(1280, 720);
    SetInsets(100, 0, 0, 0);
    GameObject* canvas = engine::ui::MakeCanvas("Canvas");
    canvas->AddComponent<UIEventManager>();
    GameObject* panelObject = engine::ui::MakeStretched("Panel", canvas);
    auto* panel = panelObject->rectTransform();
    auto* banner = canvas->AddComponent<UICanvasSafeBannerArea>();
    // Without this flag the left inset would move the left anchor to 100 / 1280, about 0.078; with
    // it the border alone shapes the panel.
    banner->m_bUseBorderOnly = true;
    // This border is a fraction of the screen, not pixels: a y of 0.1 raises the bottom anchor to
    // 0.1.
    banner->m_borderLandscape = Rect(0, 0.1f, 0, 0);
    banner->m_arrRectTransforms.push_back(panelObject);
    Frames(2);
    EXPECT_FLOAT_EQ(panel->anchorMin.value().x, 0.f);
    EXPECT_FLOAT_EQ(panel->anchorMin.value().y, 0.1f);
}

// The match rule and the resulting scale at three resolutions and aspect ratios.
TEST_F(FwLayout, CanvasScalerFollowsWidthOrHeight) {
    struct Case {
        int w, h;
        float match;
        float scale;
    };
    // Against the 1280x720 reference, 1920 / 1280 and 1080 / 720 both give 1.5, so the first two
    // cases differ in the match value alone. Following the width at 2340x1080 would give about
    // 1.83 instead.
    const Case cases[] = {
        {1920, 1080, 0.f, 1.5f}, // equal aspect: the width
        {2340, 1080, 1.f, 1.5f}, // wider than the reference: the height
        {1080, 2340, 0.f, 1080.f / 1280.f}, // portrait: the width
    };
    for (const Case& c : cases) {
        ResetAll();
        engine::Engine::SetScreenSize(c.w, c.h);
        // The match starts at 0.5, a value no case expects, so a scaler that did nothing would
        // fail all three.
        GameObject* canvas = engine::ui::MakeCanvas("Canvas", {1280.f, 720.f}, 0.5f);
        canvas->AddComponent<UIEventManager>();
        canvas->AddComponent<UICanvasScaler>();
        Frames(2);
        auto* cs = canvas->GetComponent<engine::ui::CanvasScaler>();
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_FLOAT_EQ(cs->matchWidthOrHeight, c.match);
        EXPECT_NEAR(cs->ComputeScale({float(c.w), float(c.h)}), c.scale, 1e-4);
        // The ratio is height over width, so a wider screen has the smaller number: 1080 / 2340 is
        // about 0.46 against the reference's 0.5625.
        EXPECT_FLOAT_EQ(UICanvasScaler::s_fReferenceAspectRatio, 720.f / 1280.f);
    }
}

TEST_F(FwLayout, CameraViewportIsLetterOrPillarBoxed) {
    struct Case {
        int w, h;
        Rect viewport;
    };
    // Viewports are fractions of the screen that keep 16:9 and stay centred. At 2560x1080 the
    // picture is 1920 wide, 0.75 of the screen, with 0.125 left on either side; at 1024x768 it is
    // 576 high, again 0.75, with 0.125 below and above.
    const Case cases[] = {
        {1280, 720, Rect(0, 0, 1, 1)},
        {2560, 1080, Rect(0.125f, 0, 0.75f, 1)},
        {1024, 768, Rect(0, 0.125f, 1, 0.75f)},
    };
    for (const Case& c : cases) {
        ResetAll();
        engine::Engine::SetScreenSize(c.w, c.h);
        // No frame runs before the checks: the viewport is already worked out when AddComponent
        // returns.
        auto* cam = GameObject::Create("Camera")->AddComponent<UIWorldSpaceCameraScaler>();
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_NEAR(cam->uiCamera.x, c.viewport.x, 1e-5);
        EXPECT_NEAR(cam->uiCamera.y, c.viewport.y, 1e-5);
        EXPECT_NEAR(cam->uiCamera.width, c.viewport.width, 1e-5);
        EXPECT_NEAR(cam->uiCamera.height, c.viewport.height, 1e-5);
    }
}

TEST_F(FwLayout, OrientationIsNormalisedAndRotationIsNoResize) {
    engine::Engine::SetScreenSize(1280, 720);
    engine::ui::Screen::SetOrientationOverride(ScreenOrientation::LandscapeRight);
    GameObject* canvas = engine::ui::MakeCanvas("Canvas");
    canvas->AddComponent<UIEventManager>();
    EXPECT_EQ(UIEventManager::orientation(), ScreenOrientation::LandscapeRight); // raw until it runs
    auto* wide = canvas->AddComponent<UIWideScreenScaler>();
    int resized = 0;
    EventEx::On<> onResized([&resized] { ++resized; });
    UIWideScreenScaler::onChangedResolution.Add(onResized);
    Frames(2);
    // Both landscape directions are reported as LandscapeLeft, so layouts need a single landscape
    // entry. The first resolution seen counts as one change.
    EXPECT_EQ(UIEventManager::orientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(UIEventManager::resolution(), glm::vec2(1280, 720));
    EXPECT_EQ(resized, 1);

    engine::ui::Screen::SetOrientationOverride(ScreenOrientation::PortraitUpsideDown);
    // Width and height trade places, which is taken as turning the device: the orientation changes
    // but the resize count stays at 1, even after an explicit Refresh.
    engine::Engine::SetScreenSize(720, 1280);
    Frames(2);
    wide->Refresh();
    EXPECT_EQ(UIEventManager::orientation(), ScreenOrientation::Portrait);
    EXPECT_EQ(resized, 1);
    // The event is static and its listener writes to a local counter, so it must be emptied before
    // this function returns.
    UIWideScreenScaler::onChangedResolution.DeleteAll();
}

TEST_F(FwLayout, RectTransformTakesTheLayoutOfItsOrientation) {
    engine::Engine::SetScreenSize(1280, 720);
    GameObject* canvas = engine::ui::MakeCanvas("Canvas");
    canvas->AddComponent<UIEventManager>();
    GameObject* box = engine::ui::MakeNode("Box", canvas, {10, 20}, {100, 50});
    auto* rt = box->AddComponent<UIRectTransform>();
    UIRectTransform::TransformSetting portrait;
    portrait.m_orientation = ScreenOrientation::Portrait;
    portrait.m_anchorMin = {0, 0};
    portrait.m_anchorMax = {1, 1};
    portrait.m_pivot = {0.5f, 0.5f};
    // Portrait is the one layout supplied here. The landscape layout expected back later is the
    // one the box was built with.
    rt->m_arrSettings.push_back(portrait);
    Frames(2);
    const glm::vec2 landscapeMin = box->rectTransform()->anchorMin;

    engine::Engine::SetScreenSize(720, 1280);
    Frames(2);
    EXPECT_EQ(box->rectTransform()->anchorMax, glm::vec2(1, 1));
    // The portrait setting names no size, and its zero size with anchors from 0 to 1 stretches the
    // box over its parent in place of the built 100x50.
    EXPECT_EQ(box->rectTransform()->sizeDelta, glm::vec2(0, 0));

    engine::Engine::SetScreenSize(1280, 720);
    Frames(2);
    EXPECT_EQ(box->rectTransform()->anchorMin, landscapeMin);
    // The return to the built position shows that the portrait layout did not overwrite the
    // landscape one.
    EXPECT_EQ(box->rectTransform()->anchoredPosition, glm::vec2(10, 20));

    // An orientation without a stored layout leaves the rectangle as it is.
    box->rectTransform()->anchoredPosition = {5, 5};
    rt->ApplyOrientationTransform(ScreenOrientation::Unknown);
    EXPECT_EQ(box->rectTransform()->anchoredPosition, glm::vec2(5, 5));
}

// A marker that the factory's items carry and the template does not, which tells the two sources
// of an item apart.
struct GridMark : engine::Component {};

TEST_F(FwLayout, GridItemsCountCreateAndDelete) {
    GameObject* canvas = engine::ui::MakeCanvas("Canvas");
    GameObject* root = engine::ui::MakeNode("Root", canvas);
    GameObject* tpl = engine::ui::MakeNode("Item", root);
    auto* grid = canvas->AddComponent<UIGridRoot>();
    grid->m_objGridItem = tpl;
    grid->m_itemFactory = [] {
        GameObject* go = GameObject::Create("Item", true);
        go->AddComponent<GridMark>();
        return go;
    };
    grid->InitGrid();
    // InitGrid hides the template and leaves it out of the item count, though it remains a child
    // of the root.
    EXPECT_FALSE(tpl->activeSelf());
    EXPECT_EQ(grid->itemCount(), 0);

    // The template lacks the type: nothing is created and nothing is left behind.
    EXPECT_EQ(grid->CreateItem<GridMark>(false), nullptr);
    // The one child is the template itself; a failed copy left under the root would make it two.
    EXPECT_EQ(root->transform().childCount(), 1);

    ASSERT_NE(grid->CreateItem(), nullptr);
    ASSERT_NE(grid->CreateItem(), nullptr);
    EXPECT_EQ(grid->itemCount(), 2);
    // Finding the marker on the second item shows that CreateItem without arguments went through
    // the factory.
    EXPECT_NE(grid->GetItem<GridMark>(1), nullptr);
    // An index past the end is ignored, so the count stays at 2.
    grid->DeleteItem(5);
    EXPECT_EQ(grid->itemCount(), 2);
    grid->DeleteItem(1);
    EXPECT_EQ(grid->itemCount(), 1);
    grid->ClearItems();
    EXPECT_EQ(grid->itemCount(), 0);
}

TEST_F(FwLayout, ScrollReachesItsEndWhenTheDurationHasPassed) {
    GameObject* canvas = engine::ui::MakeCanvas("Canvas");
    GameObject* mask = engine::ui::MakeNode("Mask", canvas, {0, 0}, {200, 100});
    GameObject* content = engine::ui::MakeNode("Content", mask, {0, 0}, {1000, 1000});
    GameObject* item = engine::ui::MakeNode("Item", content, {500, 300}, {10, 10});
    auto* scroll = canvas->AddComponent<UIScrollSetter>();
    scroll->m_transContents = content;
    scroll->m_transMask = mask;
    Frames(1);
    const glm::vec2 end = scroll->GetContentsItemPosition({500, 300});
    // The item ends up in the middle of the 200x100 mask: x is -(500 - 100) = -400, and y, counted
    // from the top of the 1000 high content, is (1000 - 300) - 50 = 650.
    EXPECT_EQ(end, glm::vec2(-400, 650));

    scroll->SetScrollPosition(item); // first step inside the call: one frame of time
    // With the step made inside SetScrollPosition these 28 frames come to 29 steps, about 0.483 s,
    // so the contents must still be short of the end. The next frame is the thirtieth.
    for (int i = 0; i < 28; ++i) Frames(1, 1.0 / 60.0);
    EXPECT_NE(scroll->GetContentsPosition(), end);
    Frames(1, 1.0 / 60.0); // 0.5 s
    EXPECT_NEAR(scroll->GetContentsPosition().x, end.x, 1e-3);
    EXPECT_NEAR(scroll->GetContentsPosition().y, end.y, 1e-3);
    // Arriving clears the target, which marks the scroll as finished.
    EXPECT_FALSE(scroll->m_transScrollTarget);
}

TEST_F(FwLayout, OneSwipeRaisesOneDirectionEvent) {
    // A height of 1000 makes the distances easy to read: 50 pixels is 0.05 and 150 pixels is 0.15
    // of the screen height.
    engine::Engine::SetScreenSize(1280, 1000);
    auto* menu = GameObject::Create("Menu", true)->AddComponent<UIGestureMenu>();
    int up = 0, down = 0, left = 0, right = 0;
    menu->m_eventUp.AddListener([&] { ++up; });
    menu->m_eventDown.AddListener([&] { ++down; });
    menu->m_eventLeft.AddListener([&] { ++left; });
    menu->m_eventRight.AddListener([&] { ++right; });
    engine::ui::PointerEventData e;
    e.pressPosition = {100, 100};
    menu->OnBeginDrag(e);
    e.position = {100, 150}; // 0.05 screen heights: nothing
    menu->OnDrag(e);
    EXPECT_EQ(up + down + left + right, 0);
    e.position = {100, 250}; // upwards past the threshold: with the default inverse, "down"
    menu->OnDrag(e);
    // The same drag goes on to 0.3 of the height, but a swipe that has raised its event stays
    // silent until the next OnBeginDrag.
    e.position = {100, 400};
    menu->OnDrag(e);
    EXPECT_EQ(down, 1);
    EXPECT_EQ(up, 0);
    // Beginning a new drag arms the menu again. The press position is still (100, 100), so the
    // next move is 200 pixels to the right, 0.2 of the height, with no vertical part.
    menu->OnBeginDrag(e);
    e.position = {300, 100}; // rightwards, measured against the height: "left"
    menu->OnDrag(e);
    EXPECT_EQ(left, 1);
}

// Two operations nothing in the game calls: the panel-bounds helper sets a panel's anchors over the
// whole screen, and the wide-screen scaler makes its scalers follow the height only on a screen
// wider than its default size.
TEST_F(FwLayout, SafeAreaHelperAndWideScreenScaling) {
    engine::Engine::SetScreenSize(1600, 900);
    const Rect area = SetCanvasBounds::GetSafeArea(false, true);
    EXPECT_EQ(glm::vec4(area.x, area.y, area.width, area.height), glm::vec4(0.f, 0.f, 1600.f, 900.f));
    GameObject* canvas = engine::ui::MakeCanvas("Canvas", {1280.f, 720.f}, 0.5f);
    GameObject* panel = engine::ui::MakeNode("Panel", canvas);
    engine::RectTransform* rect = panel->rectTransform();
    // The anchors start well inside the screen, so both corners have to move for the checks to
    // pass.
    rect->anchorMin = {0.2f, 0.2f};
    rect->anchorMax = {0.4f, 0.4f};
    SetCanvasBounds::SetSafeArea(rect, true, true);
    EXPECT_EQ(rect->anchorMin, glm::vec2(0.f, 0.f));
    EXPECT_EQ(rect->anchorMax, glm::vec2(1.f, 1.f));
    SetCanvasBounds::SetSafeArea(nullptr, true, true); // none: nothing

    // The default size is 1280x720, about 1.78 wide to high. An equal screen and the narrower
    // 1440x1080, about 1.33, keep the match at 0; 2340x1080, about 2.17, switches it to 1.
    for (const auto& [w, h, match] : {std::tuple{1280, 720, 0.f}, {1440, 1080, 0.f}, {2340, 1080, 1.f}}) {
        engine::Engine::SetScreenSize(w, h);
        GameObject* root = engine::ui::MakeCanvas("Wide", {1280.f, 720.f}, 0.f);
        auto* cs = root->GetComponent<engine::ui::CanvasScaler>();
        cs->matchWidthOrHeight = 0.f;
        auto* wide = GameObject::Create("Scaler")->AddComponent<UIWideScreenScaler>();
        // The scaler works on the canvases in this list and not on its own object, which has no
        // canvas here.
        wide->m_arrCanvasScaler = {cs};
        wide->ScaleWideScreen();
        EXPECT_FLOAT_EQ(cs->matchWidthOrHeight, match) << w << "x" << h;
    }
}

} // namespace
