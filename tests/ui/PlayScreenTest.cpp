// A hand played on the screens: the play button, taps on hand cards, the go/stop popup answering
// the board, whole hands through the popups, and a drawn frame of the table.
#include "tests/ui/ScreenFixture.h"

#include <set>

#include "game/rules/RecordSave.h"
#include "game/rules/UserDeck.h"
#include "game/rules/UserHand.h"
#include "ui/game/UICardView.h"
#include "ui/game/UIGamePopups.h"

namespace screentest {
namespace {

bool HumanMayThrow(PlayBoard* b) {
    return b && PlayBoard::currentStatus.value() == PlayBoard::STATUS::PLAYER_TURN && b->isWaitingTurn() && b->playerHand() &&
           b->playerHand()->cardCount() > 0 && !b->playerHand()->cards().front()->isMoving();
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
    const bool done = RunUntil([&] {
        if (PlayBoard::currentStatus.value() != PlayBoard::STATUS::NONE && !PlayBoard::isAutoPlay().Value()) PlayBoard::SetAutoPlay(true);
        if (press("PopupCanvas/PopupGoStop/Root/InfoFrame/Stop")) ++goStops;
        if (press("PopupCanvas/ResultWin/Root/Ok") || press("PopupCanvas/ResultLose/Root/Ok")) ++results;
        for (const char* p : {"PopupCanvas/PopupOk/Root/Ok", "PopupCanvas/PopupOkMoney/Root/Ok", "PopupCanvas/PopupLevelUp/Root/Ok",
                              "PopupCanvas/PopupChongtong/Root/Stop", "PopupCanvas/PopupSuperBet/Root/Pass",
                              "PopupCanvas/PopupBankruptcy/Root/No", "PopupCanvas/PopupCardType/Root/Pee"})
            press(p);
        if (Shown("PopupCanvas/PopupCardChoice/Root")) press("PopupCanvas/PopupCardChoice/Root/Slot0");
        if (Shown("PopupCanvas/PopupShakeAsk/Root")) press("PopupCanvas/PopupShakeAsk/Root/Yes");
        if (Shown("GameCanvas/PlayMenu")) press("GameCanvas/PlayMenu/Play");
        return results >= 3;
    }, 60000);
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
    if (const char* keep = std::getenv("PELMORA_SCREENSHOT")) std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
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

} // namespace
} // namespace screentest
