// Canvas scaling, anchors and pivots, grid layouts, content fitting and size notifications.
#include <cmath>
#include <functional>

#include "UiFixture.h"
#include "engine/ui/Layout.h"

using namespace engine;
using namespace engine::ui;

namespace uitest {
namespace {

// One row of the scaling table: a screen in pixels, the canvas's reference size in units, and the
// factor the scaler is expected to reach.
struct ScaleCase {
    glm::vec2 screen;
    glm::vec2 reference;
    // 0 takes the width ratio and 1 the height ratio. At 0.5 the two are blended as a geometric
    // mean: 1280 x 720 on 720 x 1280 gives 1.778 and 0.5625, whose product is 1, so the scale is
    // 1, where a plain average would give 1.17.
    float match;
    float scale;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScaleCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.screen.x << "x" << c.screen.y << " on " << c.reference.x << "x" << c.reference.y << " match " << c.match;
}

class ScalerCases : public UiTest, public ::testing::WithParamInterface<ScaleCase> {};

// The reference 720 x 1280 portrait layout on a portrait phone, a tall phone and a landscape
// window, following the width, the height or both.
INSTANTIATE_TEST_SUITE_P(Resolutions, ScalerCases,
                         ::testing::Values(ScaleCase{{720, 1280}, {720, 1280}, 0.f, 1.f},
                                           ScaleCase{{1080, 1920}, {720, 1280}, 0.f, 1.5f},
                                           ScaleCase{{1080, 2340}, {720, 1280}, 0.f, 1.5f},
                                           ScaleCase{{1080, 2340}, {720, 1280}, 1.f, 2340.f / 1280.f},
                                           ScaleCase{{1280, 720}, {720, 1280}, 0.f, 1280.f / 720.f},
                                           ScaleCase{{1280, 720}, {720, 1280}, 1.f, 720.f / 1280.f},
                                           ScaleCase{{1280, 720}, {720, 1280}, 0.5f, 1.f}));

TEST_P(ScalerCases, RootCanvasCoversTheScreenAtTheScale) {
    const ScaleCase c = GetParam();
    Engine::SetScreenSize(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
    GameObject* canvas = MakeCanvas("Canvas", c.reference, c.match);
    // Runs the layout at once, so the scale and the root rectangle can be read below without
    // running a frame.
    Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(canvas->GetComponent<Canvas>()->scaleFactor(), c.scale, 1e-4f);
    const Rect b = WorldBounds(*canvas->rectTransform());
    EXPECT_NEAR(b.x, 0, 1e-3f);
    EXPECT_NEAR(b.y, 0, 1e-3f);
    // The canvas's size in units times the scale has to give the screen back. For 1080 x 2340 at
    // 1.5 the canvas is 720 x 1560 units, and 720 * 1.5 is 1080 again.
    EXPECT_NEAR(b.width, c.screen.x, 1e-2f);
    EXPECT_NEAR(b.height, c.screen.y, 1e-2f);

    // A header stretched along the top, 70 units high: always the full width, 70 * scale pixels.
    GameObject* header = MakeNode("Header", canvas);
    RectTransform& h = *header->rectTransform();
    // Both anchors sit on the top edge but span the full width, so sizeDelta.x of 0 adds nothing
    // to the parent's width while sizeDelta.y is the whole height. The pivot on the top edge makes
    // the header hang down from it.
    h.anchorMin = {0.f, 1.f};
    h.anchorMax = {1.f, 1.f};
    h.pivot = {0.5f, 1.f};
    h.sizeDelta = {0.f, 70.f};
    // There is no second layout pass here: the bounds have to follow the fields just written.
    const Rect hb = WorldBounds(h);
    EXPECT_NEAR(hb.width, c.screen.x, 1e-2f);
    EXPECT_NEAR(hb.height, 70.f * c.scale, 1e-2f);
    EXPECT_NEAR(hb.yMax(), c.screen.y, 1e-2f);
}

TEST_F(UiTest, AnchorsPivotAndOffsetsPlaceTheRectangle) {
    GameObject* canvas = MakeCanvas("Canvas", {720, 1280}, 0.f);
    Engine::SetScreenSize(1440, 2560); // scale 2
    // The canvas was made before the screen was resized, so this pass has to bring in the new
    // scale of 1440 / 720.
    Canvas::ForceUpdateCanvases();
    GameObject* badge = MakeNode("Badge", canvas, {-10.f, -20.f}, {100.f, 50.f});
    RectTransform& rt = *badge->rectTransform();
    // With both anchors on one point, sizeDelta is the plain size and anchoredPosition is measured
    // from that corner, in units that count double in pixels.
    rt.anchorMin = rt.anchorMax = {1.f, 1.f}; // top-right corner
    rt.pivot = {1.f, 1.f};
    // Corners as used here: 0 is bottom-left, 1 top-left and 2 top-right, with y growing upwards.
    auto c = WorldCorners(rt);
    EXPECT_NEAR(c[2].x, 1440 - 20, 1e-3f); // top-right corner, 10 units in
    EXPECT_NEAR(c[2].y, 2560 - 40, 1e-3f);
    EXPECT_NEAR(c[0].x, 1440 - 20 - 200, 1e-3f);
    EXPECT_NEAR(c[0].y, 2560 - 40 - 100, 1e-3f);

    // A pivot change at run time moves the rectangle around the same anchored point.
    rt.pivot = {0.f, 0.5f};
    // The anchored point stays at (1420, 2520), but it is now the middle of the left edge. The
    // badge therefore runs from x 1420 to 1620, past the screen's right side, and from y 2470 to
    // 2570.
    c = WorldCorners(rt);
    EXPECT_NEAR(c[0].x, 1440 - 20, 1e-3f);
    EXPECT_NEAR(c[1].y - c[0].y, 100, 1e-3f);
    EXPECT_NEAR((c[0].y + c[1].y) / 2, 2560 - 40, 1e-3f);

    // Offsets: a panel stretched with 10-unit margins.
    GameObject* panel = MakeStretched("Panel", canvas, {10, 20, 30, 40});
    // The margins are given as left, bottom, right, top and double at this scale: 10 becomes 20,
    // 20 becomes 40, 30 becomes 60 and 40 becomes 80.
    const Rect pb = WorldBounds(*panel->rectTransform());
    EXPECT_NEAR(pb.x, 20, 1e-3f);
    EXPECT_NEAR(pb.y, 40, 1e-3f);
    EXPECT_NEAR(pb.xMax(), 1440 - 60, 1e-3f);
    EXPECT_NEAR(pb.yMax(), 2560 - 80, 1e-3f);
    // Offsets are in canvas units, so the scale of 2 does not show. The upper one is measured from
    // the top-right anchor, which makes inward margins negative.
    EXPECT_EQ(GetOffsetMin(*panel->rectTransform()), glm::vec2(10, 20));
    EXPECT_EQ(GetOffsetMax(*panel->rectTransform()), glm::vec2(-30, -40));
}

TEST_F(UiTest, FlipAndTiltSqueezeTheDrawnRectangle) {
    GameObject* canvas = Canvas1();
    Canvas::ForceUpdateCanvases();
    Image* card = Box(canvas, "Card", {360, 640}, {90, 135});
    Transform& t = card->transform();
    // The bounds are those of the turned corners seen straight on, without perspective: 90 * cos
    // 60° = 45, and the height is untouched.
    t.SetLocalEulerAngles({0.f, 60.f, 0.f}); // half turned over: half as wide
    Rect b = WorldBounds(*card->rectTransform());
    EXPECT_NEAR(b.width, 45.f, 1e-2f);
    EXPECT_NEAR(b.height, 135.f, 1e-2f);
    // This replaces the three angles together, so the earlier turn is gone and just the height
    // shrinks: 135 * cos 60° = 67.5.
    t.SetLocalEulerAngles({-60.f, 0.f, 0.f}); // tilted: half as tall
    b = WorldBounds(*card->rectTransform());
    EXPECT_NEAR(b.width, 90.f, 1e-2f);
    EXPECT_NEAR(b.height, 67.5f, 1e-2f);
    // A quarter turn in the plane swaps width and height, since the bounds are a box along the
    // screen's axes.
    t.SetLocalEulerAngles({0.f, 0.f, 90.f}); // lying on its side
    b = WorldBounds(*card->rectTransform());
    EXPECT_NEAR(b.width, 135.f, 1e-2f);
    EXPECT_NEAR(b.height, 90.f, 1e-2f);
}

// One expected position. A cell in column c and row r, counted from the top left, has its centre
// at x = 5 + 110c + 50 and y = 5 + 160r + 75. Child 6 filling rows of five is in column 1, row 1:
// (165, 240).
struct GridCase {
    GridLayout::Corner corner;
    GridLayout::Axis axis;
    int index;
    glm::vec2 center; // expected centre in the grid's top-left based pixels (x right, y down)
};
void PrintTo(const GridCase& c, std::ostream* os) {
    *os << "corner " << static_cast<int>(c.corner) << " axis " << static_cast<int>(c.axis) << " child " << c.index;
}

class GridCases : public UiTest, public ::testing::WithParamInterface<GridCase> {};

// Ten cards in two rows of five (cells 100 x 150, spacing 10, padding 5): where child `index`
// lands for each start corner and axis.
INSTANTIATE_TEST_SUITE_P(
    Corners, GridCases,
    ::testing::Values(GridCase{GridLayout::Corner::UpperLeft, GridLayout::Axis::Horizontal, 0, {55, 80}},
                      GridCase{GridLayout::Corner::UpperLeft, GridLayout::Axis::Horizontal, 6, {165, 240}},
                      GridCase{GridLayout::Corner::UpperRight, GridLayout::Axis::Horizontal, 0, {495, 80}},
                      GridCase{GridLayout::Corner::LowerLeft, GridLayout::Axis::Horizontal, 0, {55, 240}},
                      GridCase{GridLayout::Corner::LowerRight, GridLayout::Axis::Horizontal, 9, {55, 80}},
                      GridCase{GridLayout::Corner::UpperLeft, GridLayout::Axis::Vertical, 1, {55, 240}},
                      GridCase{GridLayout::Corner::UpperLeft, GridLayout::Axis::Vertical, 2, {165, 80}}));

TEST_P(GridCases, ChildLandsInItsCell) {
    const GridCase gc = GetParam();
    GameObject* canvas = Canvas1();
    GameObject* hand = GameObject::Create("Hand", &canvas->transform(), true);
    RectTransform& hr = *hand->rectTransform();
    // Anchor and pivot share the screen's top-left corner, so positions inside the grid are also
    // distances from that corner.
    hr.anchorMin = hr.anchorMax = {0.f, 1.f}; // top-left of the screen
    hr.pivot = {0.f, 1.f};
    hr.anchoredPosition = {0.f, 0.f};
    // The width is five cells, four gaps and both paddings. The height is the top padding, two
    // rows and one gap, so the lower row ends at the bottom edge. Rows are laid from the top even
    // for a lower start corner, which is why child 0 is then expected at y 240.
    hr.sizeDelta = {550.f, 315.f};
    auto* grid = hand->AddComponent<GridLayout>();
    grid->cellSize = {100, 150};
    grid->spacing = {10, 10};
    grid->padding = {5, 5, 5, 5};
    // The constraint goes with the axis, so ten cards form the same block of five columns and two
    // rows whether rows or columns are filled first.
    grid->constraint = gc.axis == GridLayout::Axis::Horizontal ? GridLayout::Constraint::FixedColumnCount
                                                               : GridLayout::Constraint::FixedRowCount;
    grid->constraintCount = gc.axis == GridLayout::Axis::Horizontal ? 5 : 2;
    grid->startCorner = gc.corner;
    grid->startAxis = gc.axis;
    std::vector<GameObject*> cards;
    // The number of cards decides the shape of the block, so ten are needed although one is
    // checked.
    for (int i = 0; i < 10; ++i) cards.push_back(MakeNode("Card" + std::to_string(i), hand));
    Canvas::ForceUpdateCanvases();
    const Rect b = WorldBounds(*cards[static_cast<size_t>(gc.index)]->rectTransform());
    EXPECT_NEAR(b.width, 100, 1e-3f);
    EXPECT_NEAR(b.height, 150, 1e-3f);
    EXPECT_NEAR(b.center().x, gc.center.x, 1e-3f);
    // World y grows upwards from the bottom of the screen; subtracting it from kH gives the
    // downward distance used in the table.
    EXPECT_NEAR(kH - b.center().y, gc.center.y, 1e-3f);
}

TEST_F(UiTest, GridSkipsInactiveChildrenAlignsAndFeedsTheFitter) {
    GameObject* canvas = Canvas1();
    GameObject* list = GameObject::Create("List", &canvas->transform(), true);
    RectTransform& lr = *list->rectTransform();
    lr.anchorMin = lr.anchorMax = {0.f, 1.f};
    lr.pivot = {0.f, 1.f};
    // The height of 10 is just a start value that the fitter has to replace; the width of 400 is
    // kept and gives the columns room to be centred.
    lr.sizeDelta = {400.f, 10.f};
    auto* grid = list->AddComponent<GridLayout>();
    grid->cellSize = {100, 50};
    grid->spacing = {0, 10};
    grid->constraint = GridLayout::Constraint::FixedColumnCount;
    grid->constraintCount = 2;
    grid->childAlignment = TextAnchor::UpperCenter;
    auto* fit = list->AddComponent<ContentSizeFitter>();
    fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    GameObject* hidden = MakeNode("Template", list);
    // The hidden child comes first, so it would take cell 0 if it were counted. Six children would
    // still make three rows, so the height would not show it, but Row0 and Row4 would move to the
    // second column, at x 200.
    hidden->SetActive(false);
    std::vector<GameObject*> rows;
    for (int i = 0; i < 5; ++i) rows.push_back(MakeNode("Row" + std::to_string(i), list));
    Canvas::ForceUpdateCanvases();
    // Three rows of 50 with two gaps of 10.
    EXPECT_NEAR(lr.size().y, 170.f, 1e-3f);
    // Two columns of 100 centred in 400: the first starts at x 100.
    const Rect first = WorldBounds(*rows[0]->rectTransform());
    EXPECT_NEAR(first.x, 100.f, 1e-3f);
    EXPECT_NEAR(first.yMax(), kH, 1e-3f);
    const Rect fifth = WorldBounds(*rows[4]->rectTransform());
    EXPECT_NEAR(fifth.x, 100.f, 1e-3f);
    // The fifth row object is in the third line, below two cells of 50 and two gaps of 10: 2 * 60
    // = 120 from the top.
    EXPECT_NEAR(kH - fifth.yMax(), 120.f, 1e-3f);
}

// Counts the notices and keeps the size seen inside the last one, which shows that the rectangle
// already has its new size when observers are told.
class SizeWatcher : public Component, public RectSizeObserver {
public:
    int calls = 0;
    glm::vec2 last{0.f};
    void OnRectTransformDimensionsChange() override {
        ++calls;
        last = gameObject().rectTransform()->size();
    }
};

TEST_F(UiTest, SizeObserverHearsResizesButNotTheFirstLayout) {
    GameObject* canvas = MakeCanvas("Canvas", {720, 1280}, 0.f);
    auto* w = canvas->AddComponent<SizeWatcher>();
    Frame();
    EXPECT_EQ(w->calls, 0);
    Engine::SetScreenSize(1280, 720); // rotated: the canvas follows the width
    Frame();
    EXPECT_EQ(w->calls, 1);
    // The scale is now 1280 / 720, and the size is in canvas units: the width stays at the
    // reference 720 and the height is 720 / 1.778 = 405.
    EXPECT_NEAR(w->last.x, 720.f, 1e-3f);
    EXPECT_NEAR(w->last.y, 405.f, 1e-3f);
    Frame();
    EXPECT_EQ(w->calls, 1);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
}

// The pass keeps what it found in the tree until the tree changes: observers that arrive, move,
// or are switched off after earlier passes are heard, or not, from the next pass on.
TEST_F(UiTest, SizeObserversFollowChangesOfTheTreeBetweenPasses) {
    struct Case {
        const char* name;
        // The watcher is passed by reference because one case creates it here instead of receiving
        // it.
        std::function<void(GameObject* canvas, GameObject* node, SizeWatcher*& w)> change;
        int calls; // after one resize
    };
    const std::vector<Case> cases =
        {
            {"added after the first passes",
             [](GameObject*, GameObject* node, SizeWatcher*& w) { w = node->AddComponent<SizeWatcher>(); }, 1},
            {"disabled", [](GameObject*, GameObject*, SizeWatcher*& w) { w->SetEnabled(false); }, 0},
            {"object deactivated", [](GameObject*, GameObject* node, SizeWatcher*&) { node->SetActive(false); }, 0},
            {"canvas disabled",
             [](GameObject* canvas, GameObject*, SizeWatcher*&) { canvas->GetComponent<Canvas>()->SetEnabled(false); },
             0},
            {"moved to another canvas",
             [](GameObject*, GameObject* node, SizeWatcher*&) {
        node->transform().SetParent(&MakeCanvas("Other", {720, 1280}, 0.f)->transform(), false);
             },
             1},
            {"left alone", [](GameObject*, GameObject*, SizeWatcher*&) {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine::Reset();
        // This has to follow the reset, which puts the screen back to its start size.
        Engine::SetScreenSize(kW, kH);
        GameObject* canvas = MakeCanvas("Canvas", {720, 1280}, 0.f);
        GameObject* node = MakeNode("Node", canvas);
        RectTransform& r = *node->rectTransform();
        // Stretched over the canvas with no margin, the node changes size with the screen; with a
        // fixed size it would have nothing to report.
        r.anchorMin = {0.f, 0.f};
        r.anchorMax = {1.f, 1.f};
        r.sizeDelta = {0.f, 0.f};
        // The case is recognised by its name, so this string and the one in the table must stay
        // equal. Otherwise the node would have a watcher from the start and late arrival would go
        // untested.
        SizeWatcher* w =
            std::string(c.name) == "added after the first passes" ? nullptr : node->AddComponent<SizeWatcher>();
        Frame(2);
        c.change(canvas, node, w);
        Frame();
        ASSERT_NE(w, nullptr);
        // Taken after the frame that follows the change, so a notice caused by the change itself,
        // such as the move to another canvas, is not counted as the resize.
        const int before = w->calls;
        Engine::SetScreenSize(kH, kW);
        // Two frames, so that a resize reported a second time would show up in the count.
        Frame(2);
        EXPECT_EQ(w->calls - before, c.calls);
    }
}

// A pass over what the last one saw is left out; every change of what it reads after such a
// clean frame is still laid out in the next one.
TEST_F(UiTest, LayoutAfterACleanFrameSeesEveryChange) {
    struct Case {
        const char* name;
        std::function<void(GameObject* canvas, GameObject* panel, GameObject* node)> change;
        int calls;
    };
    const std::vector<Case> cases =
        {
            {"left alone", [](GameObject*, GameObject*, GameObject*) {}, 0},
            {"size field",
             [](GameObject*, GameObject*, GameObject* n) {
        n->rectTransform()->sizeDelta = {-10.f, 0.f};
             },
             1},
            {"one size component",
             [](GameObject*, GameObject*, GameObject* n) { n->rectTransform()->sizeDelta.Set(1, -30.f); }, 1},
            {"the parent's anchors",
             [](GameObject*, GameObject* p, GameObject*) {
        // The node's own fields stay as they are; it is resized because it is stretched inside a
        // panel that is now half as wide.
        p->rectTransform()->anchorMax = {0.5f, 1.f};
             },
             1},
                            {"moved under a smaller parent",
                             [](GameObject* c, GameObject*, GameObject* n) {
        // The stretched node shrinks to its new parent's 50 x 40.
        n->transform().SetParent(&MakeNode("Small", c, {0.f, 0.f}, {50.f, 40.f})->transform(), false);
                             },
                             1},
        {"the screen", [](GameObject*, GameObject*, GameObject*) { Engine::SetScreenSize(kH, kW); }, 1},
        {"the scaler's reference",
         [](GameObject* c, GameObject*, GameObject*) {
        // The screen keeps its pixels, but the canvas follows the width and so becomes 360 units
        // wide instead of 720, which resizes the stretched node in units.
        c->GetComponent<CanvasScaler>()->referenceResolution = {360.f, 640.f};
         },
         1},
        {"resized while off, then on",
         [](GameObject*, GameObject*, GameObject* n) {
        n->SetActive(false);
        // This frame runs a pass without the node, so the change made while it is off has to be
        // picked up once it is on again.
        UiTest::Frame();
        n->rectTransform()->sizeDelta = {-20.f, -20.f};
        n->SetActive(true);
         },
         1},
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine::Reset();
        Engine::SetScreenSize(kW, kH);
        GameObject* canvas = MakeCanvas("Canvas", {720, 1280}, 0.f);
        GameObject* panel = MakeStretched("Panel", canvas);
        GameObject* node = MakeStretched("Node", panel);
        auto* w = node->AddComponent<SizeWatcher>();
        Frame(3); // laid out, then clean
        // The first layout is silent, so the counts below can be compared directly with the table.
        ASSERT_EQ(w->calls, 0);
        c.change(canvas, panel, node);
        // Exactly one frame: a change noticed later than the next pass fails the case.
        Frame();
        EXPECT_EQ(w->calls, c.calls);
        // Without a notice, last still holds its initial zero and would not match the node's size.
        if (c.calls) {
            EXPECT_EQ(w->last, node->rectTransform()->size());
        }
        Frame(2);
        EXPECT_EQ(w->calls, c.calls) << "heard once";
    }
}

// Observers that hear the same resize are told top-down in the tree, in component order on one
// object, whatever order they were made in.
TEST_F(UiTest, SizeObserversHearOneResizeInTreeOrder) {
    GameObject* canvas = MakeCanvas("Canvas", {720, 1280}, 0.f);
    GameObject* second = MakeNode("Second", canvas);
    GameObject* first = MakeNode("First", canvas);
    // Second was made first, but First now comes before it in the tree, so creation order and tree
    // order differ.
    first->transform().SetAsFirstSibling();
    for (GameObject* g : {second, first}) {
        RectTransform& r = *g->rectTransform();
        r.anchorMin = {0.f, 0.f};
        r.anchorMax = {1.f, 1.f};
        r.sizeDelta = {0.f, 0.f};
    }
    std::vector<std::string> heard;
    // Writes its name to a shared list, which makes the order of the calls visible. The list
    // pointer starts out null and has to be set before a resize is reported.
    struct Named : Component, RectSizeObserver {
        std::string name;
        std::vector<std::string>* out = nullptr;
        void OnRectTransformDimensionsChange() override { out->push_back(name); }
    };
    auto add = [&](GameObject* g, const char* name) {
        auto* n = g->AddComponent<Named>();
        n->name = name;
        n->out = &heard;
    };
    // Added in mixed order on purpose: telling observers in the order they were made would give
    // second, first.a, canvas, first.b.
    add(second, "second");
    add(first, "first.a");
    add(canvas, "canvas");
    add(first, "first.b");
    Frame();
    Engine::SetScreenSize(kH, kW);
    Frame();
    // The parent is heard before its children, and siblings in tree order. Four names also show
    // that the first frame added none.
    EXPECT_EQ(heard, (std::vector<std::string>{"canvas", "first.a", "first.b", "second"}));
}

} // namespace
} // namespace uitest
