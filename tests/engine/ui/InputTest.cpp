// Hit-testing, modal blocking, the pointer event sequence, drags, buttons and toggles.
#include "UiFixture.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

using namespace engine;
using namespace engine::ui;

namespace uitest {
namespace {

// Logs every pointer notification as "<name>.<event>".
class PointerLog : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerClickHandler {
public:
    // The list is borrowed, and several objects can write to the same one; that is how a test sees
    // the order of events between objects.
    explicit PointerLog(std::vector<std::string>* log) : m_log(log) {}
    void OnPointerEnter(PointerEventData&) override { Add("enter"); }
    void OnPointerExit(PointerEventData&) override { Add("exit"); }
    void OnPointerDown(PointerEventData&) override { Add("down"); }
    void OnPointerUp(PointerEventData&) override { Add("up"); }
    void OnPointerClick(PointerEventData&) override { Add("click"); }

private:
    void Add(const char* e) { m_log->push_back(gameObject().name() + "." + e); }
    std::vector<std::string>* m_log;
};

// Adds the drag events to the pointer log, without the object's name in front. The base keeps its
// list private, so the constructor argument serves the pointer events only and `log` has to be set
// as well.
class DragLog : public PointerLog, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    using PointerLog::PointerLog;
    // Must point to a list before the first drag: the handlers use it unchecked.
    std::vector<std::string>* log = nullptr;
    // One entry for each OnDrag: the whole way from the press, not the step since the last call.
    std::vector<glm::vec2> deltas;
    void OnBeginDrag(PointerEventData& e) override {
        log->push_back("beginDrag");
        start = e.pressPosition;
    }
    void OnDrag(PointerEventData& e) override {
        log->push_back("drag");
        deltas.push_back(e.position - e.pressPosition);
    }
    void OnEndDrag(PointerEventData&) override { log->push_back("endDrag"); }
    glm::vec2 start{0.f};
};

TEST_F(UiTest, RaycastFindsTheTopmostTargetOnly) {
    GameObject* canvas = Canvas1();
    Image* back = Box(canvas, "Back", {360, 640}, {400, 400});
    Image* front = Box(canvas, "Front", {360, 640}, {100, 100});
    // Lays the boxes out now, as no frame has run yet in this test.
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(UISystem::Raycast({360, 640}).gameObject, &front->gameObject()); // later sibling on top
    // x 250 is inside Back (160 to 560) but left of Front (310 to 410).
    EXPECT_EQ(UISystem::Raycast({250, 640}).gameObject, &back->gameObject());
    EXPECT_FALSE(UISystem::Raycast({10, 10}).valid());

    front->raycastTarget = false; // passes hits through
    EXPECT_EQ(UISystem::Raycast({360, 640}).gameObject, &back->gameObject());
    front->raycastTarget = true;
    front->gameObject().SetActive(false); // inactive: gone
    EXPECT_EQ(UISystem::Raycast({360, 640}).gameObject, &back->gameObject());
    front->gameObject().SetActive(true);
    auto* group = front->gameObject().AddComponent<CanvasGroup>(); // a group that lets hits through
    group->blocksRaycasts = false;
    EXPECT_EQ(UISystem::Raycast({360, 640}).gameObject, &back->gameObject());
}

TEST_F(UiTest, SortingOrderAndMasksDecideHits) {
    GameObject* top = Canvas1(5); // created first, drawn above
    GameObject* bottom = Canvas1(0);
    Image* a = Box(top, "A", {100, 100}, {50, 50});
    Image* b = Box(bottom, "B", {100, 100}, {50, 50});
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(UISystem::Raycast({100, 100}).gameObject, &a->gameObject());
    // Below the other canvas' 0 now, so the hit changes over although neither canvas was created
    // anew.
    top->GetComponent<Canvas>()->sortingOrder = -1;
    EXPECT_EQ(UISystem::Raycast({100, 100}).gameObject, &b->gameObject());

    // A nested canvas with its own order lifts one card above a later sibling.
    Image* low = Box(bottom, "Low", {300, 300}, {80, 80});
    Image* high = Box(bottom, "High", {300, 300}, {80, 80});
    EXPECT_EQ(UISystem::Raycast({300, 300}).gameObject, &high->gameObject());
    auto* lift = low->gameObject().AddComponent<Canvas>();
    // Without the override the nested canvas would have no order of its own; with it, 10 beats the
    // 0 of the canvas around it.
    lift->overrideSorting = true;
    lift->sortingOrder = 10;
    EXPECT_EQ(UISystem::Raycast({300, 300}).gameObject, &low->gameObject());

    // A viewport mask: content outside it takes no hits.
    Image* view = Box(bottom, "View", {500, 500}, {100, 100});
    view->gameObject().AddComponent<RectMask>();
    Image* item = Box(&view->gameObject(), "Item", {0, 0}, {300, 50});
    // Anchored to the middle of the view, the item spans x 350 to 650 while the view ends at 550.
    // So 620 is on the item but outside the mask.
    item->rectTransform()->anchorMin = item->rectTransform()->anchorMax = glm::vec2(0.5f);
    EXPECT_EQ(UISystem::Raycast({500, 500}).gameObject, &item->gameObject());
    EXPECT_FALSE(UISystem::Raycast({620, 500}).valid());
}

TEST_F(UiTest, HitsFollowRotationAndMissAnEdgeOnCard) {
    GameObject* canvas = Canvas1();
    Image* card = Box(canvas, "Card", {360, 640}, {200, 40});
    card->transform().SetLocalEulerAngles({0, 0, 90}); // now 40 wide and 200 tall
    Canvas::ForceUpdateCanvases();
    // The turned card covers x 340 to 380 and y 540 to 740. This point, 80 above the centre, would
    // miss the unturned card, and the next one, 80 to the side, would hit it.
    EXPECT_TRUE(UISystem::Raycast({360, 720}).valid());
    EXPECT_FALSE(UISystem::Raycast({440, 640}).valid());
    // A quarter turn about the vertical axis leaves no width on screen, so even the centre misses.
    card->transform().SetLocalEulerAngles({0, 90, 0}); // seen edge-on while turning
    EXPECT_FALSE(UISystem::Raycast({360, 640}).valid());
}

TEST_F(UiTest, ModalLayerBlocksWhatLiesBelow) {
    GameObject* canvas = Canvas1();
    Button* play = MakeButton(canvas, "Play", "Play", {0, 0}, {200, 80});
    int clicks = 0;
    play->onClick.AddListener([&] { ++clicks; });
    // A popup: a full-screen dim layer that handles nothing itself, and its own button.
    GameObject* popup = MakeStretched("Popup", canvas);
    // The image is what stops the pointer: it is hit first, and a hit that finds no handler does
    // not fall through to the button behind it.
    popup->AddComponent<Image>()->color = Color(0, 0, 0, 0.5f);
    // Placed from the canvas' centre: 300 below 640 is the 340 tapped further down.
    Button* ok = MakeButton(popup, "Ok", "OK", {0, -300}, {200, 80});
    int oks = 0;
    ok->onClick.AddListener([&] { ++oks; });
    Frame();
    Tap({360, 640});
    EXPECT_EQ(clicks, 0);
    Tap({360, 340});
    EXPECT_EQ(oks, 1);
    popup->SetActive(false);
    Tap({360, 640});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, PointerEventsComeInOrder) {
    GameObject* canvas = Canvas1();
    std::vector<std::string> log;
    Image* panel = Box(canvas, "Panel", {360, 640}, {400, 400});
    panel->gameObject().AddComponent<PointerLog>(&log);
    Image* a = Box(&panel->gameObject(), "A", {100, 200}, {80, 80});
    a->rectTransform()->anchorMin = a->rectTransform()->anchorMax = glm::vec2(0.f);
    a->gameObject().AddComponent<PointerLog>(&log);
    Image* b = Box(&panel->gameObject(), "B", {300, 200}, {80, 80});
    b->gameObject().AddComponent<PointerLog>(&log);
    Frame();

    Move({260, 640}); // onto A (panel space 100, 200)
    Frame();
    // Entering runs from the innermost object outwards, and the parent counts as entered while the
    // pointer is over its child.
    EXPECT_EQ(log, (std::vector<std::string>{"A.enter", "Panel.enter"}));
    log.clear();
    // Both are injected before one frame, which must handle them one by one and still give a full
    // click. The panel beneath gets none of it, as A handles the press itself.
    Down({260, 640});
    Up({260, 640});
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"A.down", "A.up", "A.click"}));
    log.clear();
    Move({460, 640}); // to the sibling: the shared parent stays entered
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"A.exit", "B.enter"}));
    log.clear();
    Down({460, 640}); // pressed on B, released on A: no click
    Move({260, 640});
    Up({260, 640});
    Frame();
    // The release is reported to B, which took the press, although the pointer is over A by then.
    // A click needs press and release on the same object.
    EXPECT_EQ(log, (std::vector<std::string>{"B.down", "B.exit", "A.enter", "B.up"}));
    log.clear();
    Move({10, 10}); // off everything
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"A.exit", "Panel.exit"}));
}

TEST_F(UiTest, DragStartsPastTheThresholdAndCancelsTheClickBelow) {
    GameObject* canvas = Canvas1();
    std::vector<std::string> log;
    Image* pad = Box(canvas, "Pad", {360, 640}, {600, 600});
    // The argument feeds the pointer events, the assignment below it the drag events; both go to
    // one list to show how they interleave.
    auto* drag = pad->gameObject().AddComponent<DragLog>(&log);
    drag->log = &log;
    Image* knob = Box(&pad->gameObject(), "Knob", {300, 300}, {100, 100});
    knob->gameObject().AddComponent<PointerLog>(&log);
    Frame();
    // Drops whatever the first frame may have logged, so the list starts with the press.
    log.clear();

    Down({360, 640});
    Move({365, 640}); // 5 px: still a tap
    Frame();
    Move({380, 640}); // 20 px: a drag of the pad; the knob loses its press
    Frame();
    Up({380, 640});
    Frame();
    // The knob handles the press but no drags, so the drag goes to its parent. The pad's drag
    // begins before the knob is told to let go, and the later release brings the knob neither a
    // second up nor a click.
    std::vector<std::string> want{"Knob.enter", "Pad.enter", "Knob.down", "beginDrag", "Knob.up", "drag", "endDrag"};
    EXPECT_EQ(log, want);
    // The 5 px move gave no drag call. The one that follows reports all 20 px from the press, not
    // just the 15 since the last move.
    ASSERT_EQ(drag->deltas.size(), 1u);
    EXPECT_EQ(drag->deltas[0], glm::vec2(20, 0));

    // A drag handler that is also the pressed object still gets its click.
    log.clear();
    // Left of the knob (310 to 410), so the pad itself takes the press. It moves 30 px, enough for
    // a drag, yet up and click still come, both before endDrag.
    Down({100, 400});
    Move({100, 430});
    Up({100, 430});
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"Knob.exit", "Pad.down", "beginDrag", "drag", "Pad.up", "Pad.click",
                                             "endDrag"}));
}

TEST_F(UiTest, ButtonClicksOnlyWhenInteractable) {
    GameObject* canvas = Canvas1();
    Button* b = MakeButton(canvas, "B", "Go", {0, 0}, {200, 80});
    int scene = 0, code = 0;
    // Stands for a listener set up in the scene: RemoveAllListeners leaves it in place, unlike the
    // one added next.
    b->onClick.AddPersistentListener([&] { ++scene; });
    const ListenerId id = b->onClick.AddListener([&] { ++code; });
    Frame();
    Tap({360, 640});
    EXPECT_EQ(scene, 1);
    EXPECT_EQ(code, 1);

    b->onClick.RemoveAllListeners(); // code listeners go, the scene's stay
    Tap({360, 640});
    EXPECT_EQ(scene, 2);
    EXPECT_EQ(code, 1);
    // This listener is already gone, so removing it by its id must change nothing; the scene's
    // listener still counts up to 3 below.
    b->onClick.RemoveListener(id);

    b->SetInteractable(false);
    Tap({360, 640});
    EXPECT_EQ(scene, 2);
    b->SetInteractable(true);
    // The button's own flag is on again here, so the group above it is what holds back the next
    // click.
    auto* group = canvas->AddComponent<CanvasGroup>();
    group->interactable = false;
    Tap({360, 640});
    EXPECT_EQ(scene, 2);
    group->interactable = true;
    Tap({360, 640});
    EXPECT_EQ(scene, 3);
}

// Groups above a control are looked up again whenever the tree changes: groups added, moved
// past, switched off or destroyed after the control has been asked.
TEST_F(UiTest, InteractableFollowsTheGroupsAboveAsTheTreeChanges) {
    GameObject* canvas = Canvas1();
    GameObject* panel = MakeNode("Panel", canvas);
    Button* b = MakeButton(panel, "B", "Go", {0, 0}, {200, 80});
    Frame();
    EXPECT_TRUE(b->IsInteractable());
    auto* outer = canvas->AddComponent<CanvasGroup>();
    outer->interactable = false;
    EXPECT_FALSE(b->IsInteractable()) << "group added above";
    auto* inner = panel->AddComponent<CanvasGroup>();
    // The search upwards ends at this group, so the outer one's `interactable = false` is no
    // longer reached.
    inner->ignoreParentGroups = true;
    EXPECT_TRUE(b->IsInteractable()) << "a nearer group ignores the outer one";
    // A group that is off is passed over along with its ignoreParentGroups, which lets the outer
    // group count again.
    inner->SetEnabled(false);
    EXPECT_FALSE(b->IsInteractable()) << "the nearer group is off";
    inner->SetEnabled(true);
    b->transform().SetParent(&canvas->transform());
    EXPECT_FALSE(b->IsInteractable()) << "moved out from under the nearer group";
    b->transform().SetParent(&panel->transform());
    EXPECT_TRUE(b->IsInteractable()) << "moved back";
    // The search goes on past the panel again and meets the outer group, which is still off
    // limits.
    inner->ignoreParentGroups = false;
    EXPECT_FALSE(b->IsInteractable());
    Destroy(outer);
    Frame();
    EXPECT_TRUE(b->IsInteractable()) << "outer group destroyed";
    inner->interactable = false;
    EXPECT_FALSE(b->IsInteractable());
    // No frame runs before the check, unlike with the outer group: the answer has to change as
    // soon as Destroy is called.
    Destroy(panel->GetComponent<CanvasGroup>());
    EXPECT_TRUE(b->IsInteractable()) << "a group being destroyed no longer counts";
}

TEST_F(UiTest, ButtonColoursFollowTheState) {
    GameObject* canvas = Canvas1();
    Button* b = MakeButton(canvas, "B", "Go", {0, 0}, {200, 80});
    // No fade, so the tint has its final colour when it is checked.
    b->colors.fadeDuration = 0;
    b->colors.pressedColor = Color::Red();
    b->colors.disabledColor = Color::Grey();
    Graphic* g = b->targetGraphic.get();
    Frame();
    Down({360, 640});
    Frame();
    EXPECT_EQ(b->currentSelectionState(), Selectable::SelectionState::Pressed);
    EXPECT_EQ(g->tintColor(), Color::Red());
    Up({360, 640});
    Frame();
    // The pointer still rests on the button after the release, hence Highlighted.
    EXPECT_EQ(b->currentSelectionState(), Selectable::SelectionState::Highlighted);
    b->SetInteractable(false);
    // Checked without a frame in between: switching the button off sets the tint at once.
    EXPECT_EQ(g->tintColor(), Color::Grey());
}

TEST_F(UiTest, ToggleGroupKeepsOneOn) {
    GameObject* canvas = Canvas1();
    auto* group = canvas->AddComponent<ToggleGroup>();
    std::vector<Toggle*> t;
    std::vector<int> changes(3, 0);
    for (int i = 0; i < 3; ++i) {
        Image* img = Box(canvas, "T" + std::to_string(i), {100.f + 200.f * i, 100}, {100, 100});
        Toggle* tg = img->gameObject().AddComponent<Toggle>();
        // The starting state is set before the listener is added and without notifying, so the
        // counts begin at zero with T0 on.
        tg->SetIsOnWithoutNotify(i == 0);
        tg->SetGroup(group);
        tg->onValueChanged.AddListener([&changes, i](bool) { ++changes[static_cast<size_t>(i)]; });
        t.push_back(tg);
    }
    Frame();
    Tap({300, 100});
    EXPECT_FALSE(t[0]->isOn());
    EXPECT_TRUE(t[1]->isOn());
    // One tap on T1 makes two changes: T1 goes on and the group turns T0 off, and each reports
    // once. T2 was off and stays silent.
    EXPECT_EQ(changes, (std::vector<int>{1, 1, 0}));
    Tap({300, 100}); // the only one on stays on
    EXPECT_TRUE(t[1]->isOn());
    // Now the group may be left with none on, so the same tap that did nothing before turns T1
    // off.
    group->allowSwitchOff = true;
    Tap({300, 100});
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(UiTest, ScrollViewDragsWheelsAndClamps) {
    GameObject* canvas = Canvas1();
    Image* view = Box(canvas, "View", {360, 640}, {400, 400});
    view->gameObject().AddComponent<RectMask>();
    GameObject* content = GameObject::Create("Content", &view->transform(), true);
    RectTransform& cr = *content->rectTransform();
    // The content hangs from the view's top edge and takes its width. It is 1200 tall in a view of
    // 400, so it can scroll by 800, the number behind the positions below.
    cr.anchorMin = {0.f, 1.f};
    cr.anchorMax = {1.f, 1.f};
    cr.pivot = {0.5f, 1.f};
    cr.sizeDelta = {0.f, 1200.f};
    auto* sr = view->gameObject().AddComponent<ScrollRect>();
    sr->content = content;
    sr->horizontal = false;
    sr->movementType = ScrollRect::MovementType::Clamped;
    // Without inertia the content stays where the drag leaves it, so positions can be compared
    // exactly.
    sr->inertia = false;
    Button* item = MakeButton(content, "Item", "Item", {0, -50}, {300, 80});
    // Anchored to the content's top, the item's centre lies 50 below the view's top edge at 840: y
    // 790, where the pointer goes down.
    item->gameObject().rectTransform()->anchorMin = item->gameObject().rectTransform()->anchorMax = {0.5f, 1.f};
    int clicks = 0;
    item->onClick.AddListener([&] { ++clicks; });
    Frame();
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 1.f, 1e-4f); // at the top

    // Dragging upwards shows content further down, counted from where the drag began; the item
    // under the finger gets no click.
    Down({360, 790});
    // These 30 px only start the drag. The content then moves by 1020 - 820 = 200, not by the 230
    // since the press.
    Move({360, 820});
    Frame();
    Move({360, 1020});
    Up({360, 1020});
    Frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(cr.anchoredPosition.value().y, 200.f, 1e-3f);
    // 1 is the top and 0 the bottom: 200 of 800 scrolled gives 0.75.
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 1.f - 200.f / 800.f, 1e-4f);

    // The drag ended at y 1020, above the view, so the pointer is brought back over it before the
    // wheel turns.
    Move({360, 640});
    Input::InjectScroll({0, -100}); // far down: clamped at the bottom
    Frame();
    EXPECT_NEAR(cr.anchoredPosition.value().y, 800.f, 1e-3f);
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 0.f, 1e-4f);

    sr->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(cr.anchoredPosition.value().y, 400.f, 1e-3f);
    // Back at the top the item is under y 790 again, and a plain tap there still clicks after all
    // the scrolling.
    sr->SetVerticalNormalizedPosition(1.f);
    Frame();
    Tap({360, 790});
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace uitest
