#pragma once
// One hwatu card on the table: month, type, pee value, face-up flag, see-through back, the
// September animal's pending type choice and the hint state the hand gives it. Cards turn over,
// move, scale and rotate by small routines of their own and turn a tap into a request of the
// game flow. Identity is number x 100 + type: two cards of one month and type are the same card
// for every lookup.
#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Transform.h"
#include "framework/MonoCoroutine.h"
#include "game/rules/BoardWake.h"
#include "game/rules/Defines.h"
#include "game/rules/GameEvents.h"

namespace Pelmora {

class Card;
class CardGuide;
class CardVisual;
} // namespace Pelmora
namespace engine::ui {
struct Sprite;
} // namespace engine::ui
namespace Pelmora {

using CardRef = engine::Ref<Card>;
using CardList = std::vector<CardRef>;

enum class CardType : int { GWANG = 0, MUNG = 1, DDEE = 2, PEE_A = 3, PEE_B = 4, PEE_DOUBLE = 5 };
enum class CardGuideState : int {
    EMPTY = -1,
    NONE = 0,
    AVAILABLE = 1,
    BOMB = 2,
    SHAKE = 3,
    FIXED_AVAILABLE = 4,
    FIXED = 5
};

// The narrow interface every card-list comparison uses.
class ICard {
public:
    virtual ~ICard() = default;
    virtual int ID() const = 0;
    virtual int number() const = 0;
    virtual CardType type() const = 0;
};

// Makes a card's hint overlay as a child of the card and returns it (the overlay template).
using CardGuideTemplate = std::function<CardGuide*(Card&)>;

class Card : public engine::Component, public ICard {
public:
    using TYPE = CardType;
    using GUIDE_STATE = CardGuideState;
    using SizeType = Defines::Card::Size::TYPE;

    Card() = default;
    Card(int number, TYPE type, int peeScore, std::string face = {});
    ~Card() override;

    // ---- identity ----
    // Final: a card's identity is its number and type in every form, and calls on a card need no
    // dispatch.
    int ID() const final { return m_iNumber * 100 + static_cast<int>(m_eType); }
    int number() const final { return m_iNumber; }
    TYPE type() const final { return m_eType; }
    // The id of the card's face: its identity as dealt. A September animal typed as double pee
    // counts as another card from then on, but shows the same face.
    int faceID() const { return m_iNumber * 100 + static_cast<int>(m_eFaceType); }

    // ---- queries ----
    bool isPee() const { return IsPeeType(m_eType); }
    bool isBonusPee() const { return IsBonusCard(m_iNumber); }
    static bool IsBonusCard(int number) { return number <= 0 || number > 12; }
    static bool IsPeeType(TYPE t) { return t == TYPE::PEE_A || t == TYPE::PEE_B || t == TYPE::PEE_DOUBLE; }
    int peeScore() const { return m_iPeeScore; }
    // The name of the card's face picture; empty when it has none.
    const std::string& sprite() const { return m_szFace; }
    // The face picture itself, from the screens that paint the faces (onPicture); none for a card
    // without a face or before the screens are made.
    std::shared_ptr<engine::ui::Sprite> picture() const {
        return m_szFace.empty() || !onPicture ? nullptr : onPicture(*this);
    }
    static inline std::function<std::shared_ptr<engine::ui::Sprite>(const Card&)> onPicture;
    bool isOpened() const { return m_hand.m_isOpened; }
    void isOpened(bool value);
    engine::RectTransform* rectTransform() const { return m_rectTransform; }
    GUIDE_STATE guideState() const { return m_hand.m_eGuideState; }
    bool isCardGettable() const {
        return m_hand.m_eGuideState == GUIDE_STATE::AVAILABLE || m_hand.m_eGuideState == GUIDE_STATE::BOMB ||
               m_hand.m_eGuideState == GUIDE_STATE::FIXED_AVAILABLE;
    }
    bool isTypeSelecting() const { return m_hand.m_bTypeSelecting; }
    static bool IsTypeSelectable(const ICard* card) {
        return card != nullptr && card->number() == 9 && card->type() == TYPE::MUNG;
    }
    bool isMoving() const { return m_coMove && m_coMove->isRunning(); }
    bool isAnimating() const;
    bool isSeeThrough() const { return m_hand.m_bSeeThrough.value(); }
    CardGuide* guide() const;
    bool hasGuide() const { return static_cast<bool>(m_uiGuide); }
    // Wakes the board's wait for the type choice (isTypeSelecting) when the type is set.
    BoardWake& wakeOnType() { return m_hand.m_wakeType; }

    // ---- state changes ----
    void SeeThrough(bool on);
    bool CheckGroup();
    void SetType(TYPE newType);
    void SetGuideState(GUIDE_STATE state);
    void AddGuide(const CardGuideTemplate& guideTemplate);
    void ShowGuide(bool show);
    void SetEnemyShake(bool shake);
    void SetCombiProp(float kiss, float dbl, float ppeok);
    void UpdateGuideSortOrder();
    void SetClickCallback(const EventOn<Card*>& onClick);
    bool hasClickCallback() const { return !m_hand.m_onClickCard.isEmpty(); }
    void PlayMoveSound();
    // End of the turning animation (called by the animation's end).
    void FinishOpen();

    // ---- movement (seconds of game time) ----
    void MoveFor(engine::Transform* destination, float duration, std::function<void()> onFinished = {});
    void MoveFor(engine::Transform* destination, glm::vec3 offset, float duration,
                 std::function<void()> onFinished = {});
    void ScaleFor(float factor, float duration);
    void ScaleFor(SizeType size, float duration);
    void RotateFor(glm::vec3 euler, float duration);
    void ThrowFor(engine::Transform* destination, glm::vec3 offset, SizeType size, float duration,
                  std::function<void()> onFinished = {});
    // The throw (a move and a scale) begins inside the call; the routine waits until the move has
    // ended and is empty when it ended at once.
    engine::Routine CoThrowFor(engine::Transform* destination, SizeType size, float duration,
                               std::function<void()> onFinished = {});
    engine::Routine CoThrowFor(engine::Transform* destination, glm::vec3 offset, SizeType size, float duration,
                               std::function<void()> onFinished = {});

    // The on-screen tap.
    virtual void OnClickCard();

    // Speed factor of the turning animation.
    static inline float openSpeed = 1.f;
    // Headless runs and tests: every move, scale and rotation ends at once (its callback runs
    // inside the call that starts it).
    static inline bool instantMotion = false;
    // Whether a card handed to a new parent keeps its place on screen. Under instant motion
    // nothing shows the way a card goes and every move sets its end place itself, so the card
    // takes its local values along and the world-matrix work is saved.
    static bool KeepsWorldWhenMoved() noexcept { return !instantMotion; }

    // ---- making cards ----
    // The editor data of a template: copied by Instantiate.
    void SetData(int number, TYPE type, int peeScore, std::string face = {});
    // A new card copied from the template (a CardBomb for a bomb template) on a new object under
    // `parent`; none for no template.
    static Card* Instantiate(const Card* prefab, engine::Transform* parent);
    // Called for every new card before its creation step (the art layer adds its visuals here).
    static inline std::function<void(engine::GameObject&)> onDecorate;
    virtual bool isBombCard() const { return false; }

    // ---- kept between hands ----
    // The see-through flag: an observable value whose updater is the card's own repaint of its
    // back, set (and run at once) when the card first runs and removed when it is destroyed. A
    // hand's reset (`= {}`) writes only the value, so the updater stays and repaints a back that
    // was see-through; two flags are equal by their values. Never copied: no one but its card
    // holds the updater.
    class SeeThroughFlag : public EventValue<bool> {
    public:
        SeeThroughFlag() = default;
        SeeThroughFlag(const SeeThroughFlag&) = delete;
        SeeThroughFlag& operator=(const SeeThroughFlag& fresh) {
            value(fresh.value());
            return *this;
        }
        bool operator==(const SeeThroughFlag& o) const { return value() == o.value(); }
    };
    // What a card holds for one hand: a new copy of its template starts with these values, and
    // Renew sets them all at once (`= {}`), so a field added here is reset with the others.
    struct HandState {
        bool m_isOpened = false;
        SeeThroughFlag m_bSeeThrough;
        bool m_bTypeSelecting = false;
        GUIDE_STATE m_eGuideState = GUIDE_STATE::NONE;
        EventType<Card*> m_onClickCard;
        BoardWake m_wakeMove, m_wakeType;
        bool operator==(const HandState&) const = default;
    };
    const HandState& handState() const { return m_hand; }
    // The template Instantiate copied the card from; none for a template or a card made otherwise.
    const Card* prefab() const { return m_prefab.get(); }
    // Whether Renew can make the card over as a new copy of its template: it carries nothing but
    // its card component (no pictures, hint, effect or other part, as headless cards are), it is
    // active, created and still, and a new copy would get nothing more (no decorator is set).
    bool isRenewable() const;
    // Makes the card over, in place of destroying it and copying its template again, as the copy
    // Instantiate would make: the template's data, a new HandState (face down, no hint, no tap,
    // no wait), no rotation and scale one (a rectangle gets the template's size); the caller
    // gives it its parent and place, as Instantiate's caller does. It takes a new identity first, so
    // every reference taken before (Refs, listener tokens) reads none from then on, as after a
    // Destroy: a holder of the old hand never reaches the card of the next one. Code that keeps a
    // card past the current call keeps a CardRef, never a raw pointer. False, with nothing
    // changed, when the card is not renewable.
    bool Renew();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    // Whether a motion started now ends inside the call (instant motion, or a card that runs no
    // frames): its end state is set and its callback runs at once, without a routine.
    bool EndsMotionAtOnce() const;
    // Runs the tween under the runner (whose last motion has ended) with the finish callback.
    void StartMotion(std::optional<Tamri::ManagedCoroutine>& runner, engine::Routine tween,
                     std::function<void()> onFinished);
    // Stops the runner's motion (with its callback); a runner never started has none.
    void StopMotion(std::optional<Tamri::ManagedCoroutine>& runner);
    engine::Routine CoSortOrder();
    static engine::Routine CoWaitMove(CardRef self);
    void ApplyOpen();
    void ApplySeeThrough();

    int m_iNumber = 0;
    TYPE m_eType = TYPE::PEE_A;
    TYPE m_eFaceType = TYPE::PEE_A; // the type the card was dealt with (SetType leaves it)
    int m_iPeeScore = 0;
    std::string m_szFace;
    HandState m_hand; // what a hand changes belongs here, so that Renew resets it
    engine::Ref<CardGuide> m_uiGuide;
    engine::RectTransform* m_rectTransform = nullptr;
    // The move, the scale and the turn each run under their own runner, made on the first motion
    // that runs over frames (cards whose motions all end at once never need one).
    std::optional<Tamri::ManagedCoroutine> m_coMove, m_coScale, m_coRotate;
    engine::Ref<CardVisual> m_animator;
    CardRef m_prefab;
};

// The placeholder a bomb leaves in the hand; a tap on it always asks to throw it.
class CardBomb : public Card {
public:
    CardBomb() : Card(Defines::Card::Number::BOMB, TYPE::GWANG, 0) {}
    void OnClickCard() override;
    bool isBombCard() const override { return true; }
};

// What the screen layer shows of a card: its back image and the turning animation. The art
// layer adds one to each card object (Card::onDecorate); headless cards have none.
class CardVisual : public engine::Component {
public:
    // The back image exists.
    virtual bool hasBack() const { return false; }
    virtual void SetBackColor(float r, float g, float b, float a) {
        (void)r;
        (void)g;
        (void)b;
        (void)a;
    }
    virtual void SetBackShown(bool shown) { (void)shown; }
    // The turning animation controller: enabled flag, speed and its bool parameters. Its end
    // calls Card::FinishOpen.
    virtual void SetAnimatorEnabled(bool on) { m_animatorEnabled = on; }
    virtual bool animatorEnabled() const { return m_animatorEnabled; }
    virtual void SetAnimatorSpeed(float speed) { (void)speed; }
    virtual void SetAnimatorBool(int id, bool value) {
        (void)id;
        (void)value;
    }

private:
    bool m_animatorEnabled = false;
};

// The hint overlay of a hand card. The screens derive their overlay from it.
class CardGuide : public engine::Component {
public:
    virtual void ShowGuide(bool show) { (void)show; }
    virtual void SetState(CardGuideState state) { (void)state; }
    virtual void SetEnemyShake(bool shake) { (void)shake; }
    virtual void SetCombiProp(float kiss, float dbl, float ppeok) {
        (void)kiss;
        (void)dbl;
        (void)ppeok;
    }
    virtual void SetSortOrder(int order) { (void)order; }
};

} // namespace Pelmora
