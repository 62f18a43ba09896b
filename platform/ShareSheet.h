#pragma once
// The share sheet of the desktop: the shared text (the body, and the link on its own line when
// one is given) is copied to the clipboard and a short notice says so. A file to share is not
// copied; its path is named in the text.
#include <functional>
#include <string>

namespace platform {

struct ShareRequest {
    std::string body;
    std::string filePath; // empty: no file
    std::string url; // empty: no separate link
    std::string subject;
    std::string mimeType;
    bool chooser = false;
    std::string chooserTitle;

    // What goes to the clipboard.
    std::string ClipboardText() const;
};

class ShareSheet {
public:
    static constexpr const char* NOTICE_TEXT = "공유할 내용이 클립보드에 복사되었습니다.";

    static void Share(const ShareRequest& request);
    // The text copied last in this run.
    static const std::string& lastText();

    // Tests: requests go to the handler instead of the clipboard and the notice.
    static void SetHandlerForTests(std::function<void(const ShareRequest&)> handler);
};

} // namespace platform
