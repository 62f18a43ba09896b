/*
 * Splits comma-separated text into lines of optional cells and serves them as a bounds-checked
 * grid with typed reads. SplitLines cuts the text at LF, SplitCsvLine cuts each line into fields
 * and ReducePairs collapses doubled quotes; the finished lines are then moved into a CsvGrid.
 * ParseCSV keeps that grid and maps the header names to column indices, and the getters by name
 * look their column up there before reading by index. Bad cells and unknown names are logged and
 * answered with a fallback, while an index outside the grid throws.
 */
#include "data/CSVData.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "data/ResourceText.h"
#include "framework/Debug.h"
#include "platform/Files.h"
#include "platform/NumberFormat.h"

namespace Tamri {

// ---------------------------------------------------------------------------------------------
// Grid

namespace {

// at() returns a reference, so a position past the end of its line needs a lasting object to refer
// to.
const CsvCell kNoCell;

} // namespace

// Sizes only the outer vector; the lines stay empty until cells are set. at() checks width and
// height and then indexes m_lines directly, so the number of lines must equal the dimension they
// run along. The clamp keeps a negative size from turning into a huge size_t.
CsvGrid::CsvGrid(int width, int height, bool linesAlongX)
    : m_width(width),
      m_height(height),
      m_linesAlongX(linesAlongX),
      m_lines(static_cast<size_t>(std::max(0, linesAlongX ? width : height))) {}

const CsvCell& CsvGrid::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        throw std::out_of_range("CSV cell [" + std::to_string(x) + ", " + std::to_string(y) +
                                "] is outside the grid [" + std::to_string(m_width) + ", " + std::to_string(m_height) +
                                "]");
    const std::vector<CsvCell>& line = m_lines[static_cast<size_t>(m_linesAlongX ? x : y)];
    const size_t field = static_cast<size_t>(m_linesAlongX ? y : x);
    return field < line.size() ? line[field] : kNoCell;
}

// Grows the line up to the asked field, filling the gap with cells that hold no text: field 3 on a
// line of one cell makes it four long. A call on a non-const grid picks this overload even for a
// read, and growth can invalidate references to that line's cells.
CsvCell& CsvGrid::at(int x, int y) {
    static_cast<void>(static_cast<const CsvGrid&>(*this).at(x, y)); // the range check
    std::vector<CsvCell>& line = m_lines[static_cast<size_t>(m_linesAlongX ? x : y)];
    const size_t field = static_cast<size_t>(m_linesAlongX ? y : x);
    if (field >= line.size()) line.resize(field + 1);
    return line[field];
}

size_t CsvGrid::storedCellCount() const {
    size_t n = 0;
    for (const auto& line : m_lines) n += line.size();
    return n;
}

// ---------------------------------------------------------------------------------------------
// Field scanner

namespace {

bool IsBreak(char c) { return c == ',' || c == '\r' || c == '\n'; }

// Keeps the first quote of a pair and skips the second, so a skipped quote cannot start another
// pair: three quotes in a row become two.
std::string ReducePairs(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        out += field[i];
        if (field[i] == '"' && i + 1 < field.size() && field[i + 1] == '"') ++i;
    }
    return out;
}

// Tries a quoted field at `p` (line[p] == '"'). On success sets the field text and the position
// just after its closing quote.
bool ScanQuoted(std::string_view line, size_t p, std::string& field, size_t& end) {
    // A unit is one non-quote character or one quote pair, and at least one is needed before a
    // quote may close the field. For "a""b" the scan passes a, the pair and b, closes at index 5
    // and returns a""b with end 6; the pair is reduced later.
    const size_t n = line.size();
    size_t i = p + 1;
    int units = 0;
    size_t lastPair = std::string_view::npos; // start of the last pair that is not the first unit
    while (true) {
        if (i >= n) {
            // No closing quote: the last pair (with a unit before it) closes the field.
            if (lastPair == std::string_view::npos) return false;
            // For "a"" the pair at index 2 is split: its first quote closes the field a and end
            // becomes 3, so its second quote begins the next field.
            field.assign(line.substr(p + 1, lastPair - p - 1));
            end = lastPair + 1;
            return true;
        }
        if (line[i] != '"') {
            ++i;
            ++units;
        } else if (i + 1 < n && line[i + 1] == '"') {
            if (units >= 1) lastPair = i;
            i += 2;
            ++units;
        } else {
            if (units < 1) return false;
            field.assign(line.substr(p + 1, i - p - 1));
            end = i + 1;
            return true;
        }
    }
}

} // namespace

// Each round moves pos forward, since a plain field starts on a non-break character and a quoted
// one covers its quotes, so the loop ends. The line a,,b gives a, an empty field and b; a,b
// followed by CR gives a, b and an empty field; an empty line gives no fields.
std::vector<std::string> CSVReader::SplitCsvLine(std::string_view line) {
    std::vector<std::string> fields;
    const size_t n = line.size();
    size_t pos = 0;
    while (pos < n) {
        const char c = line[pos];
        if (IsBreak(c)) {
            fields.emplace_back();
            // A comma is consumed with the empty field; a CR or LF is a match of length zero,
            // after which scanning resumes one character further on.
            pos += 1;
            continue;
        }
        std::string field;
        size_t end = 0;
        if (!(c == '"' && ScanQuoted(line, pos, field, end))) {
            end = pos;
            while (end < n && !IsBreak(line[end])) ++end;
            field.assign(line.substr(pos, end - pos));
        }
        // Left in place, the comma would be read as an extra empty field in the next round.
        if (end < n && line[end] == ',') ++end;
        fields.push_back(std::move(field));
        pos = end;
    }
    return fields;
}

namespace {

// The fields of each line, quote pairs reduced; `width` gets the most fields of a line.
std::vector<std::vector<CsvCell>> SplitLines(std::string_view text, int& width) {
    std::vector<std::vector<CsvCell>> lines;
    width = 0;
    size_t start = 0;
    while (true) {
        const size_t lf = text.find('\n', start);
        const std::string_view line =
            text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        std::vector<std::string> fields = CSVReader::SplitCsvLine(line);
        std::vector<CsvCell> cells;
        cells.reserve(fields.size());
        for (const std::string& f : fields) cells.emplace_back(ReducePairs(f));
        width = std::max(width, static_cast<int>(cells.size()));
        lines.push_back(std::move(cells));
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return lines;
}

} // namespace

CsvGrid CSVReader::SplitCsvGrid(std::string_view csvText) {
    int width = 0;
    auto lines = SplitLines(csvText, width);
    CsvGrid grid(width, static_cast<int>(lines.size()));
    grid.m_lines = std::move(lines);
    return grid;
}

// Nothing is transposed: the lines are stored as in SplitCsvGrid, and only the flag and the
// swapped sizes differ. For the lines a,b and c,d, at(0, 1) is b here and c there.
CsvGrid CSVReader::SplitCsvGrid2(std::string_view csvText) {
    int width = 0;
    auto lines = SplitLines(csvText, width);
    CsvGrid grid(static_cast<int>(lines.size()), width, true);
    grid.m_lines = std::move(lines);
    return grid;
}

std::string CSVReader::DebugOutputGrid(const CsvGrid& grid) {
    // One text line per stored line, its own cells only.
    std::string out;
    for (const auto& line : grid.m_lines) {
        for (const CsvCell& cell : line) {
            out += cell ? *cell : std::string();
            out += '|';
        }
        out += '\n';
    }
    return out;
}

void CSVReader::OnStart() {
    if (!csvFile) return;
    const CsvGrid grid = SplitCsvGrid(*csvFile);
    Debug::Log(DebugOutputGrid(grid));
}

// ---------------------------------------------------------------------------------------------
// Table

CSVData::CSVData(const std::string& szTablePath) {
    try {
        const std::optional<std::string> text = platform::Files::ReadAll(szTablePath);
        if (!text) {
            Debug::LogErrorFormat("Error :{0}, {1}", szTablePath, "the file cannot be read");
            return;
        }
        // The path is kept only after a successful parse, so log messages of a table that failed
        // to load show an empty name. The byte order mark has to go first, or it would become part
        // of the first column's name.
        if (ParseCSV(ResourceText::StripByteOrderMark(*text))) m_szTablePath = szTablePath;
        else Debug::LogErrorFormat("Error :{0}", szTablePath);
    } catch (const std::exception& e) {
        Debug::LogErrorFormat("Error :{0}, {1}", szTablePath, e.what());
    }
}

bool CSVData::ParseCSV(std::string_view szCSV) {
    if (szCSV.empty()) return false;
    m_szGrid = CSVReader::SplitCsvGrid(szCSV);
    // A header line ending with CR LF has an unnamed empty last field; one ending with a bare LF
    // (or with no line end) names every column.
    const std::string_view header = szCSV.substr(0, szCSV.find('\n'));
    const bool crLf = !header.empty() && header.back() == '\r';
    // For a header id,hp and no longer line, CR LF gives width 3 and a bare LF gives width 2; both
    // leave two named columns.
    const int named = m_szGrid.width() - (crLf ? 1 : 0);
    for (int i = 0; i < named; ++i) {
        const CsvCell& name = m_szGrid.at(i, 0);
        // The width comes from the longest line, so a data line with more fields than the header
        // can lead here.
        if (!name) {
            Debug::LogErrorFormat("load column failed. index = {0}, column = [{1}]\nerror = {2}", i, "",
                                  "no header field");
            return false;
        }
        if (!m_dicColIndex.emplace(*name, i).second) {
            Debug::LogErrorFormat("load column failed. index = {0}, column = [{1}]\nerror = {2}", i, *name,
                                  "the column name repeats");
            return false;
        }
    }
    // The height includes the piece after the final LF: a header line and one data line, both
    // ended by LF, give height 3 and a count of 2.
    m_iLineCount = m_szGrid.height() - 1;
    return true;
}

bool CSVData::TryParseColumnIndex(const std::string& szColName, int& index) const {
    const auto it = m_dicColIndex.find(szColName);
    if (it == m_dicColIndex.end()) {
        Debug::LogErrorFormat("CSVData GetColumnIndex failed. table = [{0}], ColName = [{1}]",
                              m_szTablePath.value_or(""), szColName);
        index = 0;
        return false;
    }
    index = it->second;
    return true;
}

// The lookup result can be dropped because index is 0 on failure. A getter by name with an unknown
// column thus logs and goes on to read column 0; it does not return its default straight away.
int CSVData::GetColumnIndex(const std::string& szColName) const {
    int index = 0;
    TryParseColumnIndex(szColName, index);
    return index;
}

CsvCell CSVData::GetString(int iLineIndex, const std::string& szColName) const {
    return GetString(iLineIndex, GetColumnIndex(szColName));
}

CsvCell CSVData::GetString(int iLineIndex, int iColIndex) const { return m_szGrid.at(iColIndex, iLineIndex); }

namespace {

bool ParseCell(const std::string& s, int32_t& v) { return platform::NumberFormat::TryParse(s, v); }
bool ParseCell(const std::string& s, int64_t& v) { return platform::NumberFormat::TryParse(s, v); }
bool ParseCell(const std::string& s, float& v) { return platform::NumberFormat::TryParse(s, v); }
bool ParseCell(const std::string& s, double& v) { return platform::NumberFormat::TryParse(s, v); }

} // namespace

// The range check in at() comes before any default, so a bad index throws even with bPassEmpty
// set. A missing cell never reaches ParseCell, while one holding only spaces is not empty and
// does. The type of value selects the ParseCell overload, and what names the calling getter in the
// log.
template<class T> T CSVData::GetNumber(int iLineIndex, int iColIndex, T def, bool bPassEmpty, const char* what) const {
    const CsvCell& cell = m_szGrid.at(iColIndex, iLineIndex);
    if (bPassEmpty && (!cell || cell->empty())) return def;
    T value{};
    if (cell && ParseCell(*cell, value)) return value;
    Debug::LogErrorFormat(
        std::string("CSVData ") + what + " failed. table = [{0}], ColIndex = [{1}], LineIndex = [{2}]",
        m_szTablePath.value_or(""), iColIndex, iLineIndex);
    return def;
}

int32_t CSVData::GetInt(int iLineIndex, const std::string& szColName, int32_t iDefault, bool bPassEmpty) const {
    return GetInt(iLineIndex, GetColumnIndex(szColName), iDefault, bPassEmpty);
}
int32_t CSVData::GetInt(int iLineIndex, int iColIndex, int32_t iDefault, bool bPassEmpty) const {
    return GetNumber<int32_t>(iLineIndex, iColIndex, iDefault, bPassEmpty, "GetInt");
}
int64_t CSVData::GetLong(int iLineIndex, const std::string& szColName, int64_t iDefault, bool bPassEmpty) const {
    return GetLong(iLineIndex, GetColumnIndex(szColName), iDefault, bPassEmpty);
}
int64_t CSVData::GetLong(int iLineIndex, int iColIndex, int64_t iDefault, bool bPassEmpty) const {
    return GetNumber<int64_t>(iLineIndex, iColIndex, iDefault, bPassEmpty, "GetLong");
}
float CSVData::GetFloat(int iLineIndex, const std::string& szColName, float fDefault, bool bPassEmpty) const {
    return GetFloat(iLineIndex, GetColumnIndex(szColName), fDefault, bPassEmpty);
}
float CSVData::GetFloat(int iLineIndex, int iColIndex, float fDefault, bool bPassEmpty) const {
    return GetNumber<float>(iLineIndex, iColIndex, fDefault, bPassEmpty, "GetFloat");
}
double CSVData::GetDouble(int iLineIndex, const std::string& szColName, double dDefault, bool bPassEmpty) const {
    return GetDouble(iLineIndex, GetColumnIndex(szColName), dDefault, bPassEmpty);
}
double CSVData::GetDouble(int iLineIndex, int iColIndex, double dDefault, bool bPassEmpty) const {
    return GetNumber<double>(iLineIndex, iColIndex, dDefault, bPassEmpty, "GetDouble");
}

// Unlike the number getters, this one has no silent default: a missing or empty cell is logged
// too. Case is folded for A to Z only, which is enough for the two words and does not depend on
// the locale.
bool CSVData::GetBool(int iLineIndex, const std::string& szColName) const {
    const CsvCell cell = GetString(iLineIndex, szColName);
    if (cell) {
        std::string_view s = *cell;
        auto white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        while (!s.empty() && white(s.front())) s.remove_prefix(1);
        while (!s.empty() && white(s.back())) s.remove_suffix(1);
        std::string lower(s);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (lower == "true") return true;
        if (lower == "false") return false;
    }
    Debug::LogErrorFormat("CSVData GetBool failed. table = [{0}], ColName = [{1}], LineIndex = [{2}]",
                          m_szTablePath.value_or(""), szColName, iLineIndex);
    return false;
}

} // namespace Tamri
