#pragma once
// Hwatu card faces, backs, bonus cards and the bomb placeholder, painted with cairo.
//
// Card identity is month * 100 + type (0 bright, 1 animal, 2 ribbon, 3 and 4 pee, 5 double pee).
// The Paint* operations paint a fresh picture every call; the Get* operations paint once per
// (picture, size) and then hand out the same shared buffer.
#include "ui/game/art/PaintedImage.h"
#include <memory>
#include <vector>

namespace Pelmora {

class CardArt {
public:
    using Ptr = std::shared_ptr<const PaintedImage>;

    // Height / width of a card as we paint it.
    static constexpr double kAspect = 1.6;
    static int HeightFor(int width);

    // The 48 month cards, January first, in the order bright, animal, ribbon, pee, double pee.
    static const std::vector<int>& AllCardIds();
    // True for the 48 month card ids, any bonus card (number 15) and the bomb placeholder (20).
    static bool IsPaintable(int cardId);

    // A month card face. Number 15 paints a bonus card of pee value 2 (use PaintBonus for
    // another value); number 20 paints the bomb placeholder. An id that is not paintable gives
    // an empty picture, as does a size below 1.
    static PaintedImage Paint(int cardId, int width, int height);
    // A bonus card showing its pee value (2 or 3 in the deck; any value 1..9 is drawn).
    static PaintedImage PaintBonus(int peeValue, int width, int height);
    // The back; seeThrough paints it half transparent, so a face drawn beneath shows through.
    static PaintedImage PaintBack(int width, int height, bool seeThrough);
    // The placeholder card a bomb leaves in the hand.
    static PaintedImage PaintBombPlaceholder(int width, int height);

    static Ptr Get(int cardId, int width, int height);
    static Ptr GetBonus(int peeValue, int width, int height);
    static Ptr GetBack(int width, int height, bool seeThrough);
    static Ptr GetBombPlaceholder(int width, int height);

    static void ClearCache();
    static size_t cacheSize();
};

} // namespace Pelmora
