// screens OUT_DIR [WIDTHxHEIGHT ...]: draws every screen and popup of the game (the real scene,
// headless) and writes one PNG per state and size, a contact sheet of them all per size, and
// the legibility findings of each frame on standard output. Without sizes: 1280x720, 2340x1080
// and 1024x768.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ScreenTour.h"
#include "engine/ui/Screenshot.h"

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: screens OUT_DIR [WIDTHxHEIGHT ...]\n");
        return argc == 2 ? 0 : 2;
    }
    const std::filesystem::path out = argv[1];
    std::vector<std::pair<int, int>> sizes;
    for (int i = 2; i < argc; ++i) {
        int w = 0, h = 0;
        char tail = 0;
        // The extra %c catches trailing text: "1280x720" yields 2 conversions, but "1280x720p"
        // yields 3 and is refused.
        if (std::sscanf(argv[i], "%dx%d%c", &w, &h, &tail) != 2 || w < 320 || h < 240 || w > 8192 || h > 8192) {
            std::fprintf(stderr, "screens: a size is WIDTHxHEIGHT, from 320x240 to 8192x8192: %s\n", argv[i]);
            return 2;
        }
        sizes.emplace_back(w, h);
    }
    // The default sizes apply only when none was given; naming one size replaces all three.
    if (sizes.empty()) sizes = {{1280, 720}, {2340, 1080}, {1024, 768}};
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    // Success is judged by whether the folder now exists, so one that was there before is accepted
    // too.
    if (!std::filesystem::is_directory(out, ec)) {
        std::fprintf(stderr, "screens: cannot create %s\n", out.c_str());
        return 1;
    }

    int findings = 0;
    for (const auto& [w, h] : sizes) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        // Each size gets its own data folder, emptied before the tour and removed after it, so
        // nothing saved at one size carries over to the next or to a later run.
        const std::filesystem::path data = out / (".data-" + size);
        std::filesystem::remove_all(data, ec);
        app::ScreenTour tour;
        std::string error;
        if (!tour.Start(data.string(), w, h, &error)) {
            std::fprintf(stderr, "screens: %s: %s\n", size.c_str(), error.c_str());
            return 1;
        }
        std::vector<app::TourFrame> frames;
        std::vector<std::string> absent;
        bool written = true;
        // The callback handles each frame as the tour delivers it: save the picture, print its
        // findings, keep a copy. A failed save only clears `written`, so the tour still runs to
        // its end and the failure is reported after the clean-up.
        const bool ok = tour.Run(
            [&](const app::TourFrame& f) {
            const std::string file = (out / (size + "_" + f.state + ".png")).string();
            if (!engine::ui::SavePNG(f.pixels, file, &error)) written = false;
            for (const std::string& line : app::CheckLegibility(f)) {
                std::printf("%s %s\n", size.c_str(), line.c_str());
                ++findings;
            }
            // The copies are needed because the contact sheet is drawn from all frames after the
            // tour has stopped.
            frames.push_back(f);
            },
            &error, &absent);
        // The tour is stopped before its data folder is deleted, and both happen before the error
        // check so that a failed run is tidied up as well.
        tour.Stop();
        std::filesystem::remove_all(data, ec);
        if (!ok || !written) {
            std::fprintf(stderr, "screens: %s: %s\n", size.c_str(), error.c_str());
            return 1;
        }
        const std::string sheet = (out / ("sheet_" + size + ".png")).string();
        if (!engine::ui::SavePNG(app::ContactSheet(frames, 6, 400), sheet, &error)) {
            std::fprintf(stderr, "screens: %s: %s\n", sheet.c_str(), error.c_str());
            return 1;
        }
        std::printf("%s: %zu states, sheet %s\n", size.c_str(), frames.size(), sheet.c_str());
        // States missing from the scene are listed but do not fail the run.
        for (const std::string& name : absent) std::printf("%s: not in the scene: %s\n", size.c_str(), name.c_str());
    }
    std::printf("%d findings\n", findings);
    // Findings do not change the exit code either; a caller has to read the printed count.
    return 0;
}
