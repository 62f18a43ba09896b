#pragma once
// All card pictures on one sheet, for a person to look at: the 48 month cards two months a row,
// then a row with the three bonus cards, the bomb placeholder, the back and the see-through back.
// Each card has its id (or name) written under it.
#include "ui/game/art/PaintedImage.h"
#include <string>

namespace Pelmora {

class CardSheet {
public:
    static constexpr int kColumns = 8;
    static constexpr int kRows = 7;
    static constexpr int kDefaultCardWidth = 90;
    static constexpr int kMinCardWidth = 16;
    static constexpr int kMaxCardWidth = 600;

    struct Size {
        int width, height;
    };
    // The sheet's size for a card width (clamped to kMinCardWidth..kMaxCardWidth).
    static Size SheetSize(int cardWidth);
    static PaintedImage Compose(int cardWidth);
    // Composes and writes the sheet as PNG; false when it cannot be written.
    static bool Write(const std::string& path, int cardWidth);
};

} // namespace Pelmora
