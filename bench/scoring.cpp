// Rules core: scoring a captured-card area after one added card, and building and shuffling a
// draw pile. Headless, no rendering.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/res/Resources.h"
#include "framework/StaticReset.h"
#include "game/rules/Calculator.h"
#include "game/rules/Card.h"
#include "game/rules/CardDeck.h"
#include "game/rules/CardGroup.h"
#include "game/rules/RulesData.h"
#include "game/rules/UserDeck.h"
#include "platform/Files.h"

namespace {

using namespace Pelmora;

struct Table {
    PlayerDeck* human = nullptr;
    EnemyDeck* computer = nullptr;
    CardDeck* pile = nullptr;

    Table() {
        Tamri::ResetAll();
        platform::Files::SetAssetsDir(engine::Resources::SourceAssets());
        std::string error;
        if (!RulesData::Load(&error)) throw std::runtime_error(error);
        Card::instantMotion = true;
        engine::Random::Seed(1);
        human = engine::GameObject::Create("PlayerDeck")->AddComponent<PlayerDeck>();
        computer = engine::GameObject::Create("EnemyDeck")->AddComponent<EnemyDeck>();
        RulesData::BuildDeck(*human, true);
        RulesData::BuildDeck(*computer, false);
        RulesData::LinkDecks(*human, *computer);
        pile = engine::GameObject::Create("Deck")->AddComponent<CardDeck>();
        RulesData::SetupCardDeck(*pile);
        engine::Engine::Tick(1.0 / 60.0);
        human->InitDeck();
        computer->InitDeck();
    }
    ~Table() { Tamri::ResetAll(); }
    Card* Give(UserDeck* deck, int id) {
        Card* c = Card::Instantiate(RulesData::GetPrefab(id), nullptr);
        deck->GetGroup(c->type())->SetCard(c);
        return c;
    }
};

// A mid-hand position: both players hold brights, animals, ribbons and pee; then one pee card
// enters the human's pee group (and leaves it again, which is scored the same way).
void BM_ScoreAfterOneCard(benchmark::State& state) {
    Table t;
    for (int id : {100, 300, 201, 401, 102, 202, 103, 104, 203, 204, 303, 304, 403}) t.Give(t.human, id);
    for (int id : {800, 801, 501, 602, 902, 503, 504, 603, 604, 703, 704, 803, 804}) t.Give(t.computer, id);
    Card* card = Card::Instantiate(RulesData::GetPrefab(1105), nullptr);
    CardGroup* pee = t.human->GetGroup(Card::TYPE::PEE_A);
    for (auto _ : state) {
        pee->SetCard(card);
        benchmark::DoNotOptimize(t.human->score().Value());
        pee->UnsetCard(card, nullptr);
        benchmark::DoNotOptimize(t.human->score().Value());
    }
    state.SetItemsProcessed(state.iterations() * 2);
    state.SetLabel("items = scored card changes");
}
BENCHMARK(BM_ScoreAfterOneCard);

// The same with the card completing a set and the opponent's penalty re-checked in the chain.
void BM_ScoreCompletingACombination(benchmark::State& state) {
    Table t;
    for (int id : {102, 202, 402, 502}) t.Give(t.human, id);
    for (int id : {503, 504, 603, 604, 703, 704, 803, 804, 903, 904}) t.Give(t.human, id);
    for (int id : {103, 104}) t.Give(t.computer, id);
    Card* card = Card::Instantiate(RulesData::GetPrefab(302), nullptr);
    CardGroup* ribbons = t.human->GetGroup(Card::TYPE::DDEE);
    for (auto _ : state) {
        ribbons->SetCard(card);
        ribbons->UnsetCard(card, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ScoreCompletingACombination);

void BM_BuildAndShuffleDrawPile(benchmark::State& state) {
    Table t;
    const int build = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (build == 0) t.pile->Shuffle();
        else if (build == 1) t.pile->ShufflePlayerAdvantage(true, 1.f);
        else t.pile->ShuffleEnemyDisadvantage(true);
        benchmark::DoNotOptimize(t.pile->remainCardCount());
        engine::Engine::Tick(1.0 / 60.0); // the previous pile's cards are destroyed at the frame's end
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(build == 0 ? "plain" : build == 1 ? "player advantage" : "enemy disadvantage");
}
BENCHMARK(BM_BuildAndShuffleDrawPile)->Arg(0)->Arg(1)->Arg(2);

} // namespace
