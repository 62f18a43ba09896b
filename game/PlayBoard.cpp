/*
 * Runs a hand of the card game as a chain of coroutines. StartPlay deals, StartRound and NextTurn
 * alternate the two sides, CoThrowTurn plays a move, and CoWaitThrow takes over when the move
 * ends, settles go or stop and asks for the next turn. Steps that change the course of the game
 * are requested through PlayManager. Routines carry the hand serial they began with and give up
 * once m_iHandSerial has moved on. Waits pair a flag with a wake signal, and the flag is tested
 * again after each wake-up. Status, bet counts and card choice are static.
 */
#include "game/PlayBoard.h"

#include <algorithm>
#include <array>

#include "data/TextFormat.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "framework/EnumerableExtensions.h"
#include "framework/MonoCoroutine.h"
#include "framework/StaticReset.h"
#include "game/FirebaseGostop.h"
#include "game/PlayManager.h"
#include "game/SoundManager.h"
#include "game/rules/BoardWake.h"
#include "game/rules/CardGroup.h"
#include "game/rules/Defines.h"

namespace Pelmora {

namespace {
const Tamri::StaticReset kResetPlayBoard("PlayBoard", &PlayBoard::ResetStatics, Tamri::StaticReset::Stage::GameFlow);
} // namespace

// Runs a nested routine of the hand `gen` one step per frame inside the calling routine, and
// ends early, without stepping it again, as soon as that hand is over (a new hand, a reset, the
// board destroyed). The caller checks Alive(gen) after it and returns when the hand is over. A
// macro rather than a wrapping routine, so that the many nested steps that end at once (instant
// moves) cost no routine of their own.
#define PELMORA_RUN_IN_HAND(gen, inner)                                                  \
    for (engine::Routine inHandStep_ = (inner); inHandStep_.MoveNext() && Alive(gen);) { \
        co_yield nullptr;                                                                \
        if (!Alive(gen)) break;                                                          \
    }

// Waits `seconds` of game time inside the calling routine through the framework's wait, and
// ends early once the hand is over (the caller checks Alive(gen) after it). With instant motion
// it waits for nothing (see Paced).
#define PELMORA_WAIT_IN_HAND(gen, seconds)                                         \
    if (const float waitFor_ = static_cast<float>(Paced(seconds)); waitFor_ > 0.f) \
    PELMORA_RUN_IN_HAND(gen, Tamri::ManagedCoroutine::CoWaitForSeconds(waitFor_))

namespace {

// The board's pauses of game time only pace what a player watches (a card shown before it lands,
// a turn's end): with instant motion nothing is watched, and they take no time at all.
double Paced(double seconds) { return Card::instantMotion ? 0.0 : seconds; }

int64_t PlayerLevelForShuffle() { return PlayManager::userLevel().Value(); }

} // namespace

// ---------------------------------------------------------------- CardPlayer

bool PlayBoard::CardPlayer::isAutoPlay() const {
    // A side without a captured area plays by itself, and so does the computer's; only the human's
    // side follows the s_bAutoPlay setting.
    if (!m_deck) return true;
    return m_deck->isPlayer() ? s_bAutoPlay.Value() : true;
}

void PlayBoard::CardPlayer::Initialize() {
    if (UserHand* h = m_hand.get()) h->ClearCards();
    if (UserDeck* d = m_deck.get()) d->InitDeck();
}

void PlayBoard::CardPlayer::ProcessTurn(const CardSpaceList* spaces, const CardDeck* cardDeck,
                                        const EventOn<Card*>& onClick) {
    UserHand* h = m_hand.get();
    UserDeck* d = m_deck.get();
    if (!h || !d) return;
    h->ReadyHand(spaces, d, d->enemyDeck(), cardDeck, onClick);
}

// ---------------------------------------------------------------- lifecycle

void PlayBoard::OnCreate() {
    StaticMonoBehaviour::OnCreate();
    // Only the board that holds the singleton becomes the current one, so a second board does not
    // take its place.
    if (instance() == this) SetCurrent(this);
}

void PlayBoard::OnStart() {
    // Sets the speed from whatever configuration there is now; the subscription below repeats it
    // when a configuration is loaded later.
    OnConfigLoaded();
    // The flag keeps a second start from subscribing twice and tells OnDestroyed whether there is
    // a subscription to remove.
    if (!m_bSubscribed) {
        m_bSubscribed = true;
        PlayManager::onConfigLoaded.Add(Tamri::EventEx::Bind<&PlayBoard::OnConfigLoaded>(this));
    }
    if (m_lstCardSpaces.empty()) CollectSpaces();
}

void PlayBoard::OnDestroyed() {
    if (m_bSubscribed) {
        m_bSubscribed = false;
        PlayManager::onConfigLoaded.Delete(Tamri::EventEx::Bind<&PlayBoard::OnConfigLoaded>(this));
    }
    // Callbacks made by Guard may still be held by popups. With the serial raised they no longer
    // match and do nothing.
    ++m_iHandSerial;
    StopAllRoutines();
    // Another board may already be the current one, and that one must stay.
    if (current() == this) SetCurrent(nullptr);
    StaticMonoBehaviour::OnDestroyed();
}

// ---------------------------------------------------------------- what the rules core asks

bool PlayBoard::isConfirmShake() const { return PlayManager::confirmShake().Value(); }
int PlayBoard::bonusCardCount() const { return PlayManager::bonesPeeCount().Value(); }
bool PlayBoard::isOpenShakeCard() const { return PlayManager::isOpenShakeCard().Value(); }
ObEncLong* PlayBoard::playerMoney() const { return &PlayManager::playerMoney(); }
ObEncLong* PlayBoard::enemyMoney() const { return &PlayManager::enemyMoney(); }
void PlayBoard::RequestThrowCard(Card* card) { PlayManager::ReqThrowCard(card); }
void PlayBoard::RequestShake(Card* card) { PlayManager::ReqShake(card); }

void PlayBoard::RequestShakeChoice(Card* card) {
    if (CanAcceptThrow(card, true)) onChoiceShake.Call(card);
}

void PlayBoard::RequestChongtong(std::shared_ptr<CombiInfo> combination, bool playerWin) {
    ReqChongtong(std::move(combination), playerWin);
}

float PlayBoard::cardMoveFastDuration() const { return speed().cardMoveFastDuration; }
float PlayBoard::cardMoveDuration() const { return speed().cardMoveDuration; }

namespace {
// Takes the sound as a pointer to a member function, so that one test for an existing SoundManager
// serves all card sounds. Without a manager the cards move silently.
void PlayCardSound(void (SoundManager::*sound)()) {
    if (SoundManager::IsInstantiated()) (SoundManager::Instance()->*sound)();
}
} // namespace

void PlayBoard::PlayThrowFromHand() { PlayCardSound(&SoundManager::PlayThrowHand); }
void PlayBoard::PlayHitGround() { PlayCardSound(&SoundManager::PlayHitGround); }
void PlayBoard::PlayHitCard() { PlayCardSound(&SoundManager::PlayHitCard); }
void PlayBoard::PlayTakeSound() { PlayCardSound(&SoundManager::PlayTakeCard); }

void PlayBoard::OnConfigLoaded() { InitPlaySpeed(); }

// Rebuilds the list from the direct children in their order. That order is the search order of
// GetEmtpySpace, GetSpace and PileToMerge, so it decides which pile is found first.
void PlayBoard::CollectSpaces() {
    m_lstCardSpaces.clear();
    for (engine::Transform* child : transform().children())
        if (CardOpenSpace* s = child->gameObject().GetComponent<CardOpenSpace>()) m_lstCardSpaces.emplace_back(s);
}

// Goes further than ClearPlayBoard: the listeners, the loaded speed and the shuffle override go
// too. A board instance and its running routines are not touched here.
void PlayBoard::ResetStatics() {
    currentStatus = EventValue<STATUS>(STATUS::NONE);
    s_currentPlayer = {};
    s_iNagariCount.Value(0);
    s_iSuperBet.Value(0);
    s_iLastWinScore = 0;
    isSeeThroughEnemyCards = EventValue<bool>(false);
    s_bWaitingCardChoice = false;
    s_lstCardsToTake.clear();
    s_bAutoPlay.Value(false);
    currentSpeed = {};
    s_bSpeedLoaded = false;
    shuffleOverride = nullptr;
    s_wakeCardChoice.Reset();
    onStartPlay.DeleteAll();
    onPlayScreenEffects.DeleteAll();
    onAskCardChoice.DeleteAll();
    onChoiceCardType.DeleteAll();
    onChoiceShake.DeleteAll();
    onAlertShake.DeleteAll();
    onChoiceGoStop.DeleteAll();
    onGo.DeleteAll();
    onStop.DeleteAll();
    onChongtong.DeleteAll();
    onDraw.DeleteAll();
    onFirstShit.DeleteAll();
    onThreeShit.DeleteAll();
    onCleanBoard.DeleteAll();
    onPlayerWin.DeleteAll();
    onPlayerLose.DeleteAll();
    onPlaySpeedIndex.DeleteAll();
}

// Wraps a board method as a callback that is bound to the present hand. A popup may answer after
// the board is gone or a new hand has begun; then the reference reads none, or the serials differ,
// say 7 when it was made and 8 now, and the call does nothing.
EventOn<> PlayBoard::Guard(void (PlayBoard::*f)()) {
    engine::Ref<PlayBoard> self(this);
    const uint64_t serial = m_iHandSerial;
    return EventOn<>([self, serial, f] {
        PlayBoard* b = self.get();
        if (b && b->m_iHandSerial == serial) (b->*f)();
    });
}

// ---------------------------------------------------------------- queries

bool PlayBoard::isPlaying() {
    // Relies on the order of the STATUS values: those from DISTRIBUTE to ENEMY_TURN must stay one
    // unbroken block, as must those from WIN to DRAW for isFinishPlay.
    const STATUS s = currentStatus.value();
    return s >= STATUS::DISTRIBUTE && s <= STATUS::ENEMY_TURN;
}

bool PlayBoard::isFinishPlay() {
    const STATUS s = currentStatus.value();
    return s >= STATUS::WIN && s <= STATUS::DRAW;
}

// Temporary piles count too: a card left on one of them keeps the board from being clean.
bool PlayBoard::isCleanBoard() const {
    for (const auto& s : m_lstCardSpaces)
        if (const CardOpenSpace* x = s.get(); x && !x->isEmpty()) return false;
    return true;
}

// Adds up the captured areas of both sides; hands, piles and the draw pile are not counted.
int PlayBoard::GetCardNoCountInUserDeck(int month) const {
    int n = 0;
    if (const UserDeck* d = playerDeck()) n += d->GetCardNoCount(month);
    if (const UserDeck* d = enemyDeck()) n += d->GetCardNoCount(month);
    return n;
}

// Returns the first empty pile in list order. Callers pass false when cards are to leave the
// temporary piles, and true when any place will do.
CardOpenSpace* PlayBoard::GetEmtpySpace(bool bIncludeTemporary) const {
    for (const auto& s : m_lstCardSpaces)
        if (CardOpenSpace* x = s.get(); x && x->isEmpty() && (bIncludeTemporary || !x->isTemporarySpace())) return x;
    return nullptr;
}

// With bEmpty false the result tells whether the month lies on the table; with true it is the pile
// where a card of that month would land. Null in the second case means that no pile is free.
CardOpenSpace* PlayBoard::GetSpace(int iNumber, bool bEmpty) const {
    // One pass: the first pile of the month, else (when asked) the first empty pile, as
    // GetEmtpySpace(true) finds it.
    CardOpenSpace* firstEmpty = nullptr;
    for (const auto& s : m_lstCardSpaces) {
        CardOpenSpace* x = s.get();
        if (!x) continue;
        if (x->isEmpty()) {
            if (!firstEmpty) firstEmpty = x;
        } else if (x->cardNo() == iNumber) {
            return x;
        }
    }
    return bEmpty ? firstEmpty : nullptr;
}

// Grows by two per drawn hand and is not a power of two: 0 draws give 1, 1 gives 2, 2 give 4 and 3
// give 6. The product saturates, so a huge count cannot wrap around.
int PlayBoard::CalcNagariMultiplier(int nagariCount) {
    return std::max(1, Saturate::ToInt(Saturate::Mul(2, nagariCount)));
}
int PlayBoard::nagariMultiplier() { return CalcNagariMultiplier(s_iNagariCount.Value()); }
// Two draws and a super bet of 5 give 4 x 5 = 20. After ClearPlayBoard the super bet is 0 and so
// is the result, until StartPlay raises it to at least 1.
int PlayBoard::totalBetMultiplier() { return Saturate::ToInt(Saturate::Mul(nagariMultiplier(), s_iSuperBet.Value())); }
bool PlayBoard::isBigWin() { return currentStatus.value() == STATUS::WIN && s_iLastWinScore >= 100; }
std::string PlayBoard::GetBetMultiDescription() {
    return Defines::Text::GetBetMultiDescription(s_iNagariCount.Value(), s_iSuperBet.Value());
}

int64_t PlayBoard::CalcStopScore() { return CalcStopScore(s_currentPlayer.deck()); }

// Weighs the winner's captured cards against the opponent's and applies the bet multiplier: a
// score of 7 after one draw with a super bet of 3 gives 7 x 6 = 42. No winner gives 0.
int64_t PlayBoard::CalcStopScore(const UserDeck* winner) {
    if (!winner) return 0;
    return Saturate::Mul(UserDeck::CalcScore(winner, winner->enemyDeck()), totalBetMultiplier());
}

// The gate for a request to play a card: a turn must be waiting, no card may have been accepted in
// it yet, and the card must be in the mover's hand. ThrowCard sets m_bThrowAccepted and the next
// request for a move clears it, so a double click throws one card.
bool PlayBoard::CanAcceptThrow(const Card* card, bool bShake) const {
    if (!card || !m_bWaitingTurn || m_bThrowAccepted) return false;
    const STATUS s = currentStatus.value();
    if (s != STATUS::PLAYER_TURN && s != STATUS::ENEMY_TURN) return false;
    const UserHand* hand = s_currentPlayer.hand();
    if (!hand || !hand->IsInHand(card)) return false;
    // Status and current player are stored apart; a request that comes while they name different
    // sides is refused.
    if (s_currentPlayer.isPlayer() != (s == STATUS::PLAYER_TURN)) return false;
    // A shake is open to the human's turn alone, and just for a card that the hand has marked for
    // it.
    if (bShake) {
        if (s != STATUS::PLAYER_TURN || m_bShakeAccepted) return false;
        if (card->guideState() != Card::GUIDE_STATE::SHAKE) return false;
    }
    return true;
}

// ---------------------------------------------------------------- play speed

SPEED PlayBoard::playSpeedIndex() {
    // Nothing stored means SPEED_FAST. The stored number is cast as it is, since GetSpeed has a
    // fallback for one that names no preset.
    return static_cast<SPEED>(engine::PlayerPrefs::GetInt(PREFS_KEY_PLAY_SPEED, static_cast<int>(SPEED::SPEED_FAST)));
}

void PlayBoard::playSpeedIndex(SPEED value) {
    if (value == playSpeedIndex()) return;
    engine::PlayerPrefs::SetInt(PREFS_KEY_PLAY_SPEED, static_cast<int>(value));
    currentSpeed = FirebaseGostop::GetSpeed(value);
    s_bSpeedLoaded = true;
    // Cards flip at a static speed of their own, so it has to follow the preset here and in
    // InitPlaySpeed.
    Card::openSpeed = currentSpeed.cardFlipSpeed;
    onPlaySpeedIndex.Call(value);
}

void PlayBoard::InitPlaySpeed() {
    currentSpeed = FirebaseGostop::GetSpeed(playSpeedIndex());
    s_bSpeedLoaded = true;
    Card::openSpeed = currentSpeed.cardFlipSpeed;
}

const PlaySpeed& PlayBoard::speed() {
    // Loads on first use, so that a card moved before OnStart gets a real preset and not an empty
    // one.
    if (!s_bSpeedLoaded) InitPlaySpeed();
    return currentSpeed;
}

// ---------------------------------------------------------------- start of a hand

void PlayBoard::StopHandRoutines() {
    // From here on Alive fails for the old hand, and Guard callbacks made in it are ignored as
    // well.
    ++m_iHandSerial;
    StopAllRoutines();
    // A routine cut off in the middle of CoOpenCard does not reach its own reset of the time
    // scale; without this line a slowed last card would leave the next hand slow.
    SetTimeScale(1.f);
    m_bThrowAccepted = false;
    m_bShakeAccepted = false;
}

void PlayBoard::StartPlay(bool bNagari, int iSuperBet) {
    // Nothing of the old hand may run on: its routines stop before any of its cards goes.
    StopHandRoutines();
    if (m_lstCardSpaces.empty()) CollectSpaces();
    isSeeThroughEnemyCards.value(false);
    // A start after a draw adds one and any other start clears the count, so it holds the number
    // of draws in a row.
    s_iNagariCount.Value(bNagari ? Saturate::ToInt(Saturate::Add(s_iNagariCount.Value(), 1)) : 0);
    // At least 1, because this is a factor of totalBetMultiplier and a 0 would make the whole hand
    // worth nothing.
    s_iSuperBet.Value(std::max(1, iSuperBet));
    s_iLastWinScore = 0;
    m_bWaitingTurn = false;
    m_wakeTurn.Notify();
    m_bWaitingConfirm = false;
    m_bWaitingScreenEffects = false;
    s_bWaitingCardChoice = false;
    s_lstCardsToTake.clear();
    m_iRoundNo = 0;
    currentStatus.value(STATUS::DISTRIBUTE);
    CardDeck* deck = m_cardDeck.get();
    // The old hand's cards that can be dealt again go back to the draw pile under new
    // identities: every reference of the old hand to them reads none from here on, so the
    // clearing below passes them by. The others are destroyed.
    if (deck) deck->RecallCards();
    m_player.Initialize();
    m_enemy.Initialize();
    ClearSpaces();
    if (deck) deck->ClearCards();
    // Cards the old hand left on their way between two places go too.
    for (Card* c : gameObject().GetComponentsInChildren<Card>(true))
        if (!c->gameObject().isDestroying() && !(deck && deck->isRecalled(c))) engine::Destroy(&c->gameObject());
    // The shuffle also reads m_bPlayerFirst, which the previous result left behind: a win sets it,
    // a loss clears it and a draw keeps it.
    ShuffleDeck(static_cast<int>(PlayerLevelForShuffle()), isSuperBet());
    StartRoutine(CoDistributeCard(m_iHandSerial));
    onStartPlay.Call();
}

void PlayBoard::ShuffleDeck(int iPlayerLevel, bool bSuperBet) {
    (void)bSuperBet;
    CardDeck* deck = m_cardDeck.get();
    if (!deck) return;
    // The override replaces the choice altogether, so no random number is drawn for it.
    if (shuffleOverride) {
        shuffleOverride(*deck);
        return;
    }
    // Up to level A the deck is shuffled with an advantage argument that depends on the level.
    // Above A a random number chooses between a plain shuffle and the advantage shuffle with a
    // fixed -1.
    const int A = FirebaseGostop::GetAdvantageLevel();
    const int E = FirebaseGostop::GetEqualShuffleLevel();
    const int P = FirebaseGostop::GetEqualShufflePercentMax();
    if (iPlayerLevel > A) {
        const float r = engine::Random::value();
        // The chance of a plain shuffle grows with the progress from A to E, up to P percent: a
        // progress of 0.5 with P at 70 gives 0.5 x 70 / 100 = 0.35, so any r up to 0.35 shuffles
        // plainly.
        if (r <= Tamri::IntExtensions::GetProgress(iPlayerLevel, A, E) * static_cast<float>(P) / 100.f) deck->Shuffle();
        else deck->ShufflePlayerAdvantage(m_bPlayerFirst, -1.f);
    } else {
        // The argument falls as the level nears A: a progress of 0 passes 1, and a progress of
        // 0.75 passes 0.25.
        deck->ShufflePlayerAdvantage(m_bPlayerFirst, 1.f - Tamri::IntExtensions::GetProgress(iPlayerLevel, 1, A));
    }
}

// Puts the card under the board until its place is settled, which is also where StartPlay's sweep
// looks for cards left in flight. Null when there is no draw pile or it gives no card.
Card* PlayBoard::PopCard() {
    CardDeck* deck = m_cardDeck.get();
    if (!deck) return nullptr;
    Card* c = deck->PopCard();
    if (c) c->transform().SetParent(&transform(), Card::KeepsWorldWhenMoved());
    return c;
}

Card* PlayBoard::PopBombCard() {
    CardDeck* deck = m_cardDeck.get();
    return deck ? deck->CreateBombCard() : nullptr;
}

void PlayBoard::ClearSpaces() {
    for (auto& s : m_lstCardSpaces)
        if (CardOpenSpace* x = s.get()) x->ClearCards(true);
}

void PlayBoard::ClearPlayBoard() {
    // The routines stop before the statics are cleared, so none of them goes on with half-cleared
    // state. The statics are cleared even when no board exists.
    if (PlayBoard* b = instance()) b->StopHandRoutines();
    currentStatus.value(STATUS::NONE);
    s_iNagariCount.Value(0);
    s_iSuperBet.Value(0);
    s_iLastWinScore = 0;
    s_bWaitingCardChoice = false;
    s_lstCardsToTake.clear();
    s_bAutoPlay.Value(false);
    isSeeThroughEnemyCards.value(false);
}

// Deals in rounds until the human's hand is full, turns up the table cards, tidies the piles and
// starts the first round. The human's hand alone steers the loop; the computer is dealt to in the
// same rounds.
engine::Routine PlayBoard::CoDistributeCard(uint64_t gen) {
    const int64_t startFrame = engine::Time::frameCount();
    engine::Ref<UserHand> human = m_player.m_hand;
    if (!human) co_return;
    std::vector<UserHand*> order;
    if (m_bPlayerFirst) order = {m_player.hand(), m_enemy.hand()};
    else order = {m_enemy.hand(), m_player.hand()};
    // Counts the rounds that brought the human no card; the third such round ends the deal, which
    // would otherwise loop for ever.
    int guard = 0;
    while (human && human->cardCount() < Defines::Card::Count::MAX_CARD_IN_HAND) {
        const int before = human->cardCount();
        PELMORA_RUN_IN_HAND(gen, CoDistributeRound(gen, order, m_iStartDeliverAmount));
        if (!Alive(gen)) co_return;
        // An empty draw pile gives nothing more.
        if (human->cardCount() == before && ++guard > 2) break;
    }
    PELMORA_RUN_IN_HAND(gen, CoOpenStartCard(gen));
    if (!Alive(gen)) co_return;
    // Bonus cards turned up on the table go to the side that moves first, so its captured area is
    // passed along.
    PELMORA_RUN_IN_HAND(gen, CoMergeCard(gen, m_bPlayerFirst ? m_player.m_deck : m_enemy.m_deck));
    if (!Alive(gen)) co_return;
    PELMORA_WAIT_IN_HAND(gen, speed().cardOpenChecking);
    if (!Alive(gen)) co_return;
    // With instant moves and no waits the whole deal runs inside StartPlay's first step: the
    // first round begins only after StartPlay has told its listeners that the hand began.
    if (engine::Time::frameCount() == startFrame) {
        co_yield nullptr;
        if (!Alive(gen)) co_return;
    }
    if (UserHand* h = human.get()) h->SortCards();
    StartRound();
}

engine::Routine PlayBoard::CoDistributeRound(uint64_t gen, std::vector<UserHand*> order, int amount) {
    // The dealing spans many frames, so the plain pointers are exchanged for references that read
    // none once a hand is destroyed.
    std::vector<engine::Ref<UserHand>> hands(order.begin(), order.end());
    for (auto& h : hands) {
        PELMORA_RUN_IN_HAND(gen, CoDistributeToUser(gen, h, amount));
    }
    if (!Alive(gen)) co_return;
}

engine::Routine PlayBoard::CoDistributeToUser(uint64_t gen, engine::Ref<UserHand> hand, int amount) {
    if (!hand) co_return;
    // The last round may be shorter: with a maximum of 10 and 8 cards held, an amount of 4 deals
    // min(4, 2) = 2.
    const int count = std::min(amount, Defines::Card::Count::MAX_CARD_IN_HAND - hand->cardCount());
    for (int i = 0; i < count; ++i) {
        CardRef card(PopCard());
        if (!card) continue;
        hand->RecieveCard(card.get(), speed().cardMoveDuration);
        // RecieveCard may return while the card is still on its way, so the card counts as dealt
        // only when the hand holds it. The loop also ends when the hand or the card is gone.
        while (hand && card && !hand->IsInHand(card.get())) {
            co_yield hand->wakeOnCard().WaitYield(); // the hand signals when it takes the card
            if (!Alive(gen)) co_return;
        }
        if (Card::instantMotion) continue; // no move to watch: the next card at once
        co_yield nullptr;
        if (!Alive(gen)) co_return;
    }
}

engine::Routine PlayBoard::CoOpenStartCard(uint64_t gen) {
    for (int i = 0; i < m_iStartOpenCardAmount; ++i) {
        // Each start card gets an empty pile of its own whatever its month; CoMergeCard brings
        // equal months together afterwards. Temporary piles are allowed here and emptied there.
        engine::Ref<CardOpenSpace> pile(GetEmtpySpace(true));
        if (!pile) break;
        CardRef card(PopCard());
        if (!card) continue;
        card->isOpened(true);
        PELMORA_RUN_IN_HAND(gen, pile->CoSetCard(card.get(), speed().cardMoveDuration, false, [card] {
            if (card) card->PlayMoveSound();
        }));
        if (!Alive(gen)) co_return;
    }
}

// Returns the last pile below end that needs work, or kNoPile, so that CoMergeCard can walk down
// the list. With months 3, 5 and 3 on piles 0 to 2 it returns 2, because pile 0 already holds
// month 3.
size_t PlayBoard::PileToMerge(size_t end) const {
    // Most piles stay as they are: no bonus card on top and no earlier pile of their month (the
    // pile GetSpace finds for the month is the first that holds it). One pass from the first pile.
    std::array<bool, 13> held{};
    size_t last = kNoPile;
    for (size_t i = 0; i < end && i < m_lstCardSpaces.size(); ++i) {
        const CardOpenSpace* p = m_lstCardSpaces[i].get();
        if (!p) continue;
        const Card* top = p->card();
        if (!top) continue;
        if (top->isBonusPee()) {
            last = i;
            continue;
        }
        bool& earlier = held[static_cast<size_t>(top->number())]; // a month, 1 to 12
        if (earlier) last = i;
        earlier = true;
    }
    return last;
}

// Tidies the table after the deal and after each move. A bonus card on top of a pile goes to
// userDeck and is replaced from the draw pile, a card whose month lies on another pile joins it,
// and cards on temporary piles move to free table piles.
engine::Routine PlayBoard::CoMergeCard(uint64_t gen, engine::Ref<UserDeck> userDeck) {
    auto moveSound = [](CardRef c) {
        return [c] {
            if (c) c->PlayMoveSound();
        };
    };
    // Each search covers just the piles below the last one handled, so the loop ends even though
    // the merging changes piles as it goes.
    for (size_t i = m_lstCardSpaces.size(); (i = PileToMerge(i)) != kNoPile;) {
        engine::Ref<CardOpenSpace> pile = m_lstCardSpaces[i];
        if (!pile) continue;
        CardRef first(pile->card());
        engine::Ref<CardOpenSpace> target;
        bool stop = false;
        // The replacement may itself be a bonus card, so this repeats until an ordinary card lies
        // here or the draw pile is empty.
        while (first && first->isBonusPee()) {
            pile->UnsetCard(first.get(), &transform());
            if (userDeck) {
                PELMORA_RUN_IN_HAND(gen, userDeck->CoRecvCard(first.get(), speed().cardMoveSlowDuration));
            }
            if (!Alive(gen)) co_return;
            CardRef repl(PopCard());
            if (!repl) {
                // At this point first still refers to the bonus card already handed over; stop
                // keeps the code below from moving it as if it lay on the pile.
                stop = true;
                break;
            }
            // Looked up before the replacement lands on this pile. Afterwards the search could
            // find this very pile and miss a later one of the same month.
            target = GetSpace(repl->number(), false);
            repl->isOpened(true);
            if (CardDeck* deck = m_cardDeck.get()) {
                PELMORA_RUN_IN_HAND(gen, CoOpenCard(gen, repl, deck->openTransform(), speed().cardMoveFastDuration,
                                                    speed().cardOpenChecking, 1.f));
            }
            if (!Alive(gen)) co_return;
            if (pile) {
                PELMORA_RUN_IN_HAND(gen,
                                    pile->CoSetCard(repl.get(), speed().cardMoveSlowDuration, false, moveSound(repl)));
            }
            if (!Alive(gen)) co_return;
            first = repl;
        }
        if (stop || !first || !pile) continue;
        // Without a match from a replacement, this finds the first pile of the month. That may be
        // this pile itself, and then nothing moves.
        if (!target) target = GetSpace(first->number(), false);
        if (target && target.get() != pile.get()) {
            pile->UnsetCard(first.get(), &transform());
            PELMORA_RUN_IN_HAND(gen,
                                target->CoSetCard(first.get(), speed().cardMoveSlowDuration, false, moveSound(first)));
            if (!Alive(gen)) co_return;
            // Three or more cards of a month brought together here get the ppeok mark without an
            // owner. A pile that is marked already is left alone, since marking it again would
            // replace its owner.
            if (target && !target->isShit() && target->cardNoCount() > 2) target->SetShit(nullptr);
        }
    }
    // Second pass, for the temporary piles. When no table pile is free, the remaining ones stay
    // where they are.
    for (size_t i = m_lstCardSpaces.size(); i-- > 0;) {
        if (const CardOpenSpace* p = m_lstCardSpaces[i].get(); !p || !p->isTemporarySpace() || p->isEmpty()) continue;
        engine::Ref<CardOpenSpace> pile = m_lstCardSpaces[i];
        engine::Ref<CardOpenSpace> to(GetEmtpySpace(false));
        if (!to) break;
        PELMORA_RUN_IN_HAND(gen, to->CoMoveSpace(pile.get(), speed().cardMoveSlowDuration));
        if (!Alive(gen)) co_return;
    }
}

// ---------------------------------------------------------------- rounds and turns

void PlayBoard::StartRound() {
    ++m_iRoundNo;
    currentStatus.value(STATUS::START_ROUND);
    // CheckRound can reach callbacks that end this hand, so the serial is compared after each
    // call. When it reports a find, the round stops here, and whatever it set off has to ask for
    // the next turn.
    const uint64_t gen = m_iHandSerial;
    if (UserDeck* d = playerDeck()) {
        const bool found = d->CheckRound(this);
        if (found || !Alive(gen)) return;
    }
    if (UserDeck* d = enemyDeck()) {
        const bool found = d->CheckRound(this);
        if (found || !Alive(gen)) return;
    }
    PlayManager::ReqNextTurn();
}

// The status is the only memory of who moved last. With the human first the cycle is START_ROUND,
// PLAYER_TURN, ENEMY_TURN and then a new round; otherwise the two turns change places. In any
// other status, such as a finished hand, the call does nothing.
void PlayBoard::NextTurn() {
    switch (currentStatus.value()) {
    case STATUS::START_ROUND:
        if (m_bPlayerFirst) {
            currentStatus.value(STATUS::PLAYER_TURN);
            StartTurn(m_player);
        } else {
            currentStatus.value(STATUS::ENEMY_TURN);
            StartTurn(m_enemy);
        }
        break;
    case STATUS::PLAYER_TURN:
        if (m_bPlayerFirst) {
            currentStatus.value(STATUS::ENEMY_TURN);
            StartTurn(m_enemy);
        } else {
            PlayManager::ReqStartRound();
        }
        break;
    case STATUS::ENEMY_TURN:
        if (m_bPlayerFirst) {
            PlayManager::ReqStartRound();
        } else {
            currentStatus.value(STATUS::PLAYER_TURN);
            StartTurn(m_player);
        }
        break;
    default: break;
    }
}

void PlayBoard::InitializeTurn() {
    m_bWaitingConfirm = false;
    // Raised before a move is asked for: CanAcceptThrow refuses every card while it is down, and
    // CoWaitThrow would take a lowered flag for a finished move.
    m_bWaitingTurn = true;
    m_bWaitingScreenEffects = false;
    s_bWaitingCardChoice = true;
    m_bThrowAccepted = false;
    m_bShakeAccepted = false;
}

void PlayBoard::StartTurn(CardPlayer& player) {
    InitializeTurn();
    // A side that has to move with no card left means the hand was played out without a stop,
    // which is a draw.
    if (UserHand* h = player.hand(); h && h->cardCount() == 0) {
        DrawGame();
        return;
    }
    s_currentPlayer = player;
    // The request may bring a throw at once, or even end the hand, so the waiting routine starts
    // only if this hand still runs. If the move is already over by then, CoWaitThrow finds the
    // flag down and passes straight on.
    const uint64_t gen = m_iHandSerial;
    PlayManager::ReqProcessTurn();
    if (Alive(gen)) StartRoutine(CoWaitThrow(gen));
}

// Also runs again within a turn, after a bonus card was replaced or when auto play is switched on.
// Clearing the two flags lets the next card be accepted.
void PlayBoard::ProcessTurn() {
    m_bThrowAccepted = false;
    m_bShakeAccepted = false;
    EventOn<Card*> onClick;
    // For the computer the callback stays empty, so clicks on its cards lead to no throw.
    if (s_currentPlayer.isPlayer()) onClick = EventOn<Card*>([](Card* c) { PlayManager::ReqThrowCard(c); });
    s_currentPlayer.ProcessTurn(&m_lstCardSpaces, m_cardDeck.get(), onClick);
}

void PlayBoard::ThrowCard(Card* card) {
    // Set before the routine takes its first step, so that a second request in the same turn is
    // refused at once.
    m_bThrowAccepted = true;
    StartRoutine(CoThrowTurn(m_iHandSerial, s_currentPlayer.m_deck, CardRef(card)));
}

void PlayBoard::OnFinishedScreenEffects() {
    m_bWaitingScreenEffects = false;
    m_wakeScreenEffects.Notify();
}

engine::Routine PlayBoard::CoScreenEffects(uint64_t gen) {
    // The effects begin in this call; a routine is made only when they have not ended in it (with
    // nothing to show them they end at once, twice a turn).
    m_bWaitingScreenEffects = true;
    if (onPlayScreenEffects.isEmpty()) {
        m_bWaitingScreenEffects = false;
        return {};
    }
    onPlayScreenEffects.Call(Guard(&PlayBoard::OnFinishedScreenEffects));
    if (!m_bWaitingScreenEffects) return {};
    // No captures: the routine keeps only its parameters, not the lambda that made it.
    return [](PlayBoard* self, uint64_t gen) -> engine::Routine {
        while (self->m_bWaitingScreenEffects) {
            co_yield self->m_wakeScreenEffects.WaitYield(); // OnFinishedScreenEffects signals
            if (!self->Alive(gen)) co_return;
        }
    }(this, gen);
}

// The second half of a turn, running beside the throw. It sleeps until the move is over, then
// merges the piles, plays the effects, settles go or stop, and after a pause asks for the next
// turn.
engine::Routine PlayBoard::CoWaitThrow(uint64_t gen) {
    const int64_t turnFrame = engine::Time::frameCount();
    while (m_bWaitingTurn) {
        co_yield m_wakeTurn.WaitYield(); // the throw turn signals when it clears the flag
        if (!Alive(gen)) co_return;
    }
    // StopPlayerWin and StopPlayerLose lower the same flag to end the wait; a finished hand must
    // not go on to another turn.
    if (isFinishPlay()) co_return;
    engine::Ref<UserDeck> mover = s_currentPlayer.m_deck;
    PELMORA_RUN_IN_HAND(gen, CoMergeCard(gen, mover));
    if (!Alive(gen)) co_return;
    PELMORA_RUN_IN_HAND(gen, CoScreenEffects(gen));
    if (!Alive(gen)) co_return;
    PELMORA_RUN_IN_HAND(gen, CoCheckGoStop(gen, mover));
    if (!Alive(gen)) co_return;
    PELMORA_RUN_IN_HAND(gen, CoScreenEffects(gen));
    if (!Alive(gen)) co_return;
    PELMORA_WAIT_IN_HAND(gen, speed().turnEndDelay);
    if (!Alive(gen)) co_return;
    // With instant motion a turn still ends in a frame of its own: the next one never begins
    // inside this step (turns would otherwise nest one in another for a whole hand), and whoever
    // looks between frames sees each turn.
    if (Card::instantMotion && engine::Time::frameCount() == turnFrame) {
        co_yield nullptr;
        if (!Alive(gen)) co_return;
    }
    PlayManager::ReqNextTurn();
}

void PlayBoard::SetAutoPlay(bool value) {
    if (value == s_bAutoPlay.Value()) return;
    s_bAutoPlay.Value(value);
    if (!value) return;
    // CoThrowTurn hides the hand, so one that is still shown has not moved yet. Its move is asked
    // for again, now on auto play.
    const UserHand* h = s_currentPlayer.hand();
    if (h && h->isShow()) PlayManager::ReqProcessTurn();
}

void PlayBoard::SeeThroughEnemyCards() {
    UserHand* h = enemyHand();
    if (!h) return;
    for (const auto& c : h->cards())
        if (Card* x = c.get()) x->SeeThrough(true);
    isSeeThroughEnemyCards.value(true);
}

void PlayBoard::SeeThroughDeckCard() {
    if (CardDeck* d = m_cardDeck.get()) d->SeeThrough(true);
}

// ---------------------------------------------------------------- the throw

engine::Routine PlayBoard::CoOpenCard(uint64_t gen, CardRef card, engine::Transform* destination, float openDuration,
                                      float checkDuration, float openSpeed) {
    if (!card) co_return;
    // Scales game time for the move and the look that follows, so a value below 1 shows the card
    // in slow motion.
    SetTimeScale(openSpeed);
    PELMORA_RUN_IN_HAND(gen, card->CoThrowFor(destination, Defines::Card::Size::TYPE::XX_LARGE, openDuration));
    if (!Alive(gen)) co_return;
    PELMORA_WAIT_IN_HAND(gen, checkDuration);
    if (!Alive(gen)) co_return;
    SetTimeScale(1.f);
}

engine::Routine PlayBoard::CoThrowCard(uint64_t gen, CardRef card, engine::Ref<CardOpenSpace> pile, float openDuration,
                                       float landDuration, bool slow) {
    if (!card || !pile) co_return;
    PELMORA_RUN_IN_HAND(gen, pile->CoThrowCard(
                                 card.get(), openDuration,
                                 [pile] {
        if (pile) pile->PlayHitSound();
                                 },
                                 slow ? Defines::Time::LAST_CARD_SLOW_RATIO : 1.f));
    if (!Alive(gen)) co_return;
    PELMORA_RUN_IN_HAND(gen, CoPlayCardEffect(card, CardEffectType::LANDING, landDuration));
    if (!Alive(gen)) co_return;
}

// The counterpart of CoThrowCard for a card flipped from the draw pile, which needs no slow option
// because CoOpenCard has already shown it.
engine::Routine PlayBoard::CoSetCard(uint64_t gen, CardRef card, engine::Ref<CardOpenSpace> pile, float duration,
                                     float landDuration) {
    if (!card || !pile) co_return;
    PELMORA_RUN_IN_HAND(gen, pile->CoSetCard(card.get(), duration, true, [pile] {
        if (pile) pile->PlayHitSound();
    }));
    if (!Alive(gen)) co_return;
    PELMORA_RUN_IN_HAND(gen, CoPlayCardEffect(card, CardEffectType::LANDING, landDuration));
    if (!Alive(gen)) co_return;
}

// The effect manager may supply a routine of its own. When it is not set, or gives none, a plain
// wait of the same length keeps the pace; with nothing to wait for, an empty routine comes back
// and ends at once.
engine::Routine PlayBoard::CoPlayCardEffect(CardRef card, CardEffectType type, float duration) {
    if (m_cardEffectManager && card) {
        engine::Routine r = m_cardEffectManager(card.get(), type, duration);
        if (r.valid()) return r;
    }
    if (Paced(duration) <= 0.0) return {};
    return Tamri::ManagedCoroutine::CoWaitForSeconds(duration);
}

// Plays one move: the thrown card, then a flip from the draw pile, then the takes. The list thrown
// gathers the cards that take from their piles: the thrown card, plus the flipped one if its month
// differs. With no card the move begins at the flip. Lowering m_bWaitingTurn at the end hands over
// to CoWaitThrow.
engine::Routine PlayBoard::CoThrowTurn(uint64_t gen, engine::Ref<UserDeck> area, CardRef card) {
    if (!area) co_return;
    engine::Ref<UserHand> hand(area->hand());
    if (!hand) co_return;
    hand->HideHand();
    CardList thrown;
    engine::Ref<CardOpenSpace> thrownPile;
    const bool human = area->isPlayer();

    if (card) {
        PlayThrowFromHand();
        if (card->number() == Defines::Card::Number::JOKER) {
            // A bonus card is captured at once; the player draws a replacement and moves again.
            card->isOpened(true);
            hand->ThrowCard(card.get(), &transform());
            if (CardDeck* deck = m_cardDeck.get()) {
                PELMORA_RUN_IN_HAND(gen, CoOpenCard(gen, card, deck->openTransform(), speed().cardMoveDuration,
                                                    speed().cardOpenChecking, 1.f));
            }
            if (!Alive(gen)) co_return;
            PELMORA_RUN_IN_HAND(gen, area->CoRecvCard(card.get(), speed().cardMoveSlowDuration));
            if (!Alive(gen)) co_return;
            CardRef repl(PopCard());
            if (repl && hand) {
                hand->RecieveCard(repl.get(), speed().cardMoveSlowDuration);
                while (hand && repl && !hand->IsInHand(repl.get())) {
                    co_yield hand->wakeOnCard().WaitYield(); // the hand signals when it takes the card
                    if (!Alive(gen)) co_return;
                }
            }
            if (PlayManager::stealOnBonusPee().Value()) {
                PELMORA_RUN_IN_HAND(gen, CoStealPee(gen, area, 1));
            }
            if (!Alive(gen)) co_return;
            PELMORA_WAIT_IN_HAND(gen, speed().cardOpenChecking);
            if (!Alive(gen)) co_return;
            // The turn is not over: m_bWaitingTurn stays up, CoWaitThrow sleeps on, and the same
            // side is asked for another card.
            PlayManager::ReqProcessTurn();
            co_return;
        }
        // A bomb card leaves the hand and lands nowhere. With thrown empty and no thrownPile, the
        // move goes on as a flip alone.
        if (card->number() == Defines::Card::Number::BOMB) {
            hand->ThrowCard(card.get(), nullptr);
            engine::Destroy(&card->gameObject());
        } else {
            thrown.reserve(2); // the card, and the flipped card it may come to take with it
            thrown.push_back(card);
            float check = speed().cardOpenChecking;
            // An empty pile will do as well, so a card without a partner still finds a place.
            thrownPile = GetSpace(card->number(), true);
            if (thrownPile) {
                if (card->guideState() == Card::GUIDE_STATE::BOMB) {
                    // The result is a list of its own, so the hand can lose cards while the loop
                    // runs over it.
                    if (auto same = CardExtension::GetCardNoList(&hand->cards(), card->number())) {
                        for (CardRef other : *same) {
                            if (!other || other.get() == card.get()) continue;
                            other->isOpened(true);
                            hand->ThrowCard(other.get(), &transform());
                            PELMORA_RUN_IN_HAND(gen, CoThrowCard(gen, other, thrownPile, check, 0.f, false));
                            if (!Alive(gen)) co_return;
                            // Only the first card of the bomb gets the opening time; the others,
                            // and the chosen card after them, follow without it.
                            check = 0.f;
                            // Each extra card is paid back with a bomb card: a bomb of three cards
                            // returns two, which later serve as moves that only flip.
                            if (hand) hand->AddCard(PopBombCard());
                        }
                        // The mark makes CoTakeCard steal pee when this pile is taken. It is set
                        // without an owner, since this is not a ppeok of either side.
                        if (thrownPile) thrownPile->SetShit(nullptr);
                        area->Bomb();
                    }
                }
                card->isOpened(true);
                hand->ThrowCard(card.get(), &transform());
                // The card has already left the hand, so a count of 0 means that it was the
                // human's last one.
                const bool slow = hand->cardCount() == 0 && human;
                PELMORA_RUN_IN_HAND(gen, CoThrowCard(gen, card, thrownPile, check, speed().cardLandChecking, slow));
                if (!Alive(gen)) co_return;
                if (thrownPile && area && thrownPile->IsSelfShit(area.get())) {
                    PELMORA_RUN_IN_HAND(
                        gen, CoPlayCardEffect(card, CardEffectType::GET_SELF_SHIT, speed().cardEffectDuration));
                }
                if (!Alive(gen)) co_return;
            }
        }
    }

    // Flip, again while the turned-up card is a bonus card.
    for (;;) {
        CardRef flip(PopCard());
        if (!flip) break;
        flip->isOpened(true);
        if (CardDeck* deck = m_cardDeck.get()) {
            const bool last = hand && hand->cardCount() == 0 && human;
            PELMORA_RUN_IN_HAND(
                gen, CoOpenCard(gen, flip, deck->openTransform(), speed().cardMoveDuration, speed().cardOpenChecking,
                                last ? Defines::Time::LAST_CARD_SLOW_RATIO : 1.f));
            if (!Alive(gen)) co_return;
        }
        if (flip->isBonusPee()) {
            // A flipped bonus card is laid on the pile of the thrown card and shares its fate.
            // After a bomb card there is no such pile, and the bonus card is captured directly.
            if (thrownPile) {
                PELMORA_RUN_IN_HAND(
                    gen, CoSetCard(gen, flip, thrownPile, speed().cardMoveFastDuration, speed().cardLandChecking));
                if (!Alive(gen)) co_return;
                // The steal is put off: the mark pays when the pile is taken. Without a pile, the
                // branch below steals right away.
                if (thrownPile && PlayManager::stealOnBonusPee().Value()) thrownPile->SetShit(nullptr);
            } else {
                PELMORA_RUN_IN_HAND(gen, area->CoRecvCard(flip.get(), speed().cardMoveSlowDuration));
                if (!Alive(gen)) co_return;
                if (PlayManager::stealOnBonusPee().Value()) {
                    PELMORA_RUN_IN_HAND(gen, CoStealPee(gen, area, 1));
                }
                if (!Alive(gen)) co_return;
            }
            continue;
        }
        engine::Ref<CardOpenSpace> pile(GetSpace(flip->number(), true));
        PELMORA_RUN_IN_HAND(gen, CoSetCard(gen, flip, pile, speed().cardMoveFastDuration, speed().cardLandChecking));
        if (!Alive(gen)) co_return;
        PELMORA_RUN_IN_HAND(gen, CoProcessKissDoubleShit(gen, area, flip, &thrown));
        if (!Alive(gen)) co_return;
        break;
    }

    PELMORA_RUN_IN_HAND(gen, CoTakeCards(gen, area, std::move(thrown)));
    if (!Alive(gen)) co_return;
    m_bWaitingTurn = false;
    m_wakeTurn.Notify();
}

// ---------------------------------------------------------------- kiss, double, ppeok and takes

engine::Routine PlayBoard::CoProcessKissDoubleShit(uint64_t gen, engine::Ref<UserDeck> area, CardRef card,
                                                   CardList* thrown) {
    m_bWaitingConfirm = false;
    if (!card || !thrown) co_return;
    // What the flip did follows from two things: whether the thrown card has the same month, and
    // how many cards of that month now lie on the pile, both played cards included. Two make a
    // kiss, three a ppeok and four a double.
    const int month = card->number();
    auto it =
        std::find_if(thrown->begin(), thrown->end(), [month](const CardRef& c) { return c && c->number() == month; });
    engine::Ref<CardOpenSpace> pile(GetSpace(month, false));
    if (it == thrown->end()) {
        // A flip of another month than the thrown card plays for itself, so it joins the cards
        // that will take.
        thrown->push_back(card);
        if (pile && area && pile->IsSelfShit(area.get())) {
            PELMORA_RUN_IN_HAND(gen, CoPlayCardEffect(card, CardEffectType::GET_SELF_SHIT, speed().cardEffectDuration));
            if (!Alive(gen)) co_return;
            co_return;
        }
    } else if (pile) {
        switch (pile->cardNoCount()) {
        // Two cards lay there before the thrown and the flipped one came. The mark adds a steal to
        // the take, if the rule is on.
        case 4:
            if (PlayManager::stealOnDouble().Value()) pile->SetShit(nullptr);
            PELMORA_RUN_IN_HAND(gen, CoPlayCardEffect(card, CardEffectType::DOUBLE, speed().cardEffectDuration));
            if (!Alive(gen)) co_return;
            co_return;
        // One card lay there, the thrown card matched it and the flip made it three, so nothing
        // may be taken. The pile remembers the side for IsSelfShit, and the thrown card leaves the
        // list so that CoTakeCards passes the pile by.
        case 3: {
            pile->SetShit(area.get());
            thrown->erase(it);
            if (area) ++area->shitCount();
            PELMORA_RUN_IN_HAND(gen, CoPlayCardEffect(card, CardEffectType::SHIT, speed().cardEffectDuration));
            if (!Alive(gen)) co_return;
            if (m_iRoundNo == 1) {
                // Raised before the request, because the answer may come inside it. Raised
                // afterwards, the flag would stay up and the loop below would wait for ever.
                m_bWaitingConfirm = true;
                PlayManager::ReqFirstShit();
            } else if (area && area->shitCount().Value() >= 3) {
                m_bWaitingConfirm = true;
                PlayManager::ReqThreeShit();
            }
            if (!Alive(gen)) co_return;
            while (m_bWaitingConfirm) {
                co_yield m_wakeConfirm.WaitYield(); // the confirmation signals
                if (!Alive(gen)) co_return;
            }
            co_return;
        }
        // The table had no card of this month, and the flip paired the thrown card.
        case 2:
            if (PlayManager::stealOnKiss().Value()) pile->SetShit(nullptr);
            PELMORA_RUN_IN_HAND(gen, CoPlayCardEffect(card, CardEffectType::KISS, speed().cardEffectDuration));
            if (!Alive(gen)) co_return;
            co_return;
        default: break;
        }
    }
    // Reached by moves without a special effect; the other branches have already spent the
    // effect's time.
    PELMORA_WAIT_IN_HAND(gen, speed().cardLandChecking);
    if (!Alive(gen)) co_return;
}

engine::Routine PlayBoard::CoTakeCards(uint64_t gen, engine::Ref<UserDeck> area, CardList thrown) {
    if (thrown.empty()) co_return;
    for (CardRef c : thrown) {
        PELMORA_RUN_IN_HAND(gen, CoTakeCard(gen, area, c));
    }
    if (!Alive(gen)) co_return;
    if (!area) co_return;
    const UserHand* hand = area->hand();
    // Checked after all takes, because the flipped card may be the one that clears the table.
    // Sweeping it with the last card of the hand does not count.
    if (isCleanBoard() && hand && hand->cardCount() > 0) {
        onCleanBoard.Call();
        if (!Alive(gen)) co_return;
        if (PlayManager::stealOnClean().Value()) {
            PELMORA_RUN_IN_HAND(gen, CoStealPee(gen, area, 1));
        }
        if (!Alive(gen)) co_return;
        PELMORA_WAIT_IN_HAND(gen, speed().cardLandChecking);
        if (!Alive(gen)) co_return;
    }
}

engine::Routine PlayBoard::CoReceiveCards(uint64_t gen, engine::Ref<UserDeck> area, CardList cards) {
    // Each card begins its move, then the next one follows after cardMoveDuration; the begun
    // moves go on meanwhile (a move that ends in its first step, an instant one, is not kept).
    std::vector<engine::Routine> moves;
    for (CardRef c : cards) {
        if (!c || !area) continue;
        if (engine::Routine move = area->CoRecvCard(c.get(), speed().cardMoveSlowDuration); move.MoveNext()) {
            if (moves.empty()) moves.reserve(cards.size());
            moves.push_back(std::move(move));
        }
        const float wait = static_cast<float>(Paced(speed().cardMoveDuration));
        if (!(wait > 0.f)) continue;
        for (auto w = Tamri::ManagedCoroutine::CoWaitForSeconds(wait); w.MoveNext();) {
            co_yield nullptr;
            if (!Alive(gen)) co_return;
            // The begun moves are not routines of the engine, so they advance only when they are
            // stepped here, once per frame of the wait.
            Tamri::EnumerableExtensions::MoveNext(moves);
        }
    }
    // The moves still going end together.
    if (!moves.empty()) PELMORA_RUN_IN_HAND(gen, Tamri::EnumerableExtensions::CoWaitEnumerators(std::move(moves)));
}

// Takes for one played card. ProcessCardChoice fills s_lstCardsToTake from the card's pile, at
// once or after the human has chosen; then open card types are settled, the cards move to the
// captured area, and a marked pile pays its steal.
engine::Routine PlayBoard::CoTakeCard(uint64_t gen, engine::Ref<UserDeck> area, CardRef card) {
    if (!area || !card) co_return;
    engine::Ref<CardOpenSpace> pile(GetSpace(card->number(), false));
    if (!pile) co_return;
    ProcessCardChoice(card.get(), &pile->cards());
    while (s_bWaitingCardChoice) {
        co_yield s_wakeCardChoice.WaitYield(); // the choice signals when it is made
        if (!Alive(gen)) co_return;
    }
    // Nothing matched, for instance a card alone on its pile: it stays on the table.
    if (s_lstCardsToTake.empty()) co_return;
    // Taken over: the next choice starts from a cleared list.
    CardList take = std::move(s_lstCardsToTake);
    s_lstCardsToTake.clear();
    for (CardRef c : take) {
        // A card that passes CheckGroup needs its type settled before it moves. The human is asked
        // through an event, while for the computer a request goes out.
        if (!c || !c->CheckGroup()) continue;
        if (area->isPlayer()) onChoiceCardType.Call(c.get());
        else PlayManager::ReqSelectCardType(c.get());
        if (!Alive(gen)) co_return;
        while (c && c->isTypeSelecting()) {
            co_yield c->wakeOnType().WaitYield(); // the card signals when its type is set
            if (!Alive(gen)) co_return;
        }
    }
    if (!pile) co_return;
    // The cards still there move on, in their order; the list is compacted in place.
    size_t moving = 0;
    for (size_t i = 0; i < take.size(); ++i) {
        CardRef c = take[i];
        if (!c) continue;
        pile->UnsetCard(c.get(), &transform());
        take[moving++] = c;
    }
    take.resize(moving);
    PELMORA_RUN_IN_HAND(gen, CoReceiveCards(gen, area, std::move(take)));
    if (!Alive(gen)) co_return;
    // The mark belongs to the pile and outlasts the cards just taken. The amount is read before
    // ClearShit, which keeps the next cards on this pile from paying again.
    if (pile && pile->isShit()) {
        const int score = pile->GetShitScore(area.get());
        PELMORA_RUN_IN_HAND(gen, CoStealPee(gen, area, score));
        if (!Alive(gen)) co_return;
        if (pile) pile->ClearShit();
    }
    if (!Card::instantMotion) co_yield nullptr;
}

// Moves pee from the opponent's captured area to this one, and does nothing when there is no
// opponent or no pee group. All chosen cards leave the group before the first one travels, in the
// same way as captured cards.
engine::Routine PlayBoard::CoStealPee(uint64_t gen, engine::Ref<UserDeck> area, int value) {
    if (!area) co_return;
    UserDeck* enemy = area->enemyDeck();
    if (!enemy) co_return;
    CardGroup* group = enemy->GetGroup(Card::TYPE::PEE_A);
    if (!group) co_return;
    CardList stolen = CardExtension::GetPeeCard(&group->cards(), value);
    for (CardRef c : stolen)
        if (c) group->UnsetCard(c.get(), &transform());
    PELMORA_RUN_IN_HAND(gen, CoReceiveCards(gen, area, std::move(stolen)));
    if (!Alive(gen)) co_return;
}

void PlayBoard::ClearSelectCard() {
    s_bWaitingCardChoice = true;
    s_lstCardsToTake.clear();
}

void PlayBoard::OnSelectCards(const CardList* cards) {
    // Replaces the picks, where OnSelectCard adds to them. A null list ends the choice without
    // adding anything.
    if (cards) s_lstCardsToTake = *cards;
    s_bWaitingCardChoice = false;
    s_wakeCardChoice.Notify();
}

// Adds one card to the picks. With bFinish false the choice stays open for more; with true
// CoTakeCard is woken, also when card is null.
void PlayBoard::OnSelectCard(Card* card, bool bFinish) {
    if (card) s_lstCardsToTake.emplace_back(card);
    if (!bFinish) return;
    s_bWaitingCardChoice = false;
    s_wakeCardChoice.Notify();
}

// Decides by the number of cards of the month on the pile, the played card included. Two or four
// take everything, three leave a choice between the other two, and a single card takes at most the
// bonus cards lying with it.
void PlayBoard::ProcessCardChoice(Card* card, const CardList* pileCards) {
    ClearSelectCard();
    if (card && pileCards) {
        const int month = card->number();
        const int count = CardExtension::GetCardNoCount(pileCards, month);
        if (count == 2 || count >= 4) {
            // The whole pile is passed on, so bonus cards lying on it come along.
            OnSelectCards(pileCards);
            return;
        }
        const bool onPile = CardExtension::IsCardContains(pileCards, card);
        if (count == 3 && onPile) {
            // The played card and the bonus cards are certain and are picked first; what remains
            // open is which of the two other cards of the month goes with them.
            CardList candidates;
            for (const auto& c : *pileCards)
                if (c && c->number() == month && c.get() != card) candidates.push_back(c);
            for (const auto& c : *pileCards)
                if (c && c->isBonusPee()) OnSelectCard(c.get(), false);
            OnSelectCard(card, false);
            if (candidates.size() >= 2) {
                Card* a = candidates[0].get();
                Card* b = candidates[1].get();
                if (a->isPee() && b->isPee()) {
                    // Two pee need no question: the higher value is taken, so of 1 and 2 the 2
                    // goes. On a tie it is the later card of the pile.
                    OnSelectCard(b->peeScore() >= a->peeScore() ? b : a, true);
                } else if (currentStatus.value() == STATUS::PLAYER_TURN) {
                    // The choice stays open after this call. CoTakeCard sleeps until the answer
                    // finishes it, for example through OnSelectCard with bFinish.
                    onAskCardChoice.Call(CardList{candidates[0], candidates[1]});
                } else {
                    // The computer takes the candidate that lies first on the pile.
                    OnSelectCard(a, true);
                }
            } else {
                s_bWaitingCardChoice = false;
                s_wakeCardChoice.Notify();
            }
            return;
        }
    }
    // No pair was made, but bonus cards on the pile can still be taken; without them the choice
    // ends empty.
    auto bonus = pileCards ? CardExtension::GetCardNoList(pileCards, Defines::Card::Number::JOKER) : std::nullopt;
    if (card && bonus) OnSelectCards(&*bonus);
    else OnSelectCards(nullptr);
}

// ---------------------------------------------------------------- go/stop

engine::Routine PlayBoard::CoCheckGoStop(uint64_t gen, engine::Ref<UserDeck> area) {
    if (!area) co_return;
    if (area->CheckGoStop()) {
        const UserHand* hand = area->hand();
        // With no card left there is nothing to go on with, so the hand is stopped without a
        // choice and without the stop call of YellStop.
        if (!hand || hand->cardCount() == 0) {
            PlayManager::ReqStopPlay(false);
        } else if (area->isPlayer()) {
            engine::Ref<PlayBoard> self(this);
            const uint64_t serial = m_iHandSerial;
            // Like Guard, but with a test that the hand is still being played, so an answer that
            // comes after a stop does nothing.
            EventOn<> go([self, serial] {
                if (self && self->m_iHandSerial == serial && isPlaying()) PlayManager::ReqGoPlay();
            });
            onChoiceGoStop.Call(area.get(), area->enemyDeck(), go, Guard(&PlayBoard::YellStop));
        } else {
            const UserDeck* human = area->enemyDeck();
            // The computer weighs only the human's total score: at 4 it stops, at 3 it still goes
            // on.
            if (human && human->totalScore() > 3) YellStop();
            else PlayManager::ReqGoPlay();
        }
        if (!Alive(gen)) co_return;
    }
    // Holds the turn until the go is carried out, so that the next side cannot move while the
    // question is still open.
    while (area && area->isWaitGoStop()) {
        co_yield area->wakeOnGo().WaitYield(); // the deck signals when it plays on
        if (!Alive(gen)) co_return;
    }
}

void PlayBoard::YellStop() {
    // An answer that comes after the hand has ended has nothing left to stop.
    if (!isPlaying()) return;
    StartRoutine(CoYellStop(m_iHandSerial));
}

// Announces the stop first and asks for the settlement only when the screen effects are over, so
// that the result does not cover them.
engine::Routine PlayBoard::CoYellStop(uint64_t gen) {
    onStop.Call();
    if (!Alive(gen)) co_return;
    // Raised before the call, since a listener may finish the effects inside it.
    m_bWaitingScreenEffects = true;
    if (onPlayScreenEffects.isEmpty()) {
        // Nothing shows them: they are over at once.
        m_bWaitingScreenEffects = false;
        PlayManager::ReqStopPlay(true);
        co_return;
    }
    onPlayScreenEffects.Call(Guard(&PlayBoard::OnFinishedScreenEffects));
    while (m_bWaitingScreenEffects) {
        co_yield m_wakeScreenEffects.WaitYield(); // OnFinishedScreenEffects signals
        if (!Alive(gen)) co_return;
    }
    PlayManager::ReqStopPlay(true);
}

void PlayBoard::StopPlayerWin(const ResultInfo& resultInfo, bool bCallResult) {
    s_iLastWinScore = resultInfo.totalScore();
    // The hand can end in the middle of a turn; this releases CoWaitThrow, which then sees the
    // finished status and ends.
    m_bWaitingTurn = false;
    m_wakeTurn.Notify();
    currentStatus.value(STATUS::WIN);
    // The winner opens the next hand: true here, false in StopPlayerLose.
    m_bPlayerFirst = true;
    SetAutoPlay(false);
    // With bCallResult false the state is settled all the same, but no result is announced.
    if (bCallResult) onPlayerWin.Call(resultInfo);
}

void PlayBoard::StopPlayerLose(const ResultInfo& resultInfo, bool bCallResult) {
    m_bWaitingTurn = false;
    m_wakeTurn.Notify();
    currentStatus.value(STATUS::LOSE);
    m_bPlayerFirst = false;
    SetAutoPlay(false);
    if (bCallResult) onPlayerLose.Call(resultInfo);
}

// ---------------------------------------------------------------- chongtong

void PlayBoard::ReqChongtong(CombiInfoPtr combination, bool bPlayerWin) {
    PlayBoard* b = instance();
    engine::Ref<PlayBoard> self(b);
    const uint64_t serial = b ? b->m_iHandSerial : 0;
    // The answer counts only for the same hand and while the round is still at its start. One that
    // arrives after play has moved on does nothing.
    EventOn<bool> confirm([self, serial, bPlayerWin](bool stop) {
        PlayBoard* x = self.get();
        if (!x || x->m_iHandSerial != serial || currentStatus.value() != STATUS::START_ROUND) return;
        if (bPlayerWin) OnConfirmChongtongWin(stop);
        else OnConfirmChongtongLose(stop);
    });
    onChongtong.Call(combination, bPlayerWin, confirm);
}

void PlayBoard::OnConfirmChongtongWin(bool bStop) {
    PlayBoard* b = instance();
    if (!b) return;
    if (bStop) b->StopChongtong();
    else b->GoChongtong();
}

// The answer's value is ignored: a chongtong of the computer ends the hand in any case.
void PlayBoard::OnConfirmChongtongLose(bool) {
    PlayBoard* b = instance();
    if (!b) return;
    if (UserDeck* d = b->enemyDeck()) d->StopGame(true);
    // The find came at the start of a round, when neither side was on turn. The status is set so
    // that the stop request meets the turn of the side that stops, as StopChongtong does for the
    // human.
    currentStatus.value(STATUS::ENEMY_TURN);
    PlayManager::ReqStopPlay(false);
}

void PlayBoard::StopChongtong() {
    if (UserDeck* d = playerDeck()) d->StopGame(true);
    currentStatus.value(STATUS::PLAYER_TURN);
    PlayManager::ReqStopPlay(false);
}

void PlayBoard::GoChongtong() { StartRoutine(CoKeepGoChongtong(m_iHandSerial)); }

// Plays on after the human's chongtong: the area is told of the go, any pile with all four cards
// of a month is captured, and the round continues with its first turn.
engine::Routine PlayBoard::CoKeepGoChongtong(uint64_t gen) {
    engine::Ref<UserDeck> area = m_player.m_deck;
    if (!area) {
        // Even without a captured area the next turn is requested, or the round would stand still.
        PlayManager::ReqNextTurn();
        co_return;
    }
    area->GoGame(true);
    for (auto& s : m_lstCardSpaces) {
        engine::Ref<CardOpenSpace> pile = s;
        if (!pile || pile->cardNoCount() < 4) continue;
        // A copy, because UnsetCard changes the pile's own list while the loop runs.
        CardList cards = pile->cards();
        for (CardRef c : cards)
            if (c) pile->UnsetCard(c.get(), &transform());
        PELMORA_RUN_IN_HAND(gen, CoReceiveCards(gen, area, std::move(cards)));
        if (!Alive(gen)) co_return;
    }
    PlayManager::ReqNextTurn();
}

// ---------------------------------------------------------------- draw and ppeok results

void PlayBoard::DrawGame() {
    currentStatus.value(STATUS::DRAW);
    SetAutoPlay(false);
    onDraw.Call(Guard(&PlayBoard::OnConfirmDraw));
}

// Starts the next hand as one that follows a draw, which raises the nagari count, and keeps the
// present super bet. The status test drops a confirmation that comes after the draw has been left.
void PlayBoard::OnConfirmDraw() {
    if (currentStatus.value() != STATUS::DRAW) return;
    PlayManager::ReqStartPlay(true, s_iSuperBet.Value());
}

void PlayBoard::FirstShit(int64_t money) {
    // CoProcessKissDoubleShit tests the flag after its request returns, so lowering it within that
    // request needs no signal. With a listener, the confirmation does both.
    if (onFirstShit.isEmpty()) {
        m_bWaitingConfirm = false;
        return;
    }
    onFirstShit.Call(money, Guard(&PlayBoard::OnConfirmFirstShit));
}

// A third ppeok ends the game instead of resuming it: OnConfirmThreeShit asks for the finish step.
// It therefore has to run with or without a popup.
void PlayBoard::ThreeShit(int64_t money) {
    if (onThreeShit.isEmpty()) {
        OnConfirmThreeShit();
        return;
    }
    onThreeShit.Call(money, Guard(&PlayBoard::OnConfirmThreeShit));
}

void PlayBoard::OnConfirmFirstShit() {
    m_bWaitingConfirm = false;
    m_wakeConfirm.Notify();
}

void PlayBoard::OnConfirmThreeShit() {
    m_bWaitingConfirm = false;
    m_wakeConfirm.Notify();
    PlayManager::ReqFinishGame();
}

// ---------------------------------------------------------------- card choice

namespace {

// Returns the first card that passes the test. In ChoiceThowCard the order of these calls is
// therefore the order of preference, and the order in the hand breaks ties.
template<class Pred> Card* FirstIn(const CardList& cards, Pred pred) {
    for (const auto& c : cards)
        if (Card* x = c.get(); x && pred(x)) return x;
    return nullptr;
}

// True while the deck has not scored in the named combination; one that cannot be found counts as
// not scored.
bool CombiMissingOrZero(const UserDeck* deck, const char* name) {
    const CombiInfo* info = deck->FindCombiInfo(name);
    return !info || info->score() < 1;
}

} // namespace

// Tries the rules A to D in order and returns the first card found, so moving a rule changes the
// play. Null comes back when the hand, the area or the opponent is missing, or when the hand holds
// no card.
Card* PlayBoard::ChoiceThowCard(UserHand* hand, UserDeck* deck, const CardSpaceList* spaces) {
    if (!hand || !deck) return nullptr;
    UserDeck* opponent = deck->enemyDeck();
    if (!opponent) return nullptr;
    const CardList& cards = hand->cards();
    using GS = Card::GUIDE_STATE;
    const int JOKER = Defines::Card::Number::JOKER;
    const int BOMB_CARD = Defines::Card::Number::BOMB;
    auto state = [](GS s) { return [s](const Card* c) { return c->guideState() == s; }; };
    auto joker = [JOKER](const Card* c) { return c->number() == JOKER; };
    // The piles do not change while the choice is made: each month's pile is looked up once.
    CardSpaceIndex piles(spaces);
    auto pileOf = [&](int number) -> const CardOpenSpace* { return piles.GetSpace(number); };
    // True for a card whose month has a pile on the table with a shitCount above 0.
    auto marked = [&](const Card* c) {
        const CardOpenSpace* s = pileOf(c->number());
        return s && s->shitCount() > 0;
    };
    // Prefers the moves that can bring stolen pee: a bonus card, then a bomb, then a card for a
    // marked pile.
    auto aggressive = [&]() -> Card* {
        if (Card* c = FirstIn(cards, joker)) return c;
        if (Card* c = FirstIn(cards, state(GS::BOMB))) return c;
        return FirstIn(cards, marked);
    };

    // A. The opponent has called go.
    if (opponent->goCount().Value() >= 1)
        if (Card* c = aggressive()) return c;

    // B. The human on auto play against an opponent whose every captured pee is double pee.
    const CardGroup* oppPee = opponent->GetGroup(Card::TYPE::PEE_A);
    if (deck->isPlayer() && oppPee && !oppPee->isEmpty()) {
        // A single pee worth less than 2 is enough to drop this rule. When it holds, the opponent
        // has no single pee to give up, so a steal hits a double one.
        bool allDouble = true;
        for (const auto& c : oppPee->cards())
            if (c && c->peeScore() < 2) allDouble = false;
        if (allDouble)
            if (Card* c = aggressive()) return c;
    }

    // C. Something can be taken.
    Card* first = FirstIn(cards, [](const Card* c) { return c->isCardGettable(); });
    // Kept as the last resort of this rule, for a card that can take something but fits none of
    // the preferences below.
    if (first) {
        // Looks first at what lies on the piles, a gwang or a double pee. The loop goes card by
        // card, so an earlier hand card that wins a double pee beats a later one that wins a
        // gwang.
        for (const auto& hc : cards) {
            Card* x = hc.get();
            if (!x || x->guideState() != GS::AVAILABLE) continue;
            const CardOpenSpace* s = pileOf(x->number());
            if (!s) continue;
            if (FirstIn(s->cards(), [](const Card* c) { return c->type() == Card::TYPE::GWANG; })) return x;
            if (FirstIn(s->cards(), [](const Card* c) { return c->peeScore() >= 2; })) return x;
        }
        auto available = state(GS::AVAILABLE);
        // Next counts the worth of the hand card itself, which is brought home by the take: a
        // gwang, then a double pee, then any available card.
        if (Card* c = FirstIn(cards, [&](const Card* c) { return available(c) && c->type() == Card::TYPE::GWANG; }))
            return c;
        if (Card* c = FirstIn(cards, [&](const Card* c) { return available(c) && c->peeScore() >= 2; })) return c;
        if (Card* c = FirstIn(cards, available)) return c;
        // Moves made for stealing are considered here only if the opponent has captured some pee.
        if (oppPee && !oppPee->isEmpty())
            if (Card* c = aggressive()) return c;
        if (Card* c = FirstIn(cards, state(GS::FIXED_AVAILABLE))) return c;
        // A bomb card only flips, so it keeps the real cards in the hand for a later turn.
        if (Card* c = FirstIn(cards, [BOMB_CARD](const Card* c) { return c->number() == BOMB_CARD; })) return c;
        return first;
    }

    // D. Nothing can be taken.
    if (Card* c = FirstIn(cards, state(GS::FIXED))) return c;
    // Neither a bonus card nor a bomb card lays a month card on the table, so they give the
    // opponent nothing to take.
    if (Card* c = FirstIn(cards, joker)) return c;
    if (Card* c = FirstIn(cards, [BOMB_CARD](const Card* c) { return c->number() == BOMB_CARD; })) return c;
    // A month the opponent has shaken is kept off the table as long as another card will do.
    auto notShaken = [opponent](const Card* c) { return !opponent->IsShakedNumber(c->number()); };
    // The pee test leaves out a mung card that is worth something as pee.
    auto mungNoPee = [](const Card* c) { return c->type() == Card::TYPE::MUNG && c->peeScore() <= 0; };
    auto ddee = [](const Card* c) { return c->type() == Card::TYPE::DDEE; };
    auto pee1 = [](const Card* c) { return c->peeScore() == 1; };
    auto shake = state(GS::SHAKE);
    // Gives away a kind in which the opponent has not scored yet, in the order mung, ddee, single
    // pee. Within a kind a card marked SHAKE goes first, then one of a month the opponent has not
    // shaken.
    if (CombiMissingOrZero(opponent, "멍")) {
        if (Card* c = FirstIn(cards, [&](const Card* c) { return mungNoPee(c) && shake(c); })) return c;
        if (Card* c = FirstIn(cards, [&](const Card* c) { return mungNoPee(c) && notShaken(c); })) return c;
    }
    if (CombiMissingOrZero(opponent, "띠")) {
        if (Card* c = FirstIn(cards, [&](const Card* c) { return ddee(c) && shake(c); })) return c;
        if (Card* c = FirstIn(cards, [&](const Card* c) { return ddee(c) && notShaken(c); })) return c;
    }
    if (CombiMissingOrZero(opponent, "피")) {
        if (Card* c = FirstIn(cards, [&](const Card* c) { return pee1(c) && shake(c); })) return c;
        if (Card* c = FirstIn(cards, [&](const Card* c) { return pee1(c) && notShaken(c); })) return c;
    }
    // The same order once more without regard to the opponent's scores, for a hand that offered
    // nothing above.
    if (Card* c = FirstIn(cards, [&](const Card* c) { return mungNoPee(c) && notShaken(c); })) return c;
    if (Card* c = FirstIn(cards, [&](const Card* c) { return ddee(c) && notShaken(c); })) return c;
    if (Card* c = FirstIn(cards, [&](const Card* c) { return pee1(c) && notShaken(c); })) return c;
    if (Card* c = FirstIn(cards, notShaken)) return c;
    // What is left belongs to months the opponent has shaken, but a card has to be thrown, so the
    // first one goes.
    return FirstIn(cards, [](const Card*) { return true; });
}

} // namespace Pelmora
