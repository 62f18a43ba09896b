#include "game/rules/IPlayBoard.h"

#include "framework/StaticReset.h"
#include "framework/TimeManager.h"

namespace Pelmora {

namespace {

// The host without a board: only the defaults of the interface.
class NoBoard final : public IPlayBoard {
public:
    int roundNo() const override { return 0; }
    bool isPlayerFirst() const override { return true; }
    UserHand* playerHand() const override { return nullptr; }
    UserHand* enemyHand() const override { return nullptr; }
    UserDeck* playerDeck() const override { return nullptr; }
    UserDeck* enemyDeck() const override { return nullptr; }
    const CardSpaceList& openSpaces() const override { return m_spaces; }

private:
    // Stays empty; it exists because openSpaces returns a reference, which needs an object that
    // outlives the call.
    CardSpaceList m_spaces;
};

const Tamri::StaticReset kResetIPlayBoard(
    "IPlayBoard", [] { IPlayBoard::SetCurrent(nullptr); }, Tamri::StaticReset::Stage::GameRules);

} // namespace

// The choice is made anew on each call, so a reference kept across SetCurrent may still name the
// earlier board.
IPlayBoard& IPlayBoard::Host() {
    static NoBoard s_noBoard;
    return s_current ? *s_current : s_noBoard;
}

void IPlayBoard::SetTimeScale(float scale) { Tamri::TimeManager::SetTimeScale(scale); }

} // namespace Pelmora
