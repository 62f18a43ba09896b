#pragma once
// The scene objects of the screens around the table: the queued full-screen effects, the options
// panel with its rule buttons and its opening button, and the records window.

namespace Pelmora {

// Builds them on their own canvases (the effects above the table, the options above the effects
// and below the game's popups, so the backup question shows over the panel).
void BuildSideScreens();

} // namespace Pelmora
