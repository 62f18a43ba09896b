/*
 * Helpers for the online services that keep no state between calls: they split texts and fill
 * placeholders, read settings, decode pictures and download JSON. A picture is decoded at once by
 * DecodeTexture, or by CoDecodePicture through a job polled once per step. CoGetJson waits for its
 * request in the same polling way, then hands the parsed reply to one callback or a failure to the
 * other.
 */
#include "services/ServiceUtil.h"

#include "engine/DateTime.h"
#include "platform/Settings.h"

namespace Tamri::ServiceUtil {

// Inserted arguments are not scanned again, so braces inside them stay. With arguments "A" and
// "B", "{1}-{2}" becomes "B-{2}", because index 2 has no argument.
std::string FormatArgs(const std::string& format, std::initializer_list<std::string> args) {
    std::vector<std::string> list(args);
    std::string out;
    out.reserve(format.size());
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '{') {
            const size_t close = format.find('}', i + 1);
            if (close != std::string::npos && close > i + 1) {
                const std::string digits = format.substr(i + 1, close - i - 1);
                // Only digits, and at most three of them, so std::stoul can neither throw nor
                // overflow; anything else, such as "{x}", is copied as it stands.
                if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() < 4) {
                    const size_t n = std::stoul(digits);
                    if (n < list.size()) {
                        out += list[n];
                        i = close;
                        continue;
                    }
                }
            }
        }
        out += format[i];
    }
    return out;
}

std::string ProductName() { return platform::Settings::GetString("APP_PRODUCT_NAME", "Pelmora"); }

std::string AppIdentifier() { return platform::Settings::GetString("APP_IDENTIFIER", "com.tamri.pelmora"); }

int UtcDayOfMonth() { return engine::DateTime::UtcNow().Day(); }

// The query and fragment are cut first because they may hold slashes of their own:
// "a/b.json?p=c/d" gives "b.json". Trailing slashes go next, so "a/b/" gives "b".
std::string LastSegment(const std::string& url) {
    std::string s = url.substr(0, url.find_first_of("?#"));
    while (!s.empty() && s.back() == '/') s.pop_back();
    const size_t slash = s.rfind('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

std::string FileUrl(const std::string& path) { return "file://" + path; }

std::vector<std::string> SplitNonEmpty(const std::string& text, char delimiter) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t p = text.find(delimiter, start);
        if (p == std::string::npos) p = text.size();
        if (p > start) out.push_back(text.substr(start, p - start));
        start = p + 1;
    }
    return out;
}

// The piece after the last delimiter is pushed before returning, so an empty text gives one empty
// entry and "a,,b" gives "a", "" and "b".
std::vector<std::string> SplitKeepEmpty(const std::string& text, char delimiter) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t p = text.find(delimiter, start);
        out.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) return out;
        start = p + 1;
    }
}

} // namespace Tamri::ServiceUtil

#include <SDL.h>
#include <SDL_image.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/Json.h"
#include "framework/Debug.h"
#include "platform/PictureDecoder.h"

namespace Tamri::ServiceUtil {

std::shared_ptr<engine::ui::Texture> DecodeTexture(const std::string& bytes) {
    if (bytes.empty()) return nullptr;
    // The stream reads `bytes` in place, without a copy. The 1 passed to IMG_Load_RW makes it
    // close the stream, even when loading fails.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = IMG_Load_RW(rw, 1);
    if (!s) return nullptr;
    // Brings every source format to the one layout FromARGB32 reads; the pitch goes along because
    // rows may be padded.
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!c) return nullptr;
    SDL_LockSurface(c);
    engine::ui::PixelBuffer pb =
        engine::ui::PixelBuffer::FromARGB32(static_cast<const uint8_t*>(c->pixels), c->w, c->h, c->pitch, false);
    SDL_UnlockSurface(c);
    SDL_FreeSurface(c);
    return engine::ui::Texture::Create(std::move(pb));
}

engine::Routine CoDecodePicture(std::string bytes, std::shared_ptr<engine::ui::Texture>* texture, std::string* error) {
    *texture = nullptr;
    error->clear();
    const std::shared_ptr<platform::PictureDecoder> job = platform::PictureDecoder::Start(std::move(bytes));
    while (!job->Poll()) co_yield nullptr;
    // A reference into the job, which the local shared_ptr keeps alive until the pixels are moved
    // out.
    platform::PictureDecoder::Result& r = job->result();
    if (!r.ok()) {
        *error = r.error;
        co_return;
    }
    *texture = engine::ui::Texture::Create(std::move(r.pixels));
}

std::string DownloadError(const platform::WebResult& reply) {
    if (reply.succeeded()) return {};
    return reply.isNetworkError() ? reply.error : "HTTP " + std::to_string(reply.status);
}

engine::Routine CoGetJson(std::string link, std::function<void(const nlohmann::json&)> onReply,
                          std::function<void(JsonGetFailure, const std::string&)> onFailed) {
    if (link.empty()) {
        onFailed(JsonGetFailure::NoUrl, "url is empty");
        co_return;
    }
    auto req = platform::WebRequest::SendGet(link);
    while (!req->isDone()) co_yield nullptr;
    const platform::WebResult& r = req->result();
    if (!r.succeeded()) {
        const std::string error = DownloadError(r);
        Debug::LogErrorFormat("{0}: Error: {1}", LastSegment(link), error);
        onFailed(JsonGetFailure::Transfer, error);
        co_return;
    }
    if (r.text.empty()) {
        onFailed(JsonGetFailure::Empty, "json is empty");
        co_return;
    }
    try {
        // Depth is checked before the parser builds anything. The try also covers `onReply`, so an
        // exception it raises reaches `onFailed` as Unreadable, after `onReply` has already begun
        // its work.
        if (!engine::json::WithinDepth(r.text)) throw std::invalid_argument("nested too deeply");
        onReply(nlohmann::json::parse(r.text));
    } catch (const std::exception& e) {
        onFailed(JsonGetFailure::Unreadable, e.what());
    }
}

} // namespace Tamri::ServiceUtil
