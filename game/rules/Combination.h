#pragma once
// The scoring rules as data: combination definitions of seven kinds (counted, bright sets,
// card sets, ordered alternatives, penalties, round combinations and warnings) and CombiInfo,
// the made combination they answer with. A definition's name is at once its identity, its
// displayed text and its lookup key.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/rules/Card.h"
#include "game/rules/IPlayBoard.h"

namespace Pelmora {

class UserDeck;
class UserHand;
class IPlayBoard;
class CombiInfo;
class CombiCountInfo;
class CombiBakInfo;
class Combination;

using CombiInfoPtr = std::shared_ptr<CombiInfo>;
using CombiList = std::vector<CombiInfoPtr>;
using CombinationPtr = std::shared_ptr<Combination>;
using CombinationList = std::vector<CombinationPtr>;

class ICombination {
public:
    virtual ~ICombination() = default;
    virtual const std::string& name() const = 0;
    virtual int score() const = 0;
};

// ---------------------------------------------------------------- made combinations

class CombiInfo : public ICombination {
public:
    using SharedCards = std::shared_ptr<const CardList>;

    CombiInfo(std::string name, int score, std::optional<CardList> cards = std::nullopt)
        : m_szName(std::move(name)), m_iScore(score), m_lstCards(Share(std::move(cards))) {}
    // The cards shared with whoever made them (a list that is never changed afterwards).
    CombiInfo(std::string name, int score, SharedCards cards)
        : m_szName(std::move(name)), m_iScore(score), m_lstCards(std::move(cards)) {}

    const std::string& name() const override { return m_szName; }
    int score() const override { return m_iScore; }
    // The cards of the combination; none when it carries none.
    const CardList* cards() const { return m_lstCards.get(); }

    static SharedCards Share(std::optional<CardList> cards) {
        return cards ? std::make_shared<const CardList>(std::move(*cards)) : nullptr;
    }

    // Both exist with the same name and score (the derived forms compare more, see there).
    virtual bool Equals(const CombiInfo* other) const {
        return other != nullptr && m_szName == other->m_szName && m_iScore == other->m_iScore;
    }
    size_t GetHashCode() const { return std::hash<std::string>()(m_szName); }

    // This as the counted or the penalty form; none when it is another form.
    const CombiCountInfo* AsCount() const;
    const CombiBakInfo* AsBak() const;

protected:
    // Which of the made forms this is, so the forms compare without a cast through the hierarchy.
    enum class Form : uint8_t { PLAIN, COUNT, BAK };
    static Form FormOf(const CombiInfo& info) { return info.m_eForm; }

    std::string m_szName;
    int m_iScore;
    SharedCards m_lstCards;
    Form m_eForm = Form::PLAIN;
};

// A counted combination with its card count and the count still missing to score.
class CombiCountInfo final : public CombiInfo {
public:
    CombiCountInfo(std::string name, int score, std::optional<CardList> cards, int remainCount)
        : CombiCountInfo(std::move(name), score, Share(std::move(cards)), remainCount) {}
    CombiCountInfo(std::string name, int score, SharedCards cards, int remainCount)
        : CombiInfo(std::move(name), score, std::move(cards)), m_iRemainCount(remainCount) {
        m_iCardCount = m_lstCards ? static_cast<int>(m_lstCards->size()) : 0;
        m_eForm = Form::COUNT;
    }
    int cardCount() const { return m_iCardCount; }
    int remainCount() const { return m_iRemainCount; }
    bool Equals(const CombiInfo* other) const override;

private:
    int m_iCardCount = 0;
    int m_iRemainCount = 0;
};

// A penalty (bak): no points of its own; its multiplier multiplies the winner's settlement.
class CombiBakInfo final : public CombiInfo {
public:
    CombiBakInfo(std::string name, int bakMultiplier = 2, std::optional<CardList> cards = std::nullopt,
                 int remainCount = 0)
        : CombiInfo(std::move(name), 0, std::move(cards)),
          m_iBakMultiplier(bakMultiplier),
          m_iRemainCount(remainCount) {
        m_eForm = Form::BAK;
    }
    int bakMultiplier() const { return m_iBakMultiplier; }
    int remainCount() const { return m_iRemainCount; }
    bool Equals(const CombiInfo* other) const override;

private:
    int m_iBakMultiplier;
    int m_iRemainCount;
};

inline const CombiCountInfo* CombiInfo::AsCount() const {
    return m_eForm == Form::COUNT ? static_cast<const CombiCountInfo*>(this) : nullptr;
}
inline const CombiBakInfo* CombiInfo::AsBak() const {
    return m_eForm == Form::BAK ? static_cast<const CombiBakInfo*>(this) : nullptr;
}

struct CombiInfoExtension {
    CombiInfoExtension() = delete;
    // True when the combination equals (by its own Equals) some entry.
    static bool IsContainEqualInfo(const CombiList* infos, const CombiInfo* combination);
    // The first entry with the combination's name.
    static CombiInfoPtr GetInfo(const CombiList* infos, const ICombination* combination);
    // The first entry of that name, as it stands in the list; none for none.
    static const CombiInfoPtr* FindNamed(const CombiList* infos, const std::string& name);
    // The product of the penalties' (CombiBakInfo) multipliers among the entries; 1 without any.
    static int64_t GetBakMultiplier(const CombiList* infos);
    // "{name}({multiplier}배)"; empty for none.
    static std::string GetDescription(const CombiBakInfo* info);
};

// ---------------------------------------------------------------- definitions

using EventCardList = std::function<void(const CardList*)>;
using EventCardListEnemyDeck = std::function<void(const CardList*, UserDeck*)>;
using EventBoard = std::function<void(IPlayBoard*)>;
using EventDeck = std::function<void(UserDeck*)>;

class Combination : public ICombination {
public:
    explicit Combination(std::string name) : m_szName(std::move(name)) {}
    const std::string& name() const override { return m_szName; }
    int score() const override = 0;
    virtual CombiInfoPtr Info() = 0;
    // Runs the bound test on the cards (and the opposing deck), then answers Info.
    virtual CombiInfoPtr GetCombiInfo(const CardList* cards, UserDeck* enemyDeck) = 0;
    virtual bool isBak() const { return false; }
    // Binds the test of that name (the editor's binding); false for a name the kind lacks.
    virtual bool BindTest(const std::string& testName) = 0;

private:
    std::string m_szName;
};

// So many cards, or so much pee value, from a threshold on: 1 point at the threshold and one
// more per card (or pee value) above it. Always answers, with 0 points below the threshold.
class CombiCount : public Combination {
public:
    CombiCount(std::string name, int cardCount) : Combination(std::move(name)), m_iCardCount(cardCount) {}
    int score() const override { return m_iScore; }
    CombiInfoPtr Info() override;
    CombiInfoPtr GetCombiInfo(const CardList* cards, UserDeck* enemyDeck) override;
    bool BindTest(const std::string& testName) override;

    void CheckScore(const CardList* cards);
    void CheckPeeScore(const CardList* cards);
    static int GetPeeScore(const CardList* cards);

    int m_iCardCount;
    EventCardList m_onCardList;
    int m_iScore = 0;
    // The cards of the last check (none for a missing list), shared with the answers made of it.
    CombiInfo::SharedCards m_lstCards;
    int m_iRemainCount = 0;

private:
    // Keeps the checked cards and makes the answer for them in one go.
    void Answer(const CardList* cards);
    CombiInfoPtr m_lastInfo; // the last answer, given again while it still matches
};

// A bright set: 5, 4, 3 with the December bright, or 3.
class CombiGwang : public Combination {
public:
    CombiGwang(std::string name, int score) : Combination(std::move(name)), m_iScore(score) {}
    int score() const override { return m_iScore; }
    CombiInfoPtr Info() override;
    CombiInfoPtr GetCombiInfo(const CardList* cards, UserDeck* enemyDeck) override;
    bool BindTest(const std::string& testName) override;

    void Check5Gwang(const CardList* cards);
    void Check4Gwang(const CardList* cards);
    void CheckB3Gwang(const CardList* cards);
    void Check3Gwang(const CardList* cards);

    int m_iScore;
    EventCardList m_onCardList;
    bool m_bMade = false;
};

class CombiWarning;

// A fixed set of cards (by ID); one card short while the opponent does not hold it, the set
// answers with its warning.
class CombiCards : public Combination {
public:
    CombiCards(std::string name, int score) : Combination(std::move(name)), m_iScore(score) {}
    int score() const override { return m_iScore; }
    CombiInfoPtr Info() override;
    CombiInfoPtr GetCombiInfo(const CardList* cards, UserDeck* enemyDeck) override;
    bool BindTest(const std::string& testName) override;

    void CheckCards(const CardList* cards, UserDeck* enemyDeck);

    int m_iScore;
    CardList m_lstCheckIDs; // the set's card templates
    EventCardListEnemyDeck m_onCardListEnemy;
    std::shared_ptr<CombiWarning> m_combiWarning;
    bool m_bMade = false;
    bool m_bWarning = false;
};

// Ordered alternatives: the first checker that answers counts.
class CombiGroup : public Combination {
public:
    explicit CombiGroup(std::string name) : Combination(std::move(name)) {}
    int score() const override { return m_combiMaden ? m_combiMaden->score() : 0; }
    CombiInfoPtr Info() override { return m_combiMaden; }
    CombiInfoPtr GetCombiInfo(const CardList* cards, UserDeck* enemyDeck) override;
    bool BindTest(const std::string&) override { return true; }

    CombinationList m_lstCheckers;
    CombiInfoPtr m_combiMaden;
};

// A penalty against the group's owner while the opponent holds one of the listed combinations
// with points: an empty group (CheckBak) or a pee value from 1 to 7 (CheckPeeBak).
class CombiBak : public Combination {
public:
    static constexpr int PEE_BAK_MIN_SCORE = 8;

    explicit CombiBak(std::string name, int bakMultiplier = 2)
        : Combination(std::move(name)), m_iBakMultiplier(bakMultiplier) {}
    int score() const override { return 0; }
    CombiInfoPtr Info() override;
    CombiInfoPtr GetCombiInfo(const CardList* cards, UserDeck* enemyDeck) override;
    bool BindTest(const std::string& testName) override;

    void CheckBak(const CardList* cards, UserDeck* enemyDeck);
    void CheckPeeBak(const CardList* cards, UserDeck* enemyDeck);
    static bool CheckCombination(const CombinationList* combinations, const UserDeck* deck);

    CombinationList m_lstEnemyCombination;
    EventCardListEnemyDeck m_onCardListEnemy;
    int m_iBakMultiplier;
    bool m_bMade = false;
    int m_iRemainCount = 0;

private:
    CombiInfoPtr m_lastInfo; // the last answer, given again while it still matches
};

// A combination of the round start (chongtong: four of a month in a hand or on one pile).
class CombiRound : public Combination {
public:
    CombiRound(std::string name, int score) : Combination(std::move(name)), m_iScore(score) {}
    int score() const override { return m_iScore; }
    CombiInfoPtr Info() override;
    CombiInfoPtr GetCombiInfo(const CardList*, UserDeck*) override { return Info(); }
    bool BindTest(const std::string& testName) override;

    CombiInfoPtr OnStartRound(IPlayBoard* board);
    void CheckChongtong(IPlayBoard* board);
    void CheckChongtongEnemy(IPlayBoard* board);
    static std::optional<CardList> GetChongtong(const UserHand* hand);
    static std::optional<CardList> GetChongtong(const CardSpaceList* spaces);

    int m_iScore;
    EventBoard m_onStartRound;
    std::optional<CardList> m_lstCards;
};

// The answer of a card set one card short: 0 points, the set's cards.
class CombiWarning : public Combination {
public:
    explicit CombiWarning(std::string name) : Combination(std::move(name)) {}
    int score() const override { return 0; }
    CombiInfoPtr Info() override;
    CombiInfoPtr GetCombiInfo(const CardList* cards, UserDeck* enemyDeck) override;
    bool BindTest(const std::string&) override { return true; }

private:
    // The cards of the last answer and the answer itself, given again for the same cards.
    CombiInfo::SharedCards m_lstCards;
    CombiInfoPtr m_lastInfo;
};

} // namespace Pelmora
