/*
 * Supplies the identity numbers of captured callables and cuts a template argument's text out of a
 * compiler signature for diagnostics.
 */
#include "framework/EventEx.h"

namespace Tamri::EventEx::detail {

uintptr_t NextCaptureId() noexcept {
    static std::atomic<uintptr_t> s_next{1};
    // Relaxed order suffices: the atomic add alone keeps numbers distinct, and no other data
    // depends on it.
    return s_next.fetch_add(1, std::memory_order_relaxed);
}

std::string ParseTemplateArgument(std::string_view text) {
    // g++: "... [with auto M = &Card::OnFlip; ...]" (the argument may be followed by others).
    const auto eq = text.find(" = ");
    if (eq == std::string_view::npos) return std::string(text);
    std::string_view rest = text.substr(eq + 3);
    int depth = 0;
    size_t end = 0;
    for (; end < rest.size(); ++end) {
        const char c = rest[end];
        // Inside brackets, ';' and ']' don't end the argument.
        if (c == '<' || c == '(') ++depth;
        else if (c == '>' || c == ')') --depth;
        else if (depth == 0 && (c == ';' || c == ']')) break;
    }
    return std::string(rest.substr(0, end));
}

} // namespace Tamri::EventEx::detail
