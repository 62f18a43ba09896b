#pragma once
// Frames, panels, buttons, counter badges and icons of the game's screens, painted with cairo.
//
// Panels and buttons are nine-slice friendly: their corners and rims are painted in pixels, not
// scaled with the size, and stay inside the corner size the matching *Corner operation reports,
// so the middle row and column may be stretched. Panels stretch both ways; a button's face is
// shaded top to bottom, so paint it at the height it is shown and stretch it sideways only.
// Paint* paints afresh; Get* caches per size.
#include "ui/game/art/PaintedImage.h"
#include <cstdint>
#include <memory>

namespace Pelmora {

class UiArt {
public:
    using Ptr = std::shared_ptr<const PaintedImage>;

    enum class PanelStyle { Window, Dark, Header, Slot };
    enum class ButtonColor { Red, Blue, Green, Yellow, Gray };
    enum class ButtonState { Normal, Pressed, Disabled };
    enum class Icon {
        Settings,
        SoundOn,
        SoundOff,
        Music,
        AutoPlay,
        Speed,
        Close,
        Back,
        Video,
        Share,
        Trophy,
        Mail,
        Coin
    };
    static constexpr int kIconCount = 13;

    static int PanelCorner(PanelStyle style);
    static PaintedImage PaintPanel(int width, int height, PanelStyle style);

    static int ButtonCorner(int height);
    static PaintedImage PaintButton(int width, int height, ButtonColor color, ButtonState state);

    // A round counter badge (the number is drawn over it by the text renderer).
    static PaintedImage PaintBadge(int diameter, uint32_t argb = 0xffe53935);

    // A square icon in one colour (0xAARRGGBB); the coin keeps its own gold.
    static PaintedImage PaintIcon(Icon icon, int size, uint32_t argb = 0xffffffff);

    static Ptr GetPanel(int width, int height, PanelStyle style);
    static Ptr GetButton(int width, int height, ButtonColor color, ButtonState state);
    static Ptr GetBadge(int diameter, uint32_t argb = 0xffe53935);
    static Ptr GetIcon(Icon icon, int size, uint32_t argb = 0xffffffff);

    static void ClearCache();
};

} // namespace Pelmora
