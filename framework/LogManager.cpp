/*
 * Builds CSV play-log lines and writes them to one shared stream. Registered columns give a name
 * for the header line and a getter whose answer goes into a line's prefix; both walk the columns
 * in the order they were added. The static LogLine calls go through the singleton, and a line is
 * dropped when there is no instance or no stream.
 */
#include "framework/LogManager.h"

#include "engine/DateTime.h"
#include "framework/StringExtensions.h"
#include "platform/Files.h"

namespace Tamri {

void LogManager::AddColumn(const std::string& name, EventEx::Check<std::string> getter) {
    Column c;
    c.name = name;
    c.getValue.Set(std::move(getter));
    m_columns.push_back(std::move(c));
}

std::string LogManager::GetColumnNames() {
    std::string header = "시간,로그";
    std::string empty = ",,";
    for (const Column& c : m_columns) {
        header = StringExtensions::Attach(header, c.name, DELIMETER);
        empty = StringExtensions::Attach(empty, " ", DELIMETER);
    }
    // Built once: a column added after the first call shows up in the header but not in this
    // prefix.
    if (m_szEmptyPrefix.empty()) m_szEmptyPrefix = empty + " --> ,";
    return header;
}

std::string LogManager::GetLogPrefix(const std::string& logType) {
    std::string prefix = engine::DateTime::Now().ToIsoString() + "," + logType;
    for (const Column& c : m_columns) prefix = StringExtensions::Attach(prefix, c.getValue.Call(), DELIMETER);
    return prefix;
}

std::string LogManager::GetLogFilePath() const {
    std::string name = m_logFilePath;
    const std::string placeholder = "{0}";
    // The search resumes behind the inserted name, so a name that itself holds {0} cannot loop
    // forever. With the default fields, LOG_PLAY_{0}.csv becomes LOG_PLAY_test.csv.
    for (size_t at = name.find(placeholder); at != std::string::npos;
         at = name.find(placeholder, at + m_logName.size()))
        name.replace(at, placeholder.size(), m_logName);
    return platform::Files::DataDir() + "/" + name;
}

void LogManager::ClosePlayLog() {
    if (!m_writerLog) return;
    m_writerLog->close();
    m_writerLog.reset();
}

void LogManager::WriteLinePrefix(const std::string& logType, const std::string& text) {
    if (!m_writerLog) return;
    *m_writerLog << GetLogPrefix(logType) << ", " << text << '\n';
}

void LogManager::WriteLineCustom(const std::string& text) {
    if (!m_writerLog) return;
    *m_writerLog << m_szEmptyPrefix << ", " << text << '\n';
}

void LogManager::LogLine(const std::string& logType, const std::string& text) {
    if (LogManager* m = Instance()) m->WriteLinePrefix(logType, text);
}

void LogManager::LogLine(const std::string& text) {
    if (LogManager* m = Instance()) m->WriteLineCustom(text);
}

} // namespace Tamri
