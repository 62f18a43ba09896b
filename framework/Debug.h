#pragma once
// The logging facade. Every component hands its diagnostics (requests started, failures,
// unexpected states) to `Debug`; the shipped form discards all of them, so nothing reaches a
// console, a file or the player, and no behaviour may depend on them.
//
//     Debug::LogErrorFormat("PlayManager::ReqThrowCard({0}) is failed!", cardId);
//     Debug::LogWarning("late reply", this);
//
// Format texts use numbered placeholders ({0}, {1}, ...) filled from the arguments in order.
// Callers still evaluate their arguments; a build that must avoid that cost removes the calls.
// Safe from any thread.
#include <string_view>

namespace Tamri {

class DebugEmpty {
public:
    template<class... A> static void Log(A&&...) noexcept {}
    template<class... A> static void LogWarning(A&&...) noexcept {}
    template<class... A> static void LogError(A&&...) noexcept {}
    template<class... A> static void LogFormat(A&&...) noexcept {}
    template<class... A> static void LogWarningFormat(A&&...) noexcept {}
    template<class... A> static void LogErrorFormat(A&&...) noexcept {}
    template<class... A> static void LogException(A&&...) noexcept {}
    template<class... A> static void Assert(A&&...) noexcept {}
    static void Break() noexcept {}
    static void DebugBreak() noexcept {}
    static void ClearDeveloperConsole() noexcept {}
    // start, end; then optionally colour, duration, depth-test flag.
    template<class... A> static void DrawLine(A&&...) noexcept {}
    // start, direction; then optionally colour, duration, depth-test flag.
    template<class... A> static void DrawRay(A&&...) noexcept {}

    static constexpr bool isDebugBuild() noexcept { return false; }
    static constexpr bool developerConsoleVisible() noexcept { return false; }
    static void developerConsoleVisible(bool) noexcept {}
};

} // namespace Tamri

// The name all code calls the facade by.
class Debug : public Tamri::DebugEmpty {};
