/*
 * Draws hints on cards and plays short stamps over them. MakeFor builds a hidden overlay under a
 * card, and the guide's methods then switch its rings, chance rows and warning mark. Whether
 * chances show is one static flag that each guide and the toggle button observe, so a single
 * change reaches them all; observers must be removed before their owner goes. For stamps, the
 * manager picks a template, the template creates a copy on the card, and the returned routine
 * waits and destroys that copy.
 */
#include "ui/game/UICardGuide.h"

#include <algorithm>
#include <cstdio>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectUtil.h"
#include "framework/EventEx.h"
#include "framework/GameObjectExtensions.h"
#include "framework/MonoCoroutine.h"
#include "framework/StaticReset.h"
#include "game/PlayBoard.h"
#include "ui/game/UiKit.h"

namespace Pelmora {

namespace {
// The flag is static and would otherwise keep its value after the screens are gone. The reset uses
// the normal setter, so observers still registered hear of it.
const Tamri::StaticReset kResetUICardGuide(
    "UICardGuide", [] { UICardGuide::SetShowProbability(false); }, Tamri::StaticReset::Stage::Screens);
} // namespace

using engine::ui::Color;
using Tamri::EventEx::Bind;

namespace {
// Raised and lowered only by EffectCounter below and read through liveEffects().
int g_liveEffects = 0;
} // namespace

// ---------------------------------------------------------------- hint overlay

void UICardGuide::CombiProp::Set(float p) const {
    // The chance is a fraction, and zero or less hides the row. For 0.25 the text is "25.0" and
    // the colour is halfway from white to green; from 0.5 upwards it is fully green. A tiny chance
    // such as 0.0004 still shows its row, as "0.0".
    const bool show = p > 0.f;
    Tamri::GameObjectExtensions::SafeSetActive(m_objRoot, show);
    if (engine::ui::Text* t = m_txtProp.get()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(p) * 100.0);
        t->text = buf;
        t->color = Color::Lerp(Color::White(), Color::Green(), std::clamp(2.f * p, 0.f, 1.f));
    }
}

void UICardGuide::SetShowProbability(bool show) {
    // Writes only a changed value, so setting the same state again doesn't touch the observable.
    if (s_bShowProbability.Value() != show) s_bShowProbability.Value(show);
}

void UICardGuide::OnCreate() {
    // A canvas assigned beforehand is kept. The order it has now becomes the base that
    // SetSortOrder counts from.
    if (!m_canvas) m_canvas = gameObject().GetComponent<engine::ui::Canvas>();
    if (engine::ui::Canvas* c = m_canvas.get()) m_iBaseSortOrder = c->sortingOrder;
    s_bShowProbability.AddObserver(Bind<&UICardGuide::OnShowProbability>(this), true);
}

// The flag outlives the guide, so without this it would go on calling a destroyed object. The
// binding must name the same method as in OnCreate to be found.
void UICardGuide::OnDestroyed() { s_bShowProbability.DelObserver(Bind<&UICardGuide::OnShowProbability>(this)); }

void UICardGuide::OnShowProbability(Tamri::ObBool& flag) {
    Tamri::GameObjectExtensions::SafeSetActive(m_objCombiProp, flag.Value());
}

void UICardGuide::ShowGuide(bool show) {
    // An enemy's shake wins over a request to hide, because the warning mark lies under this root
    // and would vanish with it.
    Tamri::GameObjectExtensions::SafeSetActive(m_objGuideRoot, show || m_bEnemyShake);
}

void UICardGuide::SetState(CardGuideState state) {
    // During an enemy's shake the index is -1, which belongs to no ring, so only the warning mark
    // is left whatever state is asked for.
    const int s = m_bEnemyShake ? -1 : static_cast<int>(state);
    Tamri::GameObjectExtensions::SetActiveIndex(m_objStates, s);
}

void UICardGuide::SetEnemyShake(bool shake) {
    // The flag has to be set first, because ShowGuide and SetState both read it. With it on,
    // SetState uses -1, so the state passed below has no effect. Turning the shake off only hides
    // the mark; the root and rings stay as they are until the next ShowGuide and SetState.
    m_bEnemyShake = shake;
    if (shake) {
        ShowGuide(true);
        SetState(CardGuideState::EMPTY);
    }
    Tamri::GameObjectExtensions::SafeSetActive(m_objEnemyShake, shake);
}

void UICardGuide::SetCombiProp(float kiss, float dbl, float ppeok) {
    // Each row decides for itself: a zero hides that row alone, and the others keep their places
    // instead of moving up.
    m_combiKiss.Set(kiss);
    m_combiDouble.Set(dbl);
    m_combiShit.Set(ppeok);
}

void UICardGuide::SetSortOrder(int order) {
    // Counts from the stored base and not from the current order, so repeated calls don't add up:
    // 3 and then 1 gives base + 1.
    if (engine::ui::Canvas* c = m_canvas.get()) c->sortingOrder = m_iBaseSortOrder + order;
}

// Builds the whole overlay for one card and returns it hidden. ShowGuide makes it visible, and
// SetState picks the ring.
CardGuide* UICardGuide::MakeFor(Card& card) {
    using UiKit::Image;
    using UiKit::Label;
    engine::GameObject* root = UiKit::Stretched(&card.gameObject(), "Guide");
    // Its own canvas orders the overlays by the cards' places in the hand, above the table and
    // below the effects and popups; taps go through to the card.
    auto* canvas = root->AddComponent<engine::ui::Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = UiKit::Layer::kCardHints;
    canvas->raycasting = false;
    auto* guide = root->AddComponent<UICardGuide>();
    // The canvas already has its order before the guide is added, so OnCreate and these lines
    // arrive at the same base, whichever runs first.
    guide->m_canvas = canvas;
    guide->m_iBaseSortOrder = UiKit::Layer::kCardHints;
    guide->m_objGuideRoot = root;

    // Makes a label strip along the card's lower edge: 34 high, 10 above the bottom and 16
    // narrower than its parent, 8 on each side.
    auto tag = [](engine::GameObject* parent, const char* text, Color color) {
        engine::GameObject* bar = UiKit::Node(parent, "Tag");
        engine::ui::SetRect(*bar->rectTransform(), {0.f, 0.f}, {1.f, 0.f}, {0.5f, 0.f}, {0.f, 10.f}, {-16.f, 34.f});
        auto* bg = bar->AddComponent<engine::ui::Image>();
        bg->color = color;
        bg->raycastTarget = false;
        engine::GameObject* t = UiKit::Stretched(bar, "Text");
        auto* txt = t->AddComponent<engine::ui::Text>();
        txt->text = text;
        txt->fontSize = 22;
        txt->fontStyle = engine::ui::Text::FontStyle::Bold;
        txt->alignment = engine::ui::TextAnchor::MiddleCenter;
        txt->raycastTarget = false;
    };
    // Each state is a ring just outside the card's edge (and a tag for bomb and shake): the card
    // keeps its own colours. A card that takes nothing stays as it is.
    auto state = [&](const char* name, uint32_t argb, int thickness, float glow) {
        engine::GameObject* go = UiKit::Node(root, name);
        // The negative inset makes the node reach 7 past the card on every side, which puts the
        // ring outside the card's face.
        engine::ui::Stretch(*go->rectTransform(), glm::vec4(-7.f));
        // A colour of 0 makes an empty node. It still goes into the list, because leaving it out
        // would shift the index of every later state.
        if (argb) {
            if (glow > 0.f) {
                // The glow is made before the ring, so the ring is drawn over it. The shifts split
                // the packed colour: 0xffffd60a gives 255, 214, 10, and the alpha comes from the
                // glow value instead.
                auto* g = UiKit::Image(go, "Glow", UiKit::Glow(), {}, {},
                                       Color::Bytes((argb >> 16) & 255, (argb >> 8) & 255, argb & 255).WithAlpha(glow));
                engine::ui::Stretch(*g->rectTransform(), glm::vec4(-18.f));
            }
            engine::ui::Stretch(*UiKit::Outline(go, "Ring", argb, thickness, {}, {})->rectTransform());
        }
        guide->m_objStates.emplace_back(go);
        return go;
    };
    // SetState uses the number of a CardGuideState as the index into this list, so these calls
    // must stay in the order of that enum.
    state("None", 0u, 0, 0.f);
    state("Available", 0xff4cff5a, 6, 0.f);
    tag(state("Bomb", 0xffff3b30, 7, 0.f), "폭탄", Color(0.7f, 0.05f, 0.05f, 0.95f));
    tag(state("Shake", 0xffff9500, 7, 0.f), "흔들기", Color(0.55f, 0.24f, 0.f, 0.95f));
    state("FixedAvailable", 0xffffd60a, 7, 0.45f);
    state("Fixed", 0xff64b5ff, 6, 0.f);
    for (auto& s : guide->m_objStates) s->SetActive(false);

    // The chances over the card's upper half: name on the left, the percentage on the right.
    // The rows stay inside the card, so those of two neighbouring cards keep the gap between the
    // cards; the percentage goes without its sign, which leaves room for "따닥" and "100.0".
    constexpr float kRowHeight = 30.f;
    // The block hangs from the card's top edge, 2 below it and 4 narrower, and is 3 * 30 = 90
    // high. A fourth row needs a larger factor here.
    engine::GameObject* probs = UiKit::Node(root, "CombiProp");
    engine::ui::SetRect(*probs->rectTransform(), {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, -2.f},
                        {-4.f, 3.f * kRowHeight});
    // Fills the given CombiProp in place, so the guide can later update the row without searching
    // for it. Row i starts 30 * i below the block's top, which puts the third at 60.
    auto row = [&](CombiProp& prop, const char* label, int i) {
        engine::GameObject* r = UiKit::Node(probs, label);
        engine::ui::SetRect(*r->rectTransform(), {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f},
                            {0.f, -kRowHeight * static_cast<float>(i)}, {0.f, kRowHeight});
        auto* bg = r->AddComponent<engine::ui::Image>();
        bg->color = Color(0.f, 0.f, 0.f, 0.82f);
        bg->raycastTarget = false;
        auto* name = Label(r, "Name", label, 20, {}, {}, engine::ui::TextAnchor::MiddleLeft, Color::White(), true);
        engine::ui::Stretch(*name->rectTransform(), glm::vec4(3.f, 0.f, 0.f, 0.f));
        prop.m_objRoot = r;
        prop.m_txtProp =
            Label(r, "Value", "0.0", 20, {}, {}, engine::ui::TextAnchor::MiddleRight, Color::White(), true);
        engine::ui::Stretch(*prop.m_txtProp->rectTransform(), glm::vec4(0.f, 0.f, 3.f, 0.f));
        // A row stays hidden until Set gets a chance above zero.
        r->SetActive(false);
    };
    row(guide->m_combiKiss, "쪽", 0);
    row(guide->m_combiDouble, "따닥", 1);
    row(guide->m_combiShit, "뻑", 2);
    guide->m_objCombiProp = probs;

    engine::GameObject* warn = UiKit::Node(root, "EnemyShake", {0.f, 0.f}, {44.f, 44.f});
    auto* badge = warn->AddComponent<engine::ui::Image>();
    badge->sprite = UiKit::Badge(44, 0xffe53935);
    badge->raycastTarget = false;
    Label(warn, "Mark", "!", 30, {}, {44.f, 44.f}, engine::ui::TextAnchor::MiddleCenter, Color::White(), true);
    warn->SetActive(false);
    guide->m_objEnemyShake = warn;
    root->SetActive(false);
    // Two switches decide what is seen: the shared flag shows the block, and each chance shows its
    // row. The block is set here directly because its field was filled only after the guide had
    // been added, too late for any earlier notification.
    probs->SetActive(isShowProbability());
    return guide;
}

// ---------------------------------------------------------------- probability button

void UIButtonCombiProp::OnStart() {
    PlayBoard::isAutoPlay().AddObserver(Bind<&UIButtonCombiProp::OnChangedAuto>(this), true);
    UICardGuide::s_bShowProbability.AddObserver(Bind<&UIButtonCombiProp::OnChangedShowCombi>(this), true);
}

// Both observed values live outside this button, so both bindings have to go with it.
void UIButtonCombiProp::OnDestroyed() {
    PlayBoard::isAutoPlay().DelObserver(Bind<&UIButtonCombiProp::OnChangedAuto>(this));
    UICardGuide::s_bShowProbability.DelObserver(Bind<&UIButtonCombiProp::OnChangedShowCombi>(this));
}

// Only flips the flag; the button's own look follows through OnChangedShowCombi, like any other
// observer.
void UIButtonCombiProp::OnClickShowCombi() { UICardGuide::SetShowProbability(!UICardGuide::isShowProbability()); }

void UIButtonCombiProp::OnChangedShowCombi(Tamri::ObBool& flag) {
    Tamri::GameObjectExtensions::SafeSetActive(m_objActive, flag.Value());
}

void UIButtonCombiProp::OnChangedAuto(Tamri::ObEncBool& autoPlay) {
    // Auto play hides the button, but its observers stay until it is destroyed, which is how it
    // can come back when auto play ends.
    gameObject().SetActive(!autoPlay.Value());
    // Runs for both directions of the change, so chances are off when auto play starts and stay
    // off after it ends until the player clicks.
    UICardGuide::SetShowProbability(false);
}

// ---------------------------------------------------------------- card effects

engine::Routine UICardEffect::CoPlayEffect(float duration) {
    // The card can be destroyed during the wait and take this effect with it. The reference is
    // checked before each yield and before the final destroy, and the wait is stepped by hand to
    // make room for that check.
    engine::Ref<engine::GameObject> self(&gameObject());
    for (auto w = Tamri::ManagedCoroutine::CoWaitForSeconds(duration); w.MoveNext();) {
        if (!self) co_return;
        co_yield nullptr;
    }
    if (engine::GameObject* go = self.get()) engine::Destroy(go);
}

// The numbers must match the TYPE enum, since the other PlayEffect overload casts it to int. An
// unknown number gives null, which the extension's PlayEffect accepts.
const UICardEffectManager::Template* UICardEffectManager::GetPrefab(int type) const {
    switch (type) {
    case 0: return &m_prefabLanding;
    case 1: return &m_prefabKiss;
    case 2: return &m_prefabDouble;
    case 3: return &m_prefabShit;
    case 4: return &m_prefabGetSelfShit;
    default: return nullptr;
    }
}

engine::Routine UICardEffectManager::PlayEffect(Card* card, TYPE type, float duration) {
    return PlayEffect(card, static_cast<int>(type), duration);
}

engine::Routine UICardEffectManager::PlayEffect(Card* card, int type, float duration) {
    return UICardEffectExtension::PlayEffect(GetPrefab(type), card, duration);
}

int UICardEffectManager::liveEffects() { return g_liveEffects; }

engine::Routine UICardEffectExtension::PlayEffect(const UICardEffectManager::Template* prefab, Card* card,
                                                  float duration) {
    // Nothing is created for a missing or empty template, a dead card or a duration that isn't
    // positive; the caller gets an empty routine. Writing the test as !(duration > 0) also turns
    // away NaN.
    if (!prefab || !*prefab || !engine::IsAlive(card) || !(duration > 0.f)) return {};
    // The copy appears during this call, before the routine takes a step. The routine is what
    // removes it again, so the caller has to run it to the end.
    UICardEffect* fx = (*prefab)(card->transform());
    if (!fx) return {};
    return fx->CoPlayEffect(duration);
}

namespace {
// Counts the copies alive, so a test can see one made and gone.
class EffectCounter : public engine::Component {
public:
    // Counting in the constructor and destructor covers every way a copy can end, including the
    // card being destroyed under it.
    EffectCounter() { ++g_liveEffects; }
    ~EffectCounter() override { --g_liveEffects; }
};
} // namespace

// Returns a factory that holds its own copies of the text and colour, so it can be stored and
// makes a fresh object at each call. With landing set, the text is not used.
UICardEffectManager::Template UICardEffectManager::MakeStamp(const std::string& text, uint32_t argb, bool landing) {
    return [text, argb, landing](engine::Transform& card) -> UICardEffect* {
        engine::GameObject* root = UiKit::Stretched(&card.gameObject(), "CardEffect");
        // Sits on the effect's own root, so the count drops exactly when that root is destroyed.
        root->AddComponent<EffectCounter>();
        auto* fx = root->AddComponent<UICardEffect>();
        const Color c = Color::Bytes((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, (argb >> 24) & 255);
        if (landing) {
            // A landing is just a softer glow reaching 30 past the card. The other stamps reach 60
            // at a higher alpha and add the word.
            auto* glow = UiKit::Image(root, "Glow", UiKit::Glow(), {}, {}, c.WithAlpha(0.55f));
            engine::ui::Stretch(*glow->rectTransform(), glm::vec4(-30.f));
        } else {
            auto* glow = UiKit::Image(root, "Glow", UiKit::Glow(), {}, {}, c.WithAlpha(0.8f));
            engine::ui::Stretch(*glow->rectTransform(), glm::vec4(-60.f));
            auto* t = UiKit::Label(root, "Text", text, 54, {}, {260.f, 80.f}, engine::ui::TextAnchor::MiddleCenter,
                                   Color::White(), true, 4.f);
            // The word stays white on every stamp, and the outline carries the colour, including
            // the alpha packed into argb.
            t->outlineColor = c;
        }
        return fx;
    };
}

} // namespace Pelmora
