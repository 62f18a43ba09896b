#pragma once
// Three small marks tied to one calculator and one combination each, kept up to date from
// Calculator::onChangedCombiInfos:
//   UIBakMark      shown while the calculator holds the combination (the baks)
//   UICardCounter  a badge at a card's bottom-right corner with the combination's score, or while
//                  it does not score yet its pee total (pee groups) or card count (from 2 cards)
//   UICombiMark    shown while the combination is held, placed at the left of the card that made it
// The bak mark and the combination mark share their showing and hiding (UIHeldCombiMark).
#include <memory>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "framework/CachedMonoBehaviour.h"
#include "game/rules/Calculator.h"
#include "game/rules/Card.h"
#include "game/rules/Combination.h"

namespace Pelmora {

// A mark object shown exactly while the own calculator holds the combination to check.
class UIHeldCombiMark : public engine::Component {
public:
    engine::Ref<Calculator> m_calculator;
    CombinationPtr m_combiToCheck;
    engine::Ref<engine::GameObject> m_objMark;

    void ShowMark(bool bShow);
    void OnChangedCombiInfos(Calculator* calculator, const CombiList* combiInfos, Card* card);

protected:
    // After an event about the own calculator has shown or hidden the mark: the made combination
    // (none while it is not held) and the event's card.
    virtual void OnMarkUpdated(const CombiInfoPtr& info, Card* card);
    void OnStart() override;
    void OnDestroyed() override;
};

class UIBakMark final : public UIHeldCombiMark {};

class UICardCounter : public Tamri::CachedMonoBehaviour {
public:
    engine::Ref<Calculator> m_calculator;
    CombinationPtr m_combiToCheck;
    engine::Ref<engine::ui::Image> m_imgBackground;
    std::shared_ptr<engine::ui::Sprite> m_spriteNoScore;
    std::shared_ptr<engine::ui::Sprite> m_spriteGetScore;
    engine::Ref<engine::ui::Text> m_txtCounter;

    void OnChangedCombiInfos(Calculator* calculator, const CombiList* combiInfos, Card* card);
    // Its own rectangle, with the pivot at the bottom-right corner.
    engine::RectTransform* rectTransform();
    engine::Routine CoSetPosition(CardRef target);

protected:
    void OnStart() override;
    void OnDestroyed() override;

private:
    engine::RectTransform* m_rectTransform = nullptr;
};

class UICombiMark final : public UIHeldCombiMark {
public:
    // The mark's rectangle, with the pivot at the middle of its left edge.
    engine::RectTransform* rectTransform();
    engine::Routine CoSetPosition(CardRef target);

protected:
    // Moves the mark next to the event's card when that card is one of the combination's.
    void OnMarkUpdated(const CombiInfoPtr& info, Card* card) override;

private:
    engine::RectTransform* m_rectTransform = nullptr;
};

} // namespace Pelmora
