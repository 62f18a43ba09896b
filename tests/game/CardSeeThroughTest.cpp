// A card's see-through flag: its updater is the card's own repaint of its back, set and run at
// once when the card first runs, kept through a hand's reset and removed when the card goes.
#include "GameFixture.h"

namespace gametest {
namespace {

// A back that logs every alpha it is painted with; the log outlives the card.
class LoggedBack : public CardVisual {
public:
    std::vector<float>* alphas = nullptr;
    bool hasBack() const override { return true; }
    void SetBackColor(float, float, float, float a) override {
        if (alphas) alphas->push_back(a);
    }
};

// Turns its card's flag over in its own destroy step, which comes after the card's.
class LateWriter : public engine::Component {
public:
    Card* card = nullptr;
    bool* wrote = nullptr;

protected:
    void OnDestroyed() override {
        card->SeeThrough(!card->isSeeThrough());
        *wrote = true;
    }
};

using CardSeeThroughTest = GameTest;

Card* CardWithLoggedBack(int id, std::vector<float>& alphas) {
    Card::onDecorate = [&alphas](engine::GameObject& go) { go.AddComponent<LoggedBack>()->alphas = &alphas; };
    Card* card = Card::Instantiate(RulesData::GetPrefab(id), nullptr);
    Card::onDecorate = nullptr;
    return card;
}

TEST_F(CardSeeThroughTest, TheFirstRunPaintsTheFlagAndEachChangeRepaintsIt) {
    std::vector<float> alphas;
    Card* card = CardWithLoggedBack(1100, alphas);
    ASSERT_NE(card, nullptr);
    card->SeeThrough(true);
    EXPECT_TRUE(alphas.empty()) << "before its first run the card only keeps the flag";
    Frame();
    EXPECT_EQ(alphas, std::vector<float>{0.5f}) << "the first run paints the flag as it stands";
    card->SeeThrough(true);
    card->SeeThrough(false);
    card->SeeThrough(false);
    card->SeeThrough(true);
    EXPECT_EQ(alphas, (std::vector<float>{0.5f, 1.f, 0.5f})) << "each change once, an equal value never";
    EXPECT_TRUE(card->isSeeThrough());
}

TEST_F(CardSeeThroughTest, NothingIsPaintedAfterTheCardsDestroyStep) {
    std::vector<float> alphas;
    Card* card = CardWithLoggedBack(1100, alphas);
    ASSERT_NE(card, nullptr);
    bool wrote = false;
    auto* late = card->gameObject().AddComponent<LateWriter>();
    late->card = card;
    late->wrote = &wrote;
    Frame();
    alphas.clear();
    engine::Destroy(&card->gameObject());
    Frame();
    ASSERT_TRUE(wrote);
    EXPECT_TRUE(alphas.empty()) << "the destroyed card's updater was removed";
}

// A hand's reset (`= {}`) is one write of the flag: the updater repaints the change and stays.
TEST_F(CardSeeThroughTest, AHandsResetKeepsTheUpdater) {
    Card::HandState hand;
    int repaints = 0;
    hand.m_bSeeThrough.SetUpdater(EventOn<>([&] { ++repaints; }), false);
    hand.m_bSeeThrough.value(true);
    hand = {};
    EXPECT_FALSE(hand.m_bSeeThrough.value());
    EXPECT_EQ(repaints, 2);
    EXPECT_TRUE(hand == Card::HandState{});
    hand.m_bSeeThrough.value(true);
    EXPECT_EQ(repaints, 3);
}

} // namespace
} // namespace gametest
