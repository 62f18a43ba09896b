#pragma once
// The hint overlay of each hand card (what a throw of the card would do, the chances of a kiss,
// a double and a ppeok, and the warning on a month the opponent has shaken), the button that
// shows or hides the chances on every card, and the short effects the board plays on a card.
#include <array>
#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "framework/CachedMonoBehaviour.h"
#include "framework/ObservableTypes.h"
#include "game/rules/Card.h"

namespace Pelmora {

class UICardGuide : public CardGuide {
public:
    struct CombiProp {
        engine::Ref<engine::GameObject> m_objRoot;
        engine::Ref<engine::ui::Text> m_txtProp;
        // Shows the row for a chance above 0, as "0.0" of the percentage, white to green.
        void Set(float p) const;
    };

    engine::Ref<engine::GameObject> m_objGuideRoot;
    std::vector<engine::Ref<engine::GameObject>> m_objStates; // NONE .. FIXED
    engine::Ref<engine::GameObject> m_objCombiProp;
    CombiProp m_combiKiss, m_combiDouble, m_combiShit;
    engine::Ref<engine::ui::Canvas> m_canvas;
    int m_iBaseSortOrder = 0;
    engine::Ref<engine::GameObject> m_objEnemyShake;
    bool m_bEnemyShake = false;

    static inline Tamri::ObBool s_bShowProbability{false};
    static bool isShowProbability() { return s_bShowProbability.Value(); }
    static void SetShowProbability(bool show);

    void ShowGuide(bool show) override;
    void SetState(CardGuideState state) override;
    void SetEnemyShake(bool shake) override;
    void SetCombiProp(float kiss, float dbl, float ppeok) override;
    void SetSortOrder(int order) override;

    // The overlay template the draw pile gives each card: builds the overlay under the card.
    static CardGuide* MakeFor(Card& card);

protected:
    void OnCreate() override;
    void OnDestroyed() override;

private:
    void OnShowProbability(Tamri::ObBool& flag);
};

class UIButtonCombiProp : public Tamri::CachedMonoBehaviour {
public:
    engine::Ref<engine::GameObject> m_objActive;
    void OnClickShowCombi();
    void OnChangedShowCombi(Tamri::ObBool& flag);
    void OnChangedAuto(Tamri::ObEncBool& autoPlay);

protected:
    void OnStart() override;
    void OnDestroyed() override;
};

// The component at the root of an effect copy; the copy waits its duration and goes.
class UICardEffect : public engine::Component {
public:
    engine::Routine CoPlayEffect(float duration);
};

class UICardEffectManager : public engine::Component {
public:
    enum class TYPE : int { LANDING = 0, KISS = 1, DOUBLE = 2, SHIT = 3, GET_SELF_SHIT = 4 };
    // An effect template: makes the effect's objects under the card and gives its root component.
    using Template = std::function<UICardEffect*(engine::Transform& card)>;

    Template m_prefabLanding, m_prefabKiss, m_prefabDouble, m_prefabShit, m_prefabGetSelfShit;

    const Template* GetPrefab(int type) const;
    // The effect's routine (the caller runs it), or an empty routine when nothing plays.
    engine::Routine PlayEffect(Card* card, TYPE type, float duration);
    engine::Routine PlayEffect(Card* card, int type, float duration);
    // Effect copies made so far and still alive (tests).
    static int liveEffects();

    // The templates of this build: a short text stamp over the card.
    static Template MakeStamp(const std::string& text, uint32_t argb, bool landing = false);
};

struct UICardEffectExtension {
    static engine::Routine PlayEffect(const UICardEffectManager::Template* prefab, Card* card, float duration);
};

} // namespace Pelmora
