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

} // namespace Tamri::ServiceUtil

#include <memory>
#include "engine/ui/Texture.h"
#include "platform/WebRequest.h"

namespace Tamri::ServiceUtil {
// A picture from encoded bytes (PNG, JPEG, ...); none when they cannot be read.
std::shared_ptr<engine::ui::Texture> DecodeTexture(const std::string& bytes);
// The picture a download brought; none when the request failed or its reply is no picture, with
// the reason in `error` (the network error, "HTTP <status>" or "not a picture"). A picture cache
// stores a reply only once this has given its picture.
std::shared_ptr<engine::ui::Texture> DecodeDownloadedTexture(const platform::WebResult& reply, std::string& error);
} // namespace Tamri::ServiceUtil
