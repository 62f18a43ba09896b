#pragma once
// The banner at the top of the screen that shows the error log's reports to the player in a
// window: what is not saved for as long as it stands, and the latest reports, gone a few seconds
// after the last of them. It takes no input.
namespace engine {

class ErrorBanner {
public:
    // Shows every report on screen from now on (a frame-end hook that raises the banner; again
    // after Engine::Reset). False stops it.
    static void Show(bool show);
};

} // namespace engine
