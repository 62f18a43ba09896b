#include "engine/ui/Canvas.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectUtil.h"
#include "engine/ui/Texture.h"
#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>

namespace engine::ui {

namespace {
std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> r;
    return r;
}
bool g_installed = false;
uint64_t g_registryVersion = 1; // changes when a canvas registers or leaves
std::vector<std::pair<RectSizeObserver*, Component*>> g_fireBuffer; // memory reused by the layout passes
int64_t g_lastLayoutFrame = -1;
DrawStats g_lastStats;
// What Prepare recorded for this frame's Render (dropped at the end of every frame).
DrawRecording g_recording;
// Keeps the picture of the frame's unchanged first calls for the next frame.
FrameCache g_frameCache;
bool g_prepared = false;
int64_t g_preparedFrame = -1;

// Lives as long as the engine holds the render hook; an engine reset drops the hook and with it
// this guard, so the next EnsureInstalled adds the hook again. The reset also starts the frame
// count anew: the frames last laid out and prepared are forgotten, or frame 1 of the next run
// would pass for one already done.
struct HookGuard {
    ~HookGuard();
};

template<class T> bool Enabled(const T* c) { return c && c->enabled() && !c->isDestroying(); }

// Calls f on each child object; the list is read afresh at each step, so a callback that changes
// it does not invalidate the walk.
template<class F> void ForEachChild(const GameObject& go, F&& f) {
    const auto& kids = go.transform().children();
    for (size_t i = 0; i < kids.size(); ++i) f(kids[i]->gameObject());
}

// Calls f on each component of the object that is a T, in adding order, skipping those being
// destroyed (what GetComponents gives, without the list).
template<class T, class F> void ForEachComponent(const GameObject& go, F&& f) {
    const auto& comps = go.components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c->isDestroying()) continue;
        if (T* t = ComponentCast<T>(c)) f(t);
    }
}

// ----- layout

void LayoutTree(GameObject& go) {
    if (!go.activeInHierarchy() || go.isDestroying()) return;
    ForEachComponent<ContentSizeFitter>(go, [](ContentSizeFitter* f) {
        if (Enabled(f)) f->SetLayout();
    });
    ForEachComponent<GridLayout>(go, [](GridLayout* g) {
        if (Enabled(g)) g->SetLayout();
    });
    ForEachChild(go, [](GameObject& c) { LayoutTree(c); });
}

// ----- draw lists

struct Item {
    Graphic* graphic;
    float alpha;
    bool blocks;
    bool raycast;
    int clip; // index into Frame::clips, -1 none
};
struct Layer {
    int order = 0;
    std::vector<Item> items;
};
struct Frame {
    std::vector<Layer> layers;
    std::vector<Rect> clips;
    std::vector<const Item*> ordered; // draw order
};
struct VisitState {
    float alpha = 1.f;
    bool blocks = true;
    bool raycast = true;
    int clip = -1;
};

void Visit(Frame& f, GameObject& go, VisitState st, size_t layer, bool isRoot) {
    if (!go.activeInHierarchy() || go.isDestroying()) return;
    ForEachComponent<CanvasGroup>(go, [&st](CanvasGroup* g) {
        if (!Enabled(g)) return;
        if (g->ignoreParentGroups) {
            st.alpha = g->alpha;
            st.blocks = g->blocksRaycasts;
        } else {
            st.alpha *= g->alpha;
            st.blocks = st.blocks && g->blocksRaycasts;
        }
    });
    if (!isRoot) {
        if (Canvas* c = go.GetComponent<Canvas>(); Enabled(c)) {
            st.raycast = c->raycasting;
            if (c->overrideSorting) {
                f.layers.push_back(Layer{c->sortingOrder, {}});
                layer = f.layers.size() - 1;
            }
        }
    }
    if (RectMask* m = go.GetComponent<RectMask>(); Enabled(m)) {
        if (const RectTransform* rt = go.rectTransform()) {
            Rect r = WorldBounds(*rt);
            if (st.clip >= 0) r = f.clips[static_cast<size_t>(st.clip)].Intersect(r);
            f.clips.push_back(r);
            st.clip = static_cast<int>(f.clips.size()) - 1;
        }
    }
    ForEachComponent<Graphic>(go, [&](Graphic* g) {
        if (Enabled(g)) f.layers[layer].items.push_back({g, st.alpha, st.blocks, st.raycast, st.clip});
    });
    ForEachChild(go, [&](GameObject& c) { Visit(f, c, st, layer, false); });
}

void Collect(Frame& f) {
    std::vector<Canvas*> roots;
    for (Canvas* c : Registry())
        if (c->isActiveAndEnabled() && !c->isDestroying() && c->isRootCanvas()) roots.push_back(c);
    for (Canvas* c : roots) {
        f.layers.push_back(Layer{c->sortingOrder, {}});
        VisitState st;
        st.raycast = c->raycasting;
        Visit(f, c->gameObject(), st, f.layers.size() - 1, true);
    }
    std::vector<size_t> idx(f.layers.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return f.layers[a].order < f.layers[b].order; });
    for (size_t i : idx)
        for (const Item& it : f.layers[i].items) f.ordered.push_back(&it);
}
} // namespace

// ---------------------------------------------------------------- Canvas

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>(); Enabled(c)) return false;
    return true;
}

Canvas* Canvas::rootCanvas() const {
    const Canvas* root = this;
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>(); Enabled(c)) root = c;
    return const_cast<Canvas*>(root);
}

float Canvas::scaleFactor() const { return rootCanvas()->m_scale; }

int Canvas::renderOrder() const {
    if (isRootCanvas() || overrideSorting) return sortingOrder;
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>(); Enabled(c)) return c->renderOrder();
    return sortingOrder;
}

void Canvas::ForceUpdateCanvases() { UISystem::UpdateLayout(); }

Canvas* Canvas::Of(const GameObject& go) {
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>(); Enabled(c)) return c;
    return nullptr;
}

void Canvas::OnEnabled() {
    UISystem::Register(this);
    UISystem::EnsureInstalled();
}

void Canvas::OnDisabled() { UISystem::Unregister(this); }

void Canvas::OnLateUpdate() {
    if (g_lastLayoutFrame != Time::frameCount()) UISystem::UpdateLayout();
}

// ---------------------------------------------------------------- CanvasScaler

float CanvasScaler::ComputeScale(glm::vec2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.f;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.f;
    const float sx = screen.x / referenceResolution.x, sy = screen.y / referenceResolution.y;
    switch (screenMatchMode) {
    case ScreenMatchMode::Expand: return std::min(sx, sy);
    case ScreenMatchMode::Shrink: return std::max(sx, sy);
    case ScreenMatchMode::MatchWidthOrHeight:
    default: {
        const float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
        return std::pow(2.f, std::log2(sx) + (std::log2(sy) - std::log2(sx)) * m);
    }
    }
}

// ---------------------------------------------------------------- UISystem

void UISystem::Register(Canvas* c) {
    ++g_registryVersion;
    auto& r = Registry();
    if (std::find(r.begin(), r.end(), c) == r.end()) r.push_back(c);
}

void UISystem::Unregister(Canvas* c) {
    ++g_registryVersion;
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), c), r.end());
}

void UISystem::EnsureInstalled() {
    if (g_installed) return;
    g_installed = true;
    auto guard = std::make_shared<HookGuard>();
    Engine::AddRenderHook([guard](SDL_Renderer* r) { UISystem::Render(r); }, kRenderOrder,
                          [guard] { return UISystem::Prepare(); });
    Engine::AddFrameEndHook([guard] {
        g_prepared = false;
        g_recording.Clear();
    });
    // The engine destroys its renderer after quitting: its GPU copies are forgotten first, so a
    // later renderer at the same address never meets them.
    Engine::AddQuitHook([guard] { ForgetRenderer(Engine::renderer()); });
}

glm::vec2 UISystem::screenSize() {
    const int w = Engine::screenWidth(), h = Engine::screenHeight();
    return {w > 0 ? w : 1280, h > 0 ? h : 720};
}

namespace {
// Every live size observer; the layout pass asks each whether it lies below a root canvas,
// rather than walking the canvases for them.
std::vector<RectSizeObserver*>& Observers() {
    static auto* o = new std::vector<RectSizeObserver*>(); // never destroyed: observers may outlive statics
    return *o;
}
uint64_t g_observersVersion = 1; // changes when an observer is made or goes

// What the layout pass keeps of each registered canvas: the first canvas on each object above
// it and its scaler, while nothing above it has changed.
struct CanvasPlace {
    Canvas* canvas = nullptr;
    AncestorPath path;
    std::vector<const Canvas*> above;
    const CanvasScaler* scaler = nullptr;
};
struct LayoutPlan {
    struct Root {
        Canvas* canvas;
        const CanvasScaler* scaler;
    };
    struct Observer {
        RectSizeObserver* observer;
        Component* component; // none until resolved
        bool resolved = false;
    };
    uint64_t registryVersion = 0;
    std::vector<CanvasPlace> canvases; // in registration order
    std::vector<Root> roots; // made afresh each pass
    uint64_t observersVersion = 0;
    std::vector<Observer> observers;
};
LayoutPlan g_plan;

// What the last layout pass was computed from. A pass over the same inputs would set every value
// to what it already is and find no size changed, so it is left out. Fitters and grids read what
// no input here covers (their texts, their settings): while any exists every pass runs.
struct LayoutInputs {
    bool known = false;
    glm::vec2 screen{0.f};
    uint64_t transformEpoch = 0; // positions, rectangles, parents (engine::detail)
    uint64_t stamp = 0; // hierarchy and components (World::lastStamp)
    uint64_t activity = 0; // enabled and active states
    uint64_t registryVersion = 0, observersVersion = 0;
};
LayoutInputs g_layoutInputs;

LayoutInputs CurrentInputs(glm::vec2 screen) {
    const World& w = World::Get();
    return {true,
            screen,
            engine::detail::g_transformEpoch,
            w.lastStamp,
            w.activityEpoch,
            g_registryVersion,
            g_observersVersion};
}
bool SameInputs(const LayoutInputs& a, const LayoutInputs& b) {
    return a.known && b.known && a.screen == b.screen && a.transformEpoch == b.transformEpoch && a.stamp == b.stamp &&
           a.activity == b.activity && a.registryVersion == b.registryVersion &&
           a.observersVersion == b.observersVersion;
}

// The last scale a scaler gave, and for what: the same inputs give the same scale.
struct ScaleMemo {
    const CanvasScaler* scaler = nullptr;
    glm::vec2 screen{0.f};
    CanvasScaler::ScaleMode mode{};
    float factor = 0, match = 0;
    glm::vec2 reference{0.f};
    CanvasScaler::ScreenMatchMode matchMode{};
    float scale = 1.f;
};
ScaleMemo g_scaleMemo;

float ScaleOf(const CanvasScaler& sc, glm::vec2 screen) {
    ScaleMemo& m = g_scaleMemo;
    if (m.scaler == &sc && m.screen == screen && m.mode == sc.uiScaleMode && m.factor == sc.scaleFactor &&
        m.match == sc.matchWidthOrHeight && m.reference == sc.referenceResolution && m.matchMode == sc.screenMatchMode)
        return m.scale;
    m = {&sc,
         screen,
         sc.uiScaleMode,
         sc.scaleFactor,
         sc.matchWidthOrHeight,
         sc.referenceResolution,
         sc.screenMatchMode,
         sc.ComputeScale(screen)};
    return m.scale;
}

// The size observers below `go` in walk order (what the pass visits).
void CollectObservers(std::vector<std::pair<RectSizeObserver*, Component*>>& out, GameObject& go) {
    if (!go.activeInHierarchy() || go.isDestroying()) return;
    if (go.rectTransform()) {
        for (const auto& comp : go.components()) {
            auto* obs = ComponentCast<RectSizeObserver>(comp.get());
            if (!obs || !comp->isActiveAndEnabled() || comp->isDestroying()) continue;
            out.emplace_back(obs, comp.get());
        }
    }
    ForEachChild(go, [&](GameObject& c) { CollectObservers(out, c); });
}

// The root canvases of this pass, in registration order, as Canvas::isRootCanvas tells them.
void FindRoots(LayoutPlan& p) {
    if (p.registryVersion != g_registryVersion) {
        p.registryVersion = g_registryVersion;
        p.canvases.clear();
        for (Canvas* c : Registry()) p.canvases.push_back({c, {}, {}, nullptr});
    }
    p.roots.clear();
    const uint64_t lastStamp = World::Get().lastStamp;
    for (CanvasPlace& place : p.canvases) {
        Canvas* c = place.canvas;
        if (!c->isActiveAndEnabled() || c->isDestroying()) continue;
        const GameObject& go = c->gameObject();
        if (!place.path.MatchesAt(go, lastStamp)) {
            place.path.RecordAt(go, lastStamp);
            place.above.clear();
            for (Transform* t = go.transform().parent(); t; t = t->parent())
                if (const Canvas* a = t->gameObject().GetComponent<Canvas>()) place.above.push_back(a);
            place.scaler = go.GetComponent<CanvasScaler>();
        }
        bool root = true;
        for (const Canvas* a : place.above)
            if (Enabled(a)) root = false;
        if (root) p.roots.push_back({c, place.scaler});
    }
}

// Whether the pass would visit this observer: active and enabled, on a rectangle, below one of
// the roots with nothing on the way there being destroyed.
bool Visited(const LayoutPlan& p, const Component& c) {
    if (!c.isActiveAndEnabled() || c.isDestroying()) return false;
    const GameObject& go = c.gameObject();
    if (!go.rectTransform() || !go.activeInHierarchy()) return false;
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        const GameObject& g = t->gameObject();
        if (g.isDestroying()) return false;
        for (const auto& r : p.roots)
            if (&r.canvas->gameObject() == &g) return true;
    }
    return false;
}
} // namespace

HookGuard::~HookGuard() {
    g_installed = false;
    g_lastLayoutFrame = -1;
    g_preparedFrame = -1;
    g_layoutInputs = {};
}

RectSizeObserver::RectSizeObserver() {
    Observers().push_back(this);
    ++g_observersVersion;
}
RectSizeObserver::RectSizeObserver(const RectSizeObserver& o)
    : m_uiLastRectSize(o.m_uiLastRectSize), m_uiRectSeen(o.m_uiRectSeen) {
    Observers().push_back(this);
    ++g_observersVersion;
}
RectSizeObserver::~RectSizeObserver() {
    auto& v = Observers();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    ++g_observersVersion;
}

void UISystem::UpdateLayout() {
    g_lastLayoutFrame = Time::frameCount();
    const glm::vec2 screen = screenSize();
    LayoutPlan& plan = g_plan;
    const bool walks = detail::LayoutComponentCount() > 0;
    bool unchanged = false;
    if (!walks && SameInputs(g_layoutInputs, CurrentInputs(screen))) {
        // Scalers' settings are plain fields: their scales are compared instead.
        unchanged = true;
        for (const auto& root : plan.roots) {
            const CanvasScaler* sc = root.scaler;
            float scale = Enabled(sc) ? ScaleOf(*sc, screen) : 1.f;
            if (!(scale > 0)) scale = 1.f;
            if (scale != root.canvas->m_scale) unchanged = false;
        }
    }
#ifdef NDEBUG
    if (unchanged) return;
#endif
    // Debug builds run the pass over unchanged inputs too, and check below that it finds no size
    // changed: a change the inputs missed would leave size observers uncalled in a release build.
    FindRoots(plan);
    for (const auto& root : plan.roots) {
        Canvas* c = root.canvas;
        RectTransform* rt = c->gameObject().rectTransform();
        const CanvasScaler* sc = root.scaler;
        c->m_scale = Enabled(sc) ? ScaleOf(*sc, screen) : 1.f;
        if (!(c->m_scale > 0)) c->m_scale = 1.f;
        if (!rt) continue;
        rt->anchorMin = rt->anchorMax = glm::vec2(0.f);
        rt->pivot = glm::vec2(0.5f);
        rt->sizeDelta = screen / c->m_scale;
        rt->localScale = glm::vec3(c->m_scale, c->m_scale, 1.f);
        rt->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
        if (!rt->parent()) rt->anchoredPosition = screen * 0.5f;
        else rt->SetPosition(glm::vec3(screen * 0.5f, 0.f));
    }
    // Fitters and grids are rare: without any the walk has nothing to do.
    if (walks) {
        // The roots as they were before the pass (a fitter may change what follows).
        std::vector<Canvas*> roots;
        for (const auto& root : plan.roots) roots.push_back(root.canvas);
        for (Canvas* c : roots)
            if (c->isActiveAndEnabled()) LayoutTree(c->gameObject());
    }
    // Size observers, after every rectangle has its size.
    if (plan.observersVersion != g_observersVersion) {
        plan.observersVersion = g_observersVersion;
        plan.observers.clear();
        for (RectSizeObserver* o : Observers()) plan.observers.push_back({o, nullptr, false});
    }
    // The sizes below are those of this state; what the callbacks change makes the next pass run.
    g_layoutInputs = CurrentInputs(screen);
    auto fire = std::move(g_fireBuffer); // taken: a callback may run a nested pass
    fire.clear();
    for (auto& o : plan.observers) {
        if (!o.resolved) { // a mixin: the component it is part of, once it is fully made
            o.component = dynamic_cast<Component*>(o.observer);
            o.resolved = true;
        }
        if (!o.component || !Visited(plan, *o.component)) continue;
        const glm::vec2 size = o.component->gameObject().rectTransform()->size();
        RectSizeObserver* obs = o.observer;
        if (!obs->m_uiRectSeen) {
            obs->m_uiRectSeen = true;
            obs->m_uiLastRectSize = size;
            continue;
        }
        if (size != obs->m_uiLastRectSize) {
            obs->m_uiLastRectSize = size;
            fire.emplace_back(obs, o.component);
        }
    }
    assert((!unchanged || fire.empty()) && "a rectangle changed without a note, and the layout pass skipped it");
    if (fire.size() > 1) { // in the order of the canvas walk
        std::vector<std::pair<RectSizeObserver*, Component*>> order;
        for (const auto& root : plan.roots) CollectObservers(order, root.canvas->gameObject());
        std::vector<std::pair<RectSizeObserver*, Component*>> sorted;
        for (const auto& o : order)
            if (std::find(fire.begin(), fire.end(), o) != fire.end()) sorted.push_back(o);
        fire.swap(sorted);
    }
    for (auto& [obs, comp] : fire) {
        Ref<Component> alive(comp);
        if (alive && comp->isActiveAndEnabled()) obs->OnRectTransformDimensionsChange();
    }
    fire.clear();
    g_fireBuffer = std::move(fire);
}

void UISystem::DrawCanvases(DrawContext& dc) {
    Frame f;
    Collect(f);
    VertexHelper vh;
    std::vector<DrawContext::Vertex> verts;
    const Rect screen(0, 0, static_cast<float>(dc.screenWidth()), static_cast<float>(dc.screenHeight()));
    for (const Item* it : f.ordered) {
        Graphic* g = it->graphic;
        if (it->alpha <= 0.f) continue;
        vh.Clear();
        g->OnPopulateMesh(vh);
        if (vh.vertices.empty() || vh.indices.empty()) continue;
        const Affine2 a = WorldAffine(g->gameObject().transform());
        const Color tint = g->tintColor() * Color(1, 1, 1, it->alpha);
        verts.resize(vh.vertices.size());
        glm::vec2 mn(1e30f), mx(-1e30f);
        for (size_t i = 0; i < vh.vertices.size(); ++i) {
            const UIVertex& v = vh.vertices[i];
            verts[i].pos = a.Apply(v.position);
            verts[i].uv = v.uv;
            verts[i].color = v.color * tint;
            mn = glm::min(mn, verts[i].pos);
            mx = glm::max(mx, verts[i].pos);
        }
        const Rect bounds = Rect::MinMax(mn, mx);
        const Rect* clip = it->clip >= 0 ? &f.clips[static_cast<size_t>(it->clip)] : nullptr;
        if (!(clip ? *clip : screen).Overlaps(bounds)) continue;
        dc.SetClip(clip);
        Texture* tex = g->mainTexture();
        // Meshes made of quads (AddQuad / AddRect) go quad by quad, so upright ones take the
        // renderer's rectangle path.
        const auto& idx = vh.indices;
        bool quads = verts.size() % 4 == 0 && idx.size() == verts.size() / 4 * 6;
        for (size_t q = 0; quads && q < verts.size() / 4; ++q) {
            const int b = static_cast<int>(q * 4);
            const int* k = &idx[q * 6];
            quads = k[0] == b && k[1] == b + 1 && k[2] == b + 2 && k[3] == b && k[4] == b + 2 && k[5] == b + 3 &&
                    verts[q * 4].color == verts[q * 4 + 1].color && verts[q * 4].color == verts[q * 4 + 2].color &&
                    verts[q * 4].color == verts[q * 4 + 3].color && verts[q * 4].uv.x == verts[q * 4 + 1].uv.x &&
                    verts[q * 4 + 2].uv.x == verts[q * 4 + 3].uv.x && verts[q * 4 + 1].uv.y == verts[q * 4 + 2].uv.y &&
                    verts[q * 4].uv.y == verts[q * 4 + 3].uv.y;
        }
        if (quads) {
            for (size_t q = 0; q < verts.size() / 4; ++q) {
                const auto* v = &verts[q * 4];
                dc.Quad(tex, {v[0].pos, v[1].pos, v[2].pos, v[3].pos}, {v[1].uv.x, v[1].uv.y, v[2].uv.x, v[0].uv.y},
                        v[0].color);
            }
        } else {
            dc.Triangles(tex, verts.data(), static_cast<int>(verts.size()), idx.data(), static_cast<int>(idx.size()));
        }
    }
    dc.SetClip(nullptr);
    dc.Flush();
}

uint64_t UISystem::Prepare() {
    UpdateLayout();
    const glm::vec2 s = screenSize();
    g_prepared = false;
    {
        DrawContext dc(g_recording, static_cast<int>(s.x), static_cast<int>(s.y));
        DrawCanvases(dc);
        Gui::RunPass(dc);
    }
    // Only a Render later in the same frame draws what was recorded.
    g_prepared = Engine::inFrame();
    g_preparedFrame = Time::frameCount();
    return g_recording.fingerprint();
}

void UISystem::Render(SDL_Renderer* r) {
    if (!r) return;
    Color base;
    const bool cleared = TakeCleared(r, &base);
    const glm::vec2 s = screenSize();
    if (!g_prepared || !Engine::inFrame() || g_preparedFrame != Time::frameCount()) Prepare();
    g_prepared = false;
    DrawContext dc(r, static_cast<int>(s.x), static_cast<int>(s.y));
    // On a renderer just cleared the frame starts from the kept picture of its unchanged part.
    if (cleared) g_frameCache.Draw(g_recording, dc, base);
    else g_frameCache.DrawOver(g_recording, dc);
    g_recording.Clear();
    dc.Flush();
    g_lastStats = dc.stats();
}

DrawStats UISystem::lastStats() { return g_lastStats; }

std::vector<RaycastResult> UISystem::RaycastAll(glm::vec2 p) {
    Frame f;
    Collect(f);
    std::vector<RaycastResult> out;
    for (size_t i = f.ordered.size(); i-- > 0;) {
        const Item& it = *f.ordered[i];
        Graphic* g = it.graphic;
        if (!g->raycastTarget || !it.blocks || !it.raycast) continue;
        if (it.clip >= 0 && !f.clips[static_cast<size_t>(it.clip)].Contains(p)) continue;
        const RectTransform* rt = g->rectTransform();
        if (!rt) continue;
        const auto local = ScreenToLocal(*rt, p);
        if (!local) continue;
        const Rect r = LocalRect(*rt);
        if (local->x < r.xMin() || local->x > r.xMax() || local->y < r.yMin() || local->y > r.yMax()) continue;
        if (!g->IsRaycastLocationValid(*local)) continue;
        out.push_back({&g->gameObject(), g, p, static_cast<int>(i)});
    }
    return out;
}

RaycastResult UISystem::Raycast(glm::vec2 p) {
    auto all = RaycastAll(p);
    return all.empty() ? RaycastResult{} : all.front();
}

} // namespace engine::ui
