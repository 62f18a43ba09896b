#pragma once
// Small helpers shared by the online services: numbered-placeholder texts, the application's
// names, and the UTC day of the month.
#include <initializer_list>
#include <string>
#include <vector>

namespace Tamri::ServiceUtil {

// Replaces "{0}", "{1}", ... by the arguments in order (other braces stay).
std::string FormatArgs(const std::string& format, std::initializer_list<std::string> args);

// The application's product name (setting "APP_PRODUCT_NAME", default "Pelmora").
std::string ProductName();
// The application identifier, its package name (setting "APP_IDENTIFIER").
std::string AppIdentifier();

// Day of the month (1..31) of the device's UTC clock.
int UtcDayOfMonth();

// The last path segment of an address, for diagnostics that must not show the whole address.
std::string LastSegment(const std::string& url);

// "file://" and the path.
std::string FileUrl(const std::string& path);

// Splits at the delimiter, dropping empty entries.
std::vector<std::string> SplitNonEmpty(const std::string& text, char delimiter);
// Splits at the delimiter, keeping empty entries: n delimiters give n + 1 entries.
std::vector<std::string> SplitKeepEmpty(const std::string& text, char delimiter);

} // namespace Tamri::ServiceUtil

#include <functional>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "engine/Routine.h"
#include "engine/ui/Texture.h"
#include "platform/WebRequest.h"

namespace Tamri::ServiceUtil {
// A picture from encoded bytes (PNG, JPEG, ...); none when they cannot be read. For the game's
// own pictures; pictures from outside go through CoDecodePicture.
std::shared_ptr<engine::ui::Texture> DecodeTexture(const std::string& bytes);
// Decodes a picture from outside (a download or its cached copy) on a worker thread, one frame
// step at a time, refusing by its header a picture larger than a screen needs. Ends with
// `*texture` set, or none with the reason in `*error` ("not a picture", the size refused).
// Both outputs must outlive the routine (the caller's own routine frame does).
engine::Routine CoDecodePicture(std::string bytes, std::shared_ptr<engine::ui::Texture>* texture, std::string* error);
// Why a picture download brought nothing to decode (the network error or "HTTP <status>"); empty
// for a reply that succeeded.
std::string DownloadError(const platform::WebResult& reply);
// Why CoGetJson brought no configuration.
enum class JsonGetFailure { NoUrl, Transfer, Empty, Unreadable };
// Downloads the configuration at `link` and hands it, parsed as JSON no deeper than
// engine::json allows, to `onReply`, which may raise to refuse it. A failed transfer is logged
// under the link's last segment. Every failure goes to `onFailed` with its kind and text: "url is
// empty", the transfer's error, "json is empty", or what the parse or `onReply` raised.
engine::Routine CoGetJson(std::string link, std::function<void(const nlohmann::json&)> onReply,
                          std::function<void(JsonGetFailure, const std::string&)> onFailed);
} // namespace Tamri::ServiceUtil
