#pragma once
// The game's own objects of the one scene, built in code: the board with its piles, draw pile,
// hands and captured-card areas, and the flow's components (the flow manager with the computer
// opponent, the analytics and remote-configuration components, and the service components the
// flow calls). The screens add their own objects beside these.
namespace Pelmora {

class PlayBoard;
class AIPlayManager;

struct GameScene {
    GameScene() = delete;
    // Reads the rules data when needed. None when it cannot be read.
    static PlayBoard* BuildBoard();
    static AIPlayManager* BuildFlow();
    // Both of the above.
    static PlayBoard* Build();

    static constexpr int kTablePiles = 12; // one per month
    static constexpr int kTemporaryPiles = 2; // after them in the list
};

} // namespace Pelmora
