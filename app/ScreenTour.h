#pragma once
// A walk through every screen and popup of the game in the real main scene, drawn offscreen at a
// chosen screen size. Each stop of the walk is one state (the title menu, a hand in play, each
// popup over the table, ...); for each the walk keeps the drawn frame and measures what a player
// reads on it: every text of the front layer (the topmost popup, or the table when none is open)
// with its box on screen and the contrast of its strokes against the pixels behind them, and
// every labelled button with its box. The screens tool writes the frames as pictures; the
// legibility test checks the measures.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Rect.h"
#include "engine/ui/Texture.h"

namespace engine::ui {
class OffscreenTarget;
} // namespace engine::ui

namespace app {

// WCAG relative luminance of an sRGB colour (0..255 channels), and the contrast ratio of two.
double RelativeLuminance(uint32_t argb);
double ContrastRatio(double luminanceA, double luminanceB);

struct TourText {
    std::string path; // the object's path from its canvas
    std::string text;
    engine::ui::Rect box; // drawn box on screen, pixels, y down from the top-left corner
    float pixelSize = 0.f; // the font's size as drawn, pixels
    int inkPixels = 0; // pixels the text changes
    double contrast = 0.0; // its strokes against what lies behind them (0 when no ink shows)
    engine::ui::Rect panel; // the panel it stands on (empty when none)
};

struct TourButton {
    std::string path;
    std::string label;
    engine::ui::Rect box; // pixels, y down
    engine::ui::Rect panel; // the panel it stands on (empty when none)
};

struct TourFrame {
    std::string state;
    engine::ui::PixelBuffer pixels;
    std::vector<TourText> texts;
    std::vector<TourButton> buttons;
    std::vector<TourButton> cards; // the cards of both hands (labelled by name)
    std::vector<TourButton> captured; // captured cards (path: their group), drawn boxes
    std::vector<TourButton> peeked; // cards shown through a paid peek, drawn boxes
    // Pixels per unit of the 1280 x 720 design: sizes a player reads scale with it.
    float scale = 1.f;
};

// The least a player must be able to read at the 1280 x 720 design size (scaled with the screen):
// the font size of every text, and the drawn size of a captured or peeked card.
struct TourLimits {
    static constexpr float kMinTextPixels = 12.f;
    static constexpr float kMinCardWidth = 32.f;
    static constexpr float kMinCardHeight = 50.f;
};

// What is wrong on a frame for a player: unreadable texts (faint or small), things cut off at the
// screen's edges, texts or buttons past the panel they stand on or lying over one another,
// captured or peeked cards drawn too small, and captured cards of one group drawn at different
// sizes. One line per finding; none when the frame is fine.
std::vector<std::string> CheckLegibility(const TourFrame& frame, double minContrast = 4.5);

class ScreenTour {
public:
    ScreenTour();
    ~ScreenTour();
    ScreenTour(const ScreenTour&) = delete;
    ScreenTour& operator=(const ScreenTour&) = delete;

    // Starts the main scene on a fresh data folder at a screen of width x height pixels and
    // waits for the saved data. False with a reason when it cannot.
    bool Start(const std::string& dataDir, int width, int height, std::string* error);
    // Tears the scene down (also done by the destructor).
    void Stop();

    // Visits every state in order; `visit` gets each frame. False with a reason when a state
    // cannot be reached (the states before it were visited). States of popups that the scene
    // does not hold are left out and named in `absent`.
    bool Run(const std::function<void(const TourFrame&)>& visit, std::string* error,
             std::vector<std::string>* absent = nullptr);

    // The names of the states, in the order Run visits them.
    static std::vector<std::string> StateNames();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// A contact sheet: the frames scaled to `cellWidth` pixels wide in rows of `columns`, each with
// its state's name under it.
engine::ui::PixelBuffer ContactSheet(const std::vector<TourFrame>& frames, int columns, int cellWidth);

} // namespace app
