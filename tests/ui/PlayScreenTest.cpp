// A hand played on the screens: the play button, taps on hand cards, the go/stop popup answering
// the board, whole hands through the popups, and a drawn frame of the table.
#include "tests/ui/ScreenFixture.h"

#include <optional>
#include <set>

#include "game/rules/CardGroup.h"
#include "game/rules/Defines.h"
#include "game/rules/RecordSave.h"
#include "game/rules/RulesData.h"
#include "game/rules/UserDeck.h"
#include "game/rules/UserHand.h"
#include "ui/game/UICardView.h"
#include "ui/game/UIGamePopups.h"
#include "ui/game/UiKit.h"

namespace screentest {
namespace {

bool HumanMayThrow(PlayBoard* b) {
    return b && PlayBoard::currentStatus.value() == PlayBoard::STATUS::PLAYER_TURN && b->isWaitingTurn() &&
           b->playerHand() && b->playerHand()->cardCount() > 0 && !b->playerHand()->cards().front()->isMoving();
}

// A card of the hand whose tap is a plain throw (no shake question).
Card* PlainCard(UserHand* hand) {
    for (const auto& c : hand->cards())
        if (Card* x = c.get(); x && x->guideState() != Card::GUIDE_STATE::SHAKE) return x;
    return nullptr;
}

TEST_F(ScreenTest, PlayButtonStartsAHandAndATapThrowsTheCard) {
    Start();
    ASSERT_TRUE(Shown("GameCanvas/PlayMenu"));
    ASSERT_TRUE(Tap(Find("GameCanvas/PlayMenu/Play")));
    ASSERT_TRUE(RunUntil([&] { return PlayBoard::currentStatus.value() != PlayBoard::STATUS::NONE; }, 10));
    EXPECT_FALSE(Shown("GameCanvas/PlayMenu"));

    ASSERT_TRUE(RunUntil([&] { return HumanMayThrow(board); }));
    UserHand* hand = board->playerHand();
    const int before = hand->cardCount();
    Card* card = PlainCard(hand);
    ASSERT_NE(card, nullptr);
    // Every card of the human's hand is drawn face up.
    for (const auto& c : hand->cards()) {
        if (auto* v = c->gameObject().GetComponent<UICardVisual>()) {
            EXPECT_TRUE(v->isFaceShown());
        }
    }

    CardRef thrown(card);
    ASSERT_TRUE(Tap(&card->gameObject()));
    Frame(2);
    ASSERT_TRUE(thrown);
    EXPECT_FALSE(hand->IsInHand(thrown.get()));
    EXPECT_EQ(hand->cardCount(), before - 1);

    // A tap on a card of the computer's hand does nothing.
    ASSERT_TRUE(RunUntil([&] { return HumanMayThrow(board); }));
    UserHand* enemy = board->enemyHand();
    ASSERT_GT(enemy->cardCount(), 0);
    Card* back = enemy->cards().front().get();
    const int enemyBefore = enemy->cardCount();
    const int humanBefore = hand->cardCount();
    ASSERT_TRUE(Tap(&back->gameObject()));
    Frame(2);
    EXPECT_EQ(enemy->cardCount(), enemyBefore);
    EXPECT_EQ(hand->cardCount(), humanBefore);
    if (auto* v = back->gameObject().GetComponent<UICardVisual>()) {
        EXPECT_FALSE(v->isFaceShown());
    }
}

TEST_F(ScreenTest, GoStopPopupAnswersTheBoard) {
    Start();
    auto* popup = engine::SceneManager::FindObjectOfType<UIPopupGoStop>();
    ASSERT_NE(popup, nullptr);
    int go = 0, stop = 0;
    PlayBoard::onChoiceGoStop.Call(board->playerDeck(), board->enemyDeck(), Tamri::EventEx::On<>([&] { ++go; }),
                                   Tamri::EventEx::On<>([&] { ++stop; }));
    Frame();
    ASSERT_TRUE(popup->isOpend());
    EXPECT_EQ(popup->m_txtGoCount->text, "1고");
    const int goCalls = PlayManager::playRecord().totalGoCount();
    ASSERT_TRUE(Tap(Find("PopupCanvas/PopupGoStop/Root/InfoFrame/Go")));
    EXPECT_EQ(go, 1);
    EXPECT_EQ(stop, 0);
    EXPECT_FALSE(popup->isOpend());
    EXPECT_EQ(PlayManager::playRecord().totalGoCount(), goCalls + 1);

    // Missing decks close the popup and answer nothing.
    PlayBoard::onChoiceGoStop.Call(board->playerDeck(), board->enemyDeck(), Tamri::EventEx::On<>([&] { ++go; }),
                                   Tamri::EventEx::On<>([&] { ++stop; }));
    ASSERT_TRUE(popup->isOpend());
    PlayBoard::onChoiceGoStop.Call(nullptr, board->enemyDeck(), Tamri::EventEx::On<>([&] { ++go; }),
                                   Tamri::EventEx::On<>([&] { ++stop; }));
    EXPECT_FALSE(popup->isOpend());
    EXPECT_EQ(go + stop, 1);
}

// The money a stop would claim, from cards really captured: three brights (3 points) and two
// go calls make 5, the super bet doubles the hand, and an opponent without a bright doubles it
// again (the bright bak) until it captures one.
TEST_F(ScreenTest, GoStopMoneyTextCountsTheCapturedCards) {
    Start();
    UserDeck* own = board->playerDeck();
    UserDeck* other = board->enemyDeck();
    auto give = [](UserDeck* deck, int id) {
        Card* c = Card::Instantiate(RulesData::GetPrefab(id), &deck->transform());
        ASSERT_NE(c, nullptr) << id;
        CardGroup* g = deck->GetGroup(c->type());
        ASSERT_NE(g, nullptr) << id;
        g->SetCard(c);
    };
    for (int id : {100, 300, 800}) give(own, id);
    Frame();
    ASSERT_EQ(own->totalScore(), 3);
    own->goCount().Value(2);
    PlayBoard::superBetMultiplier().Value(2);
    ASSERT_EQ(PlayBoard::totalBetMultiplier(), 2);
    auto* popup = engine::SceneManager::FindObjectOfType<UIPopupGoStop>();
    ASSERT_NE(popup, nullptr);
    const int64_t bet = PlayManager::currentBet();
    PlayBoard::onChoiceGoStop.Call(own, other, {}, {});
    Frame();
    ASSERT_TRUE(popup->isOpend());
    EXPECT_EQ(popup->m_txtGoCount->text, "3고");
    EXPECT_EQ(popup->m_txtMoney->text, Defines::Text::GetEarnMoney(bet * 5 * 2 * 2));

    give(other, 1100);
    Frame();
    PlayBoard::onChoiceGoStop.Call(own, other, {}, {});
    Frame();
    EXPECT_EQ(popup->m_txtMoney->text, Defines::Text::GetEarnMoney(bet * 5 * 2));
}

// The shake alert shows the hand's cards of the month for a second of game time and only then
// throws the card; a pause of the game holds the throw back.
TEST_F(ScreenTest, ShakeAlertThrowsTheCardAfterASecondOfGameTime) {
    Start();
    ASSERT_TRUE(Tap(Find("GameCanvas/PlayMenu/Play")));
    ASSERT_TRUE(RunUntil([&] { return HumanMayThrow(board); }));
    auto* alert = engine::SceneManager::FindObjectOfType<UIPopupShakeAlert>();
    ASSERT_NE(alert, nullptr);
    UserHand* hand = board->playerHand();
    Card* card = PlainCard(hand);
    ASSERT_NE(card, nullptr);
    CardRef shaken(card);
    PlayBoard::onAlertShake.Call(hand, card);
    ASSERT_TRUE(alert->isOpend());
    Frame(30);
    engine::Time::SetTimeScale(0.f);
    Frame(120); // two seconds of real time, none of game time
    EXPECT_TRUE(alert->isOpend());
    EXPECT_TRUE(hand->IsInHand(shaken.get())) << "not thrown while the game is paused";
    engine::Time::SetTimeScale(1.f);
    Frame(20);
    EXPECT_TRUE(hand->IsInHand(shaken.get())) << "50 of the 60 frames of game time";
    ASSERT_TRUE(RunUntil([&] { return !hand->IsInHand(shaken.get()); }, 15));
    EXPECT_FALSE(alert->isOpend());
}

// The card choice's slots show the asked cards' pictures, and a tap on a slot chooses its card.
TEST_F(ScreenTest, CardChoiceSlotsShowTheCardsAndATapChoosesOne) {
    Start();
    ASSERT_TRUE(Tap(Find("GameCanvas/PlayMenu/Play")));
    ASSERT_TRUE(RunUntil([&] { return HumanMayThrow(board); }));
    auto* choice = engine::SceneManager::FindObjectOfType<UIPopupCardChoice>();
    ASSERT_NE(choice, nullptr);
    ASSERT_GE(choice->m_cards.size(), 2u);
    const CardList& hand = board->playerHand()->cards();
    const CardList asked = {hand[0], hand[1]};
    Card* chosen = nullptr;
    choice->Initialize(asked, [&](Card* c) { chosen = c; });
    ASSERT_TRUE(choice->isOpend());
    for (size_t i = 0; i < asked.size(); ++i) {
        const CardSelection& slot = choice->m_cards[i];
        EXPECT_EQ(slot.card(), asked[i].get());
        ASSERT_TRUE(slot.m_imgCard);
        EXPECT_EQ(slot.m_imgCard->sprite, UiKit::CardFace(asked[i]->ID(), asked[i]->peeScore())) << i;
    }
    Frame();
    ASSERT_TRUE(Tap(&choice->m_cards[1].m_imgCard->gameObject()));
    EXPECT_EQ(chosen, asked[1].get()) << "exactly the tapped slot's card";
    EXPECT_FALSE(choice->isOpend());
}

// Auto play on the screens: each question is answered by pressing the popup's buttons, and the
// hands end and start again through the result screens.
TEST_F(ScreenTest, WholeHandsPlayThroughThePopups) {
    Start();
    ASSERT_TRUE(PlayManager::ReqReadyGame());
    int results = 0, goStops = 0;
    auto press = [](const std::string& path) {
        engine::GameObject* go = Find(path);
        if (!go || !go->activeInHierarchy()) return false;
        go->GetComponent<engine::ui::Button>()->Press();
        return true;
    };
    const bool done = RunUntil(
        [&] {
        if (PlayBoard::currentStatus.value() != PlayBoard::STATUS::NONE && !PlayBoard::isAutoPlay().Value())
            PlayBoard::SetAutoPlay(true);
        if (press("PopupCanvas/PopupGoStop/Root/InfoFrame/Stop")) ++goStops;
        if (press("PopupCanvas/ResultWin/Root/Ok") || press("PopupCanvas/ResultLose/Root/Ok")) ++results;
        for (const char* p :
             {"PopupCanvas/PopupOk/Root/Ok", "PopupCanvas/PopupOkMoney/Root/Ok", "PopupCanvas/PopupLevelUp/Root/Ok",
              "PopupCanvas/PopupChongtong/Root/Stop", "PopupCanvas/PopupSuperBet/Root/Pass",
              "PopupCanvas/PopupBankruptcy/Root/No", "PopupCanvas/PopupCardType/Root/Pee"})
            press(p);
        if (Shown("PopupCanvas/PopupCardChoice/Root")) press("PopupCanvas/PopupCardChoice/Root/Slot0");
        if (Shown("PopupCanvas/PopupShakeAsk/Root")) press("PopupCanvas/PopupShakeAsk/Root/Yes");
        if (Shown("GameCanvas/PlayMenu")) press("GameCanvas/PlayMenu/Play");
        return results >= 3;
        },
        60000);
    EXPECT_TRUE(done) << "results " << results << ", go/stop questions " << goStops;
    EXPECT_GE(PlayManager::playRecord().totalPlayCount(), 2);
}

// A frame of the table in the middle of a hand, saved as PNG: the window's size and not blank.
TEST_F(ScreenTest, ScreenshotMidHandShowsTheTable) {
    Start();
    ASSERT_TRUE(Tap(Find("GameCanvas/PlayMenu/Play")));
    ASSERT_TRUE(RunUntil([&] { return HumanMayThrow(board); }));
    ASSERT_TRUE(Tap(&PlainCard(board->playerHand())->gameObject()));
    const engine::ui::PixelBuffer thrown = engine::ui::ReadPixels(m_target->renderer());
    // The throw and the draw from the pile play out and the computer answers before the turn
    // comes back (right after the tap the turn still reads as the player's).
    ASSERT_TRUE(RunUntil([&] { return PlayBoard::currentStatus.value() != PlayBoard::STATUS::PLAYER_TURN; }));
    ASSERT_TRUE(RunUntil([&] { return HumanMayThrow(board); }));
    Frame(10);
    const std::string file = m_dir + "/midhand.png";
    ASSERT_TRUE(engine::ui::SaveScreenshot(m_target->renderer(), file));
    // The frame is the engine's screen as it is now, not one from the throw.
    EXPECT_EQ(engine::Engine::screenWidth(), m_target->width());
    EXPECT_EQ(engine::Engine::screenHeight(), m_target->height());
    EXPECT_NE(engine::ui::ReadPixels(m_target->renderer()).pixels, thrown.pixels);
    if (const char* keep = std::getenv("PELMORA_SCREENSHOT"))
        std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
    auto tex = engine::ui::Texture::Load(file);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), 1280);
    EXPECT_EQ(tex->height(), 720);
    std::set<uint32_t> colours;
    const auto& px = tex->pixels();
    for (int y = 0; y < px.height; y += 7)
        for (int x = 0; x < px.width; x += 7) colours.insert(px.at(x, y) & 0xf0f0f0);
    EXPECT_GT(colours.size(), 200u);
}

// Captured cards lie in four groups side by side, every card of a group at one size however it
// arrived, and a group's count badge and combination mark cover none of the captured cards.
TEST_F(ScreenTest, CapturedCardsKeepTheirGroupsAndTheirMarksCoverNoCard) {
    Start();
    UserDeck* deck = board->playerDeck();
    ASSERT_NE(deck, nullptr);
    // Two red ribbons (one short of the set), an animal, a bright and seven pee; one card comes
    // with the scale of a larger place.
    const int ids[] = {102, 202, 801, 100, 103, 104, 203, 204, 303, 304, 403};
    for (int id : ids) {
        const Card* prefab = RulesData::GetPrefab(id);
        ASSERT_NE(prefab, nullptr) << id;
        CardGroup* group = deck->GetGroup(prefab->type());
        ASSERT_NE(group, nullptr) << id;
        Card* card = Card::Instantiate(prefab, &group->transform());
        ASSERT_NE(card, nullptr);
        card->isOpened(true);
        if (id == 203) card->transform().localScale = glm::vec3(1.6f);
        group->SetCard(card);
    }
    Frame(90);
    auto rectOf = [](engine::GameObject& go) { return engine::ui::WorldBounds(*go.rectTransform()); };
    std::vector<engine::ui::Rect> cards;
    float lastRight = -1e9f;
    for (Card::TYPE type : {Card::TYPE::GWANG, Card::TYPE::MUNG, Card::TYPE::DDEE, Card::TYPE::PEE_A}) {
        CardGroup* group = deck->GetGroup(type);
        ASSERT_NE(group, nullptr);
        std::optional<glm::vec2> size;
        float left = 1e9f, right = -1e9f;
        for (engine::Transform* ch : group->transform().children()) {
            if (!ch->gameObject().GetComponent<Card>()) continue;
            const engine::ui::Rect r = rectOf(ch->gameObject());
            if (!size) size = glm::vec2(r.width, r.height);
            EXPECT_NEAR(r.width, size->x, 0.5f) << ch->gameObject().name();
            EXPECT_NEAR(r.height, size->y, 0.5f) << ch->gameObject().name();
            left = std::min(left, r.xMin());
            right = std::max(right, r.xMax());
            cards.push_back(r);
        }
        ASSERT_TRUE(size) << static_cast<int>(type);
        // Half a hand card or so, and each group to the right of the one before.
        EXPECT_GE(size->x, 32.f);
        EXPECT_GT(left, lastRight);
        lastRight = right;
    }
    const char* marks[] = {"GameCanvas/SafeArea/PlayerCounter띠", "GameCanvas/SafeArea/PlayerCounter피",
                           "GameCanvas/SafeArea/PlayerCombi홍단 주의/Tag/Plate"};
    for (const char* path : marks) {
        engine::GameObject* go = Find(path);
        ASSERT_NE(go, nullptr) << path;
        EXPECT_TRUE(go->activeInHierarchy()) << path;
        const engine::ui::Rect m = rectOf(*go);
        for (const engine::ui::Rect& c : cards)
            EXPECT_FALSE(m.xMin() < c.xMax() - 0.5f && c.xMin() < m.xMax() - 0.5f && m.yMin() < c.yMax() - 0.5f &&
                         c.yMin() < m.yMax() - 0.5f)
                << path << " covers a card";
    }
}

// The chances shown over the hand's cards stay on their own card, clear of the next one, and
// their name, number and unit do not run into each other, with the widest numbers.
TEST_F(ScreenTest, ProbabilityRowsStayOnTheirCard) {
    Start();
    ASSERT_TRUE(Tap(Find("GameCanvas/PlayMenu/Play")));
    ASSERT_TRUE(RunUntil([&] { return HumanMayThrow(board); }));
    UICardGuide::SetShowProbability(true);
    for (const auto& c : board->playerHand()->cards())
        if (c) c->SetCombiProp(0.125f, 1.f, 1.f); // "12.5", "100.0"
    Frame(2);
    auto bounds = [](engine::GameObject& go) { return engine::ui::WorldBounds(*go.rectTransform()); };
    // The drawn extent of a one-line text along x: from its rectangle's edge by its alignment.
    auto textSpan = [&](engine::GameObject& go, bool right) {
        auto* t = go.GetComponent<engine::ui::Text>();
        const engine::ui::Rect r = bounds(go);
        const float scale = r.width / go.rectTransform()->size().x;
        const float w = t->preferredWidth() * scale;
        return right ? std::pair{r.xMax() - w, r.xMax()} : std::pair{r.xMin(), r.xMin() + w};
    };
    int rows = 0;
    for (const auto& c : board->playerHand()->cards()) {
        if (!c) continue;
        engine::Transform* probs = c->transform().Find("Guide/CombiProp");
        if (!probs || !probs->gameObject().activeInHierarchy()) continue;
        const engine::ui::Rect card = bounds(c->gameObject());
        for (engine::Transform* row : probs->children()) {
            if (!row->gameObject().activeInHierarchy()) continue;
            ++rows;
            SCOPED_TRACE(c->gameObject().name() + "/" + row->gameObject().name());
            const engine::ui::Rect r = bounds(row->gameObject());
            EXPECT_GE(r.xMin(), card.xMin() - 0.01f);
            EXPECT_LE(r.xMax(), card.xMax() + 0.01f);
            const auto name = textSpan(row->Find("Name")->gameObject(), false);
            const auto value = textSpan(row->Find("Value")->gameObject(), true);
            EXPECT_LT(name.second, value.first);
            EXPECT_GE(name.first, r.xMin());
            EXPECT_LE(value.second, r.xMax());
        }
    }
    EXPECT_GT(rows, 0);
}

} // namespace
// The header's time-scale handler is there for the scene to bind; the game's code never calls it.
// A scale of 0 or less takes the header's one pause, a positive one gives it back.
TEST_F(ScreenTest, HeaderTimeScaleTakesAndGivesBackItsPause) {
    Start();
    UIPlayBoard* header = engine::GameObject::Create("Header")->AddComponent<UIPlayBoard>();
    ASSERT_GT(engine::Time::timeScale(), 0.f);
    // In turn; a second take is the same token, so one positive scale gives it back.
    const std::pair<float, bool> steps[] = {{0.f, true},   {-1.f, true},  {2.f, false},
                                            {-0.5f, true}, {0.5f, false}, {-3.f, true}};
    for (const auto& [scale, paused] : steps) {
        header->TimeScale(scale);
        EXPECT_EQ(engine::Time::timeScale() == 0.f, paused) << "after a scale of " << scale;
    }
}

// The layout's diagnostic line names the screen, the resolution level and the level's factor; a
// level outside the factor table names none and reads nothing past the table's end.
TEST(ScreenLayoutLineTest, NamesTheLevelsFactorAndGuardsTheTable) {
    const std::pair<int, const char*> cases[] = {{0, "0.31640625"}, {2, "0.5625"}, {4, "1"},
                                                 {-1, "none"},      {5, "none"},   {99, "none"}};
    for (const auto& [level, rate] : cases)
        EXPECT_EQ(UIHndInGame::ResolutionLine({1280.f, 720.f}, level),
                  "[UIInGame.OnScreenResolution] 1280x720, level = " + std::to_string(level) + ", rate = " + rate);
}

} // namespace screentest
