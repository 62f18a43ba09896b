#pragma once
// Builds every screen object of the game scene: the card table in landscape (the board's piles,
// draw pile, hands and captured-card groups placed and drawn), the header and counters, the play
// menu, and every popup that answers the board and the flow. Call it while the scene is built,
// after the board (GameScene::Build); without a board only the screens are made.
namespace Pelmora {

void BuildGameScreens();

} // namespace Pelmora
