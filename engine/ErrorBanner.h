#pragma once
// The toast in the bottom-right corner of the screen that tells the player in a window what the
// error log heard, one short sentence a row: each fault for as long as it stands (red), and the
// latest reports (dark), gone a few seconds after the last of them. The sentences are the
// reports' own; file names and causes stay in the log. It keeps clear of the table's panels and
// of the popups in the middle, and takes no input.
namespace engine {

class ErrorBanner {
public:
    // Shows every report on screen from now on (a frame-end hook that raises the banner; again
    // after Engine::Reset). False stops it.
    static void Show(bool show);
};

} // namespace engine
