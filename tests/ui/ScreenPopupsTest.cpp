// The game's popups on the real screens, driven by the events the board and the flow raise: the
// draw and ppeok notices, the super-bet offer, the result screens' modes, bankruptcy, level-up,
// the video cool-down notice, and the small money items.
#include "tests/ui/ScreenFixture.h"

#include "data/ChildMaker.h"
#include "engine/ui/Text.h"
#include "game/rules/Calculator.h"
#include "game/rules/CardGroup.h"
#include "game/rules/Defines.h"
#include "game/rules/Level.h"
#include "game/rules/ResultInfo.h"
#include "game/rules/RulesData.h"
#include "services/UIButtonRV.h"
#include "ui/game/UIDeckMarks.h"
#include "ui/game/UIGamePopups.h"
#include "ui/game/UIUserDeck.h"
#include "ui/game/UiKit.h"

namespace screentest {
namespace {

using Text = Defines::Text;

std::string TextOf(const std::string& path) {
    engine::GameObject* go = scenepath::Find(path);
    auto* t = go ? go->GetComponent<engine::ui::Text>() : nullptr;
    return t ? t->text : std::string("<no text at " + path + ">");
}

engine::ui::Color ColorOf(const std::string& path) {
    engine::GameObject* go = scenepath::Find(path);
    auto* t = go ? go->GetComponent<engine::ui::Text>() : nullptr;
    return t ? t->color : engine::ui::Color();
}

template<class T> T* AnyOf() {
    for (engine::GameObject* root : engine::SceneManager::activeScene().roots())
        for (T* c : root->GetComponentsInChildren<T>(true)) return c;
    return nullptr;
}

// The draw popup names the replayed hand's multiplier; the first-round ppeok popup shows the
// payment with its sign; OK runs the board's confirm.
TEST_F(ScreenTest, DrawAndPpeokNoticesShowTheirNumbers) {
    Start();
    int confirmed = 0;
    const Tamri::EventEx::On<> confirm([&] { ++confirmed; });
    for (int count : {0, 1}) {
        SCOPED_TRACE(count);
        PlayBoard::nagariCount().Value(count);
        PlayBoard::onDraw.Call(confirm);
        ASSERT_TRUE(Shown("PopupCanvas/PopupOk/Root"));
        EXPECT_EQ(TextOf("PopupCanvas/PopupOk/Root/Message"),
                  Text::Format(Text::DRAW_POPUP_MESSAGE_FORMAT, {std::to_string(2 * count + 2)}));
        ASSERT_TRUE(Tap(Find("PopupCanvas/PopupOk/Root/Ok")));
    }
    EXPECT_EQ(confirmed, 2);
    for (int64_t money : {int64_t{70}, int64_t{-70}}) {
        SCOPED_TRACE(money);
        PlayBoard::onFirstShit.Call(money, confirm);
        ASSERT_TRUE(Shown("PopupCanvas/PopupOkMoney/Root"));
        const std::string shown = TextOf("PopupCanvas/PopupOkMoney/Root/Money");
        EXPECT_EQ(shown, Text::GetEarnMoney(money));
        EXPECT_EQ(shown.front(), money > 0 ? '+' : '-');
        // In the colours of the result screens: a gain as a win's, a loss as a loss's.
        const UIResult* result = money > 0 ? static_cast<const UIResult*>(AnyOf<UIResultWin>())
                                           : static_cast<const UIResult*>(AnyOf<UIResultLose>());
        ASSERT_TRUE(result && result->m_txtMoney);
        EXPECT_EQ(ColorOf("PopupCanvas/PopupOkMoney/Root/Money"), result->m_txtMoney->color);
        ASSERT_TRUE(Tap(Find("PopupCanvas/PopupOkMoney/Root/Ok")));
    }
    EXPECT_EQ(confirmed, 4);
}

// The super-bet offer shows the multiplier and ten times it; Pass starts the hand with the offer.
TEST_F(ScreenTest, SuperBetOfferShowsBothMultipliersAndPassStartsTheHand) {
    Start();
    PlayManager::s_iSuperBetMulti = 4;
    PlayManager::onSuperBet.Call(4, 10);
    ASSERT_TRUE(Shown("PopupCanvas/PopupSuperBet/Root"));
    EXPECT_EQ(TextOf("PopupCanvas/PopupSuperBet/Root/Multi"), "4" + Text::MULTIPLIER);
    EXPECT_EQ(TextOf("PopupCanvas/PopupSuperBet/Root/Multi10"), "40" + Text::MULTIPLIER);
    EXPECT_TRUE(Shown("PopupCanvas/PopupSuperBet/Root/Video/Button"));
    ASSERT_TRUE(Tap(Find("PopupCanvas/PopupSuperBet/Root/Pass")));
    EXPECT_FALSE(Shown("PopupCanvas/PopupSuperBet/Root"));
    ASSERT_TRUE(RunUntil([] { return PlayBoard::isPlaying(); }));
    EXPECT_EQ(PlayBoard::superBetMultiplier().Value(), 4);
}

// The lose screen offers the loss video only after a big loss while money is left.
TEST_F(ScreenTest, LoseScreenModeFollowsTheLossAndTheMoneyLeft) {
    Start();
    struct Case {
        int score, multiplier;
        int64_t moneyLeft;
        bool recover;
    };
    for (const Case& c :
         {Case{1000, 1, 5000, true}, Case{999, 1, 5000, false}, Case{500, 2, 5000, true}, Case{1000, 1, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.score) + " x " + std::to_string(c.multiplier) + ", left " +
                     std::to_string(c.moneyLeft));
        PlayManager::playerMoney().Value(c.moneyLeft);
        PlayBoard::onPlayerLose.Call(ResultInfo(false, c.score, c.multiplier, 10, 1234));
        ASSERT_TRUE(Shown("PopupCanvas/ResultLose/Root"));
        EXPECT_EQ(Shown("PopupCanvas/ResultLose/Root/Recover"), c.recover);
        EXPECT_EQ(Shown("PopupCanvas/ResultLose/Root/Lotto"), !c.recover);
        EXPECT_EQ(TextOf("PopupCanvas/ResultLose/Root/Money"), Text::GetEarnMoney(-1234));
    }
}

// The win screen opens after its effect; its video is offered except in a super-bet hand, and
// a small win shows the plain score and no share button.
TEST_F(ScreenTest, WinScreenOffersItsVideoOutsideSuperBetHands) {
    Start();
    for (int superBet : {1, 3}) {
        SCOPED_TRACE(superBet);
        PlayBoard::superBetMultiplier().Value(superBet);
        PlayBoard::onPlayerWin.Call(ResultInfo(true, 7, 1, 10, 70));
        EXPECT_FALSE(Shown("PopupCanvas/ResultWin/Root")); // the win effect plays first
        ASSERT_TRUE(RunUntil([this] { return Shown("PopupCanvas/ResultWin/Root"); }, 600));
        EXPECT_EQ(Shown("PopupCanvas/ResultWin/Root/Video"), superBet == 1);
        EXPECT_FALSE(Shown("PopupCanvas/ResultWin/Root/Share"));
        EXPECT_EQ(TextOf("PopupCanvas/ResultWin/Root/Score"), Text::GetScore(7, 1));
        auto* win = engine::SceneManager::FindObjectOfType<UIResultWin>();
        ASSERT_NE(win, nullptr);
        win->Close();
    }
}

// Bankruptcy: a player who held less than the restore money gets it at once without the popup;
// one who held more is asked, with both amounts in the message.
TEST_F(ScreenTest, BankruptcyAsksOnlyWhenTheVideoWouldGiveMore) {
    Start();
    const int64_t restore = PlayManager::defaultGameMoney();
    PlayManager::playerMoney().Value(restore - 20);
    PlayManager::playerMoney().Value(0);
    PlayManager::onUserBankruptcy.Call();
    EXPECT_FALSE(Shown("PopupCanvas/PopupBankruptcy/Root"));
    EXPECT_EQ(PlayManager::playerMoney().Value(), restore);

    PlayManager::playerMoney().Value(5000);
    PlayManager::playerMoney().Value(0);
    PlayManager::onUserBankruptcy.Call();
    ASSERT_TRUE(Shown("PopupCanvas/PopupBankruptcy/Root"));
    EXPECT_EQ(TextOf("PopupCanvas/PopupBankruptcy/Root/Message"),
              Text::Format(Text::BANKRUPTCY_MESSAGE_FORMAT, {Text::GetMoneyText(5000), Text::GetMoneyText(restore)}));
    EXPECT_TRUE(Shown("PopupCanvas/PopupBankruptcy/Root/Video/Button"));
    // Money arriving closes it by itself.
    PlayManager::playerMoney().Value(restore);
    EXPECT_FALSE(Shown("PopupCanvas/PopupBankruptcy/Root"));
}

// The bankruptcy popup's lotto button follows a lotto count: shown exactly while it is above 0.
TEST_F(ScreenTest, BankruptcyLottoButtonFollowsTheLottoCount) {
    Start();
    auto* popup = engine::SceneManager::FindObjectOfType<UIPopupBankruptcy>();
    ASSERT_NE(popup, nullptr);
    Tamri::ObInt count(0);
    count.AddObserver(Tamri::EventEx::Bind<&UIPopupBankruptcy::OnLottoRemainCount>(popup), false);
    count.Value(3); // no button in the scene: nothing to show
    engine::GameObject* button = engine::GameObject::Create("Lotto", &popup->transform(), true);
    popup->m_objLottoButton = button;
    for (int n : {2, 0, 1, -1}) {
        count.Value(n);
        EXPECT_EQ(button->activeSelf(), n > 0) << n;
    }
    count.DelObserver(Tamri::EventEx::Bind<&UIPopupBankruptcy::OnLottoRemainCount>(popup));
}

// Level-up: the new level's number, and the bet message only when the bet grows (otherwise the
// previous message stays).
TEST_F(ScreenTest, LevelUpShowsTheLevelAndTheBetMessageWhenTheBetGrows) {
    Start();
    const LevelPtr l1 = Level::GetLevelNoLimit(1), l2 = Level::GetLevelNoLimit(2);
    ASSERT_TRUE(l1 && l2);
    ASSERT_LT(l1->betMoney(), l2->betMoney());
    int confirmed = 0;
    PlayManager::onChangedLevel.Call(l1, l2, Tamri::EventEx::On<>([&] { ++confirmed; }));
    ASSERT_TRUE(Shown("PopupCanvas/PopupLevelUp/Root"));
    EXPECT_EQ(TextOf("PopupCanvas/PopupLevelUp/Root/Level"), "2");
    const std::string grown = Text::Format(Text::BET_MONEY_MESSAGE_FORMAT, {Text::GetBetMoney(l2->betMoney())});
    EXPECT_EQ(TextOf("PopupCanvas/PopupLevelUp/Root/Message"), grown);
    ASSERT_TRUE(Tap(Find("PopupCanvas/PopupLevelUp/Root/Ok")));
    EXPECT_EQ(confirmed, 1);

    PlayManager::onChangedLevel.Call(l2, l2, Tamri::EventEx::On<>([&] { ++confirmed; }));
    EXPECT_EQ(TextOf("PopupCanvas/PopupLevelUp/Root/Level"), "2");
    EXPECT_EQ(TextOf("PopupCanvas/PopupLevelUp/Root/Message"), grown);
}

// The detail panel's rows show each group's cards beside its text.
TEST_F(ScreenTest, DeckDetailRowsShowTheirCards) {
    Start();
    PlayBoard::SetAutoPlay(true);
    ASSERT_TRUE(Tap(Find("GameCanvas/PlayMenu/Play")));
    UserDeck* deck = board->playerDeck();
    const Calculator* pee = deck->GetCalculator(Card::TYPE::PEE_A);
    ASSERT_NE(pee, nullptr);
    ASSERT_TRUE(RunUntil([&] { return pee->cards() && pee->cards()->size() >= 2; }));
    UIUserDeck::onDeckDetail.Call(deck);
    ASSERT_TRUE(Shown("PopupCanvas/DeckDetail/Root"));
    // The fourth row is the pee row.
    engine::GameObject* root = Find("PopupCanvas/DeckDetail/Root");
    std::vector<engine::Transform*> rows;
    for (engine::Transform* ch : root->transform().children())
        if (ch->gameObject().name() == "Cards") rows.push_back(ch);
    ASSERT_EQ(rows.size(), 4u);
    // One card image per card, each showing its card's face, made through the row's child maker.
    std::vector<engine::ui::Image*> shown;
    for (engine::Transform* ch : rows[3]->children())
        if (!ch->gameObject().isDestroying()) shown.push_back(ch->gameObject().GetComponent<engine::ui::Image>());
    ASSERT_EQ(shown.size(), pee->cards()->size());
    for (size_t i = 0; i < shown.size(); ++i) {
        const Card* c = (*pee->cards())[i].get();
        ASSERT_NE(shown[i], nullptr);
        EXPECT_EQ(shown[i]->sprite, UiKit::CardFace(c->ID(), c->peeScore())) << i;
    }
    EXPECT_EQ(rows[3]->gameObject().GetComponent<Tamri::ChildMaker>()->childCount(), static_cast<int>(shown.size()));
    PlayBoard::SetAutoPlay(false);
}

// The pee badge follows the captured pee cards: hidden below two cards, then their pee total at
// the last card; a bak mark and a combination mark on the same calculator show while it holds
// their combination, the combination mark beside the card that made it.
TEST_F(ScreenTest, DeckMarksFollowTheCapturedCards) {
    Start();
    UserDeck* deck = board->playerDeck();
    Calculator* pee = deck->GetCalculator(Card::TYPE::PEE_A);
    ASSERT_NE(pee, nullptr);
    engine::GameObject* badge = Find("GameCanvas/SafeArea/PlayerCounter피");
    ASSERT_NE(badge, nullptr);
    Frame();
    EXPECT_FALSE(badge->activeSelf());

    auto* bak = engine::GameObject::Create("BakMark")->AddComponent<UIBakMark>();
    bak->m_calculator = pee;
    bak->m_combiToCheck = RulesData::GetCombination("피박");
    bak->m_objMark = engine::GameObject::Create("Mark");
    engine::GameObject* markObj = engine::GameObject::Create("CombiMark", &Find("GameCanvas")->transform(), true);
    auto* combi = markObj->AddComponent<UICombiMark>();
    combi->m_calculator = pee;
    combi->m_combiToCheck = RulesData::GetCombination("피");
    combi->m_objMark = engine::GameObject::Create("Mark", &markObj->transform(), true);
    Frame();
    EXPECT_EQ(bak->m_objMark->activeSelf(), pee->GetCombiInfo("피박") != nullptr);

    PlayBoard::SetAutoPlay(true);
    ASSERT_TRUE(Tap(Find("GameCanvas/PlayMenu/Play")));
    ASSERT_TRUE(RunUntil([&] { return pee->cards() && pee->cards()->size() >= 2; }));
    Frame(2);
    PlayBoard::SetAutoPlay(false);
    ASSERT_TRUE(badge->activeSelf());
    auto info = pee->GetCombiInfo("피");
    ASSERT_NE(info, nullptr);
    const std::string expected =
        info->score() > 0 ? std::to_string(info->score()) : std::to_string(CombiCount::GetPeeScore(pee->cards()));
    EXPECT_EQ(TextOf("GameCanvas/SafeArea/PlayerCounter피/Count"), expected);
    EXPECT_TRUE(combi->m_objMark->activeSelf());
    EXPECT_EQ(bak->m_objMark->activeSelf(), pee->GetCombiInfo("피박") != nullptr);

    // The table's bak tags follow the same rule: the player's tags show the baks the player is in.
    for (const char* name : {"광박", "멍박", "피박"}) {
        SCOPED_TRACE(name);
        const Card::TYPE type = std::string(name) == "광박"   ? Card::TYPE::GWANG
                                : std::string(name) == "멍박" ? Card::TYPE::MUNG
                                                              : Card::TYPE::PEE_A;
        Calculator* own = deck->GetCalculator(type);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(Shown(std::string("GameCanvas/SafeArea/PlayerBak") + name + "/Tag"),
                  own->GetCombiInfo(name) != nullptr);
    }

    // Told of a card of the combination, the mark moves to the card's bottom-left corner.
    Card* last = pee->cards()->back().get();
    Calculator::onChangedCombiInfos.Call(pee, &pee->combiInfos(), last);
    Frame(2);
    glm::vec3 corners[4];
    last->gameObject().rectTransform()->GetWorldCorners(corners);
    const glm::vec3 at = combi->m_objMark->transform().position();
    EXPECT_NEAR(at.x, corners[0].x, 0.5f);
    EXPECT_NEAR(at.y, corners[0].y, 0.5f);
}

// A store-build text shows this build's (Android) text on its own text when no target is set.
TEST_F(ScreenTest, PlatformTextShowsThisBuildsText) {
    Start();
    engine::GameObject* go = engine::GameObject::Create("Platform", &Find("GameCanvas")->transform(), true);
    auto* own = go->AddComponent<engine::ui::Text>();
    own->text = "before";
    auto* p = go->AddComponent<UITextPlatforms>();
    p->Text_Android = "구글 플레이";
    p->Text_IOS = "앱 스토어";
    Frame();
    EXPECT_EQ(own->text, "구글 플레이");
    engine::GameObject* other = engine::GameObject::Create("Empty", &Find("GameCanvas")->transform(), true);
    auto* text = other->AddComponent<engine::ui::Text>();
    text->text = "kept?";
    other->AddComponent<UITextPlatforms>();
    Frame();
    EXPECT_EQ(text->text, ""); // an empty Android text empties it
}

// A video refused by the cool-down opens the notice with the seconds left.
TEST_F(ScreenTest, CoolDownNoticeCountsTheSecondsLeft) {
    Start();
    const float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    Tamri::ADX::UIButtonRV::onLimitRewardedTime.Call(1, now + 3.f);
    Frame();
    ASSERT_TRUE(Shown("PopupCanvas/PopupRvLimit/Root"));
    const std::string first = TextOf("PopupCanvas/PopupRvLimit/Root/RemainTime");
    EXPECT_FALSE(first.empty());
    Frame(70);
    EXPECT_NE(TextOf("PopupCanvas/PopupRvLimit/Root/RemainTime"), first);
    ASSERT_TRUE(Tap(Find("PopupCanvas/PopupRvLimit/Root/Ok")));
    EXPECT_FALSE(Shown("PopupCanvas/PopupRvLimit/Root"));
    Tamri::ADX::UIButtonRV::ResetStatics();
}

// The two money items nothing in the game asks for: the not-enough-money popup opens on its
// request with the title, and a lotto item names its prize in Korean units.
TEST_F(ScreenTest, NotEnoughMoneyAndLottoItem) {
    Start();
    auto* popup = Find("PopupCanvas/PopupNotEnoughMoney")->GetComponent<UIPopupNotEnoughMoney>();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(CommonUI::CheckUserMoney(PlayManager::playerMoney().Value(), {}));
    EXPECT_FALSE(popup->isOpend());
    EXPECT_FALSE(CommonUI::CheckUserMoney(PlayManager::playerMoney().Value() + 1, {}));
    EXPECT_TRUE(popup->isOpend());
    EXPECT_EQ(TextOf("PopupCanvas/PopupNotEnoughMoney/Root/Title"), Text::NOT_ENOUGH_USER_MONEY);
    ASSERT_TRUE(Tap(Find("PopupCanvas/PopupNotEnoughMoney/Root/Ok")));
    EXPECT_FALSE(popup->isOpend());

    auto* item = engine::GameObject::Create("Lotto")->AddComponent<UILottoItem>();
    item->m_txtName = engine::GameObject::Create("Name", &item->transform())->AddComponent<engine::ui::Text>();
    item->m_objSelected = engine::GameObject::Create("Selected", &item->transform());
    item->Initialize(10000);
    EXPECT_EQ(item->m_txtName->text, "1만" + Text::CURRENCY);
    EXPECT_FALSE(item->m_objSelected->activeSelf());
}

// The September animal taken as double pee (its type changed, so its id is none of the 48
// faces') shows its own face in the detail panel's pee row, not a blank card.
TEST_F(ScreenTest, ASeptemberAnimalTakenAsDoublePeeKeepsItsFaceInTheDetail) {
    Start();
    UserDeck* deck = board->playerDeck();
    CardGroup* pee = deck->GetGroup(Card::TYPE::PEE_DOUBLE);
    ASSERT_NE(pee, nullptr);
    Card* animal = Card::Instantiate(RulesData::GetPrefab(901), &pee->transform());
    ASSERT_NE(animal, nullptr);
    animal->isOpened(true);
    ASSERT_TRUE(animal->CheckGroup());
    animal->SetType(Card::TYPE::PEE_DOUBLE); // as the type question's 쌍피 answers
    pee->SetCard(animal);
    Frame();
    ASSERT_EQ(animal->ID(), 905);
    UIUserDeck::onDeckDetail.Call(deck);
    ASSERT_TRUE(Shown("PopupCanvas/DeckDetail/Root"));
    std::vector<engine::Transform*> rows;
    for (engine::Transform* ch : Find("PopupCanvas/DeckDetail/Root")->transform().children())
        if (ch->gameObject().name() == "Cards") rows.push_back(ch);
    ASSERT_EQ(rows.size(), 4u);
    std::vector<engine::ui::Image*> shown;
    for (engine::Transform* ch : rows[3]->children())
        if (!ch->gameObject().isDestroying()) shown.push_back(ch->gameObject().GetComponent<engine::ui::Image>());
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_NE(shown[0], nullptr);
    const auto face = UiKit::CardFace(901, animal->peeScore());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(shown[0]->sprite, face);
    // Its picture wherever a card is shown by its picture (the choice popups, the result panel).
    EXPECT_EQ(animal->picture(), face);
}

// Three notices nothing in the game asks for, on the real popups: the special money notice shows
// its texts and money and runs its OK; the level check lets the player's own level pass and names
// the level a higher one needs; the attendance runs its confirm at once when nobody listens, and
// otherwise hands it to the listener.
TEST_F(ScreenTest, MoneyNoticeLevelCheckAndAttendance) {
    Start();
    int confirmed = 0;
    const CommonUI::On confirm([&] { ++confirmed; });
    CommonUI::ShowNoticeMoney("특별 보상", "출석 보상이 도착했습니다.", 50000, confirm);
    ASSERT_TRUE(Shown("PopupCanvas/PopupSpecialOkMoney/Root"));
    EXPECT_EQ(TextOf("PopupCanvas/PopupSpecialOkMoney/Root/Title"), "특별 보상");
    EXPECT_EQ(TextOf("PopupCanvas/PopupSpecialOkMoney/Root/Message"), "출석 보상이 도착했습니다.");
    EXPECT_EQ(TextOf("PopupCanvas/PopupSpecialOkMoney/Root/Money"), Text::GetEarnMoney(50000));
    EXPECT_EQ(confirmed, 0);
    ASSERT_TRUE(Tap(Find("PopupCanvas/PopupSpecialOkMoney/Root/Ok")));
    EXPECT_FALSE(Shown("PopupCanvas/PopupSpecialOkMoney/Root"));
    EXPECT_EQ(confirmed, 1);

    ASSERT_EQ(PlayManager::userLevel().Value(), 1);
    for (int need : {0, 1}) {
        EXPECT_TRUE(CommonUI::CheckUserLevel(need, confirm)) << need;
        EXPECT_FALSE(Shown("PopupCanvas/PopupOk/Root")) << need;
    }
    EXPECT_FALSE(CommonUI::CheckUserLevel(2, confirm));
    ASSERT_TRUE(Shown("PopupCanvas/PopupOk/Root"));
    EXPECT_EQ(TextOf("PopupCanvas/PopupOk/Root/Title"), "레벨이 부족합니다.");
    EXPECT_EQ(TextOf("PopupCanvas/PopupOk/Root/Message"), "[LEVEL 2]이 되어야 합니다.");
    EXPECT_EQ(confirmed, 1) << "the callback waits for the OK";
    ASSERT_TRUE(Tap(Find("PopupCanvas/PopupOk/Root/Ok")));
    EXPECT_EQ(confirmed, 2);

    CommonUI::ShowAttendance(confirm);
    EXPECT_EQ(confirmed, 3) << "nobody listens: confirmed at once";
    CommonUI::On handed;
    CommonUI::onShowAttendance.Add([&](CommonUI::On c) { handed = c; });
    CommonUI::ShowAttendance(confirm);
    EXPECT_EQ(confirmed, 3);
    ASSERT_TRUE(handed);
    handed.Invoke();
    EXPECT_EQ(confirmed, 4);
}

} // namespace
} // namespace screentest
