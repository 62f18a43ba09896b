#pragma once
// A dormant play-log writer: it composes comma-separated log lines with columns, but its file is
// never opened, so it writes nothing.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/EventEx.h"
#include "framework/MonoSingleton.h"

namespace Tamri {

class LogManager : public MonoSingleton<LogManager> {
public:
    struct Column {
        std::string name;
        EventEx::TypeCheck<std::string> getValue; // the last listener's answer is the value
    };

    static constexpr const char* DELIMETER = ",";

    LogManager() = default;

    bool m_bEnableLog = false; // scene value; nothing reads it
    std::string m_logName = "test";
    std::string m_logFilePath = "LOG_PLAY_{0}.csv";
    std::vector<Column> m_columns;

    bool isEnableLog() const { return false; }
    const std::string& emptyPrefix() const noexcept { return m_szEmptyPrefix; }

    void AddColumn(const std::string& name, EventEx::Check<std::string> getter);
    // The header line; also builds the empty prefix when it has none.
    std::string GetColumnNames();
    virtual std::string GetLogPrefix(const std::string& logType);
    std::string GetLogFilePath() const;

    void OpenPlayLog() {}
    void ClosePlayLog();
    void WriteLinePrefix(const std::string& logType, const std::string& text);
    void WriteLineCustom(const std::string& text);

    static void LogLine(const std::string& logType, const std::string& text);
    static void LogLine(const std::string& text);

    // True while the play log's writer exists (never, as nothing opens it).
    static bool isWriterOpen() { return static_cast<bool>(m_writerLog); }

protected:
    void OnQuit() override { ClosePlayLog(); }

private:
    std::string m_szEmptyPrefix;
    static inline std::unique_ptr<std::ofstream> m_writerLog;
};

} // namespace Tamri
