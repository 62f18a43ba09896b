/*
 * Lets the base button finish its own first-run step before handing it the game's texts and store
 * link.
 */
#include "ui/game/UIButtonShareGostop.h"

#include "game/rules/Defines.h"

namespace Pelmora {

void UIButtonShareGostop::OnFirstRun() {
    Tamri::UIButtonShare::OnFirstRun();
    Initialize(Defines::Text::SHARE_GAME_MESSAGE, Defines::Text::SHARE_GAME_SUBJECT, Defines::Text::SHARE_GAME_TITLE,
               Defines::Store::MARKET_URL());
}

} // namespace Pelmora
