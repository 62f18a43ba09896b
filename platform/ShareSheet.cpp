/*
 * Turns a share request into one text, remembers it, and either passes the request to an installed
 * handler or copies the text to the clipboard and shows a timed notice. The handler, last text and
 * current notice are globals without a lock.
 */
#include "platform/ShareSheet.h"

#include <SDL.h>

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Build.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace platform {

namespace {

std::function<void(const ShareRequest&)> g_handler;
std::string g_lastText;

// A short notice near the bottom of the screen that removes itself.
class ShareNotice : public engine::Component {
public:
    float m_fRemain = 2.5f;

protected:
    void OnUpdate() override {
        m_fRemain -= static_cast<float>(engine::Time::unscaledDeltaTime());
        if (m_fRemain <= 0.f) engine::Destroy(&gameObject());
    }
};

engine::Ref<ShareNotice> g_notice;

void ShowNotice() {
    // A notice still showing is removed first, so repeated shares do not stack up.
    if (auto* old = g_notice.get()) engine::Destroy(&old->gameObject());
    // The game's screens are landscape: scaled between the screen's width and height, and held to
    // the bottom edge, the notice stays inside the window at every shape.
    engine::GameObject* root = engine::ui::MakeCanvas("ShareNotice", {1280.f, 720.f}, 0.5f, 31000);
    root->KeepAcrossSceneLoads();
    auto* bg = engine::ui::MakeImage(root, "Background", nullptr, engine::ui::Color::Bytes(0, 0, 0, 200), {0.f, 60.f},
                                     {600.f, 90.f});
    bg->raycastTarget = false;
    if (engine::RectTransform* rt = bg->gameObject().rectTransform()) {
        // With anchors and pivot at the bottom centre, the 600 by 90 box spans 60 to 150 units
        // above the edge.
        rt->anchorMin = rt->anchorMax = {0.5f, 0.f};
        rt->pivot = {0.5f, 0.f};
        rt->anchoredPosition = {0.f, 60.f};
    }
    auto* text = engine::ui::MakeText(&bg->gameObject(), "Text", ShareSheet::NOTICE_TEXT, 26, {0.f, 0.f}, {580.f, 80.f},
                                      engine::ui::TextAnchor::MiddleCenter);
    text->raycastTarget = false;
    g_notice = root->AddComponent<ShareNotice>();
}

} // namespace

std::string ShareRequest::ClipboardText() const {
    std::string text = body;
    // The newline goes only between parts: an empty body with a url gives just the url, with no
    // blank first line.
    if (!url.empty()) text += (text.empty() ? "" : "\n") + url;
    if (!filePath.empty()) text += (text.empty() ? "" : "\n") + filePath;
    return text;
}

void ShareSheet::Share(const ShareRequest& request) {
    // Stored before the handler runs, so lastText is already current inside it.
    g_lastText = request.ClipboardText();
    if (g_handler) {
        g_handler(request);
        return;
    }
    // SDL's clipboard needs the video subsystem; without it the text is kept only in g_lastText.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_SetClipboardText(g_lastText.c_str());
    ShowNotice();
}

const std::string& ShareSheet::lastText() { return g_lastText; }

void ShareSheet::SetHandlerForTests(std::function<void(const ShareRequest&)> handler) {
    // An empty function brings back the clipboard and the notice.
    g_handler = std::move(handler);
}

} // namespace platform
