// card_sheet OUT.png [cardWidth]: paints every card, the bonus cards, the bomb placeholder and
// both backs onto one PNG sheet.
#include "ui/game/art/CardSheet.h"
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: card_sheet OUT.png [cardWidth]\n");
        // A lone --help exits with 0, while a missing or surplus argument exits with 2.
        return argc == 2 ? 0 : 2;
    }
    int width = Pelmora::CardSheet::kDefaultCardWidth;
    if (argc == 3) {
        char* end = nullptr;
        const long w = std::strtol(argv[2], &end, 10);
        // The end pointer refuses trailing text such as "200px". The range is tested on the long,
        // before the cast to int, so a huge number cannot wrap into an accepted width. Past this
        // point the width lies within the two limits, both included.
        if (!end || *end != '\0' || w < Pelmora::CardSheet::kMinCardWidth || w > Pelmora::CardSheet::kMaxCardWidth) {
            std::fprintf(stderr, "card_sheet: card width must be a number from %d to %d\n",
                         Pelmora::CardSheet::kMinCardWidth, Pelmora::CardSheet::kMaxCardWidth);
            return 2;
        }
        width = static_cast<int>(w);
    }
    if (!Pelmora::CardSheet::Write(argv[1], width)) {
        std::fprintf(stderr, "card_sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    const auto size = Pelmora::CardSheet::SheetSize(width);
    std::printf("%s: %d x %d\n", argv[1], size.width, size.height);
    return 0;
}
