#include "app/StartRefusal.h"

#include <SDL.h>

#include <cstdlib>

namespace app {

StartRefusal DataDirLockRefusal(const std::string& dataDir, const std::string& error) {
    StartRefusal r;
    r.title = "펠모라 맞고";
    if (error.find("in use") != std::string::npos)
        r.text =
            "다른 게임이 이 데이터 폴더를 쓰고 있어 시작할 수 없습니다.\n"
            "먼저 열려 있는 게임을 닫은 뒤 다시 시작해 주세요.\n\n"
            "폴더: " +
            dataDir;
    else
        r.text =
            "데이터 폴더를 잠글 수 없어 게임을 시작할 수 없습니다.\n\n폴더: " + dataDir + "\n자세한 내용: " + error;
    return r;
}

bool ShowStartRefusal(const StartRefusal& refusal) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, refusal.title.c_str(), refusal.text.c_str(), nullptr) == 0;
}

} // namespace app
