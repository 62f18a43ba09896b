#pragma once
// Comma-separated tables read from text.
//
// Text format (binding for the tables we ship):
// - Lines: the text is split at every LF and only there; a CR before the LF stays at the end of
//   its line, and the empty piece after a final LF counts as a line.
// - Fields, scanning a line from the left, the first rule that fits wins:
//   1. at a comma, CR or LF: an empty field; a comma is consumed, a CR is not (scanning then
//      resumes one character further on);
//   2. a quoted field: '"', one or more units (any character but '"', or a pair '""'), '"';
//      when the line ends before the closing quote, the last pair gives back its first quote as
//      the closing one;
//   3. a plain field: the run of characters other than comma, CR and LF (quotes included);
//   a comma right after a field is consumed. A comma at the very end adds no field; a CR adds one.
// - In every field each '""' becomes '"'.
// - The grid is [column, line]: as wide as the line with the most fields and as high as the
//   number of lines; a cell beyond its own line's fields holds no text (none, unlike an empty text).
//   Only each line's own fields are stored, so a text costs memory in proportion to its fields
//   however ragged its lines are.
// - The header line (line 0) names the columns. When it ends with CR LF, its CR gives it an empty
//   last field: the grid's last column is unnamed and every column before it is named. When it
//   ends with a bare LF (or has no line end), every column of the grid is named. Either way a
//   column without a header field fails the parse.
// So a table whose lines all end with CR LF, the last one included, has an unnamed empty last
// column, and its data lines are 1 .. GetLineCount() - 1; a table with LF line ends reads the
// same columns.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"

namespace Tamri {

using CsvCell = std::optional<std::string>;

// A two-dimensional grid of cells, indexed (x, y) with x first. Cells are kept per line of the
// text, each line holding only as many cells as were set in it; every other cell of the grid
// reads as none.
class CsvGrid {
public:
    CsvGrid() = default;
    // An empty grid whose lines run along x (`linesAlongX` false: one line per y).
    CsvGrid(int width, int height, bool linesAlongX = false);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Throws std::out_of_range for an index outside the grid.
    const CsvCell& at(int x, int y) const;
    CsvCell& at(int x, int y);
    // The cells held in memory (set, or before a set one on its line).
    size_t storedCellCount() const;

private:
    friend class CSVReader;
    int m_width = 0;
    int m_height = 0;
    bool m_linesAlongX = false;
    std::vector<std::vector<CsvCell>> m_lines;
};

// The static splitter; as a scene component it only splits its `csvFile` text at start.
class CSVReader : public engine::Component {
public:
    // The text of the component's text asset (none when no asset is set).
    std::optional<std::string> csvFile;

    // The grid [column, line] of the text, quote pairs reduced.
    static CsvGrid SplitCsvGrid(std::string_view csvText);
    // The same cells indexed [line, column].
    static CsvGrid SplitCsvGrid2(std::string_view csvText);
    // The fields of one line, before quote pairs are reduced.
    static std::vector<std::string> SplitCsvLine(std::string_view line);
    // A dump of the grid for diagnostics.
    static std::string DebugOutputGrid(const CsvGrid& grid);

protected:
    void OnStart() override;
};

class CSVData {
public:
    CSVData() = default;
    // Reads the whole file and parses it; never throws (failures go to the log).
    explicit CSVData(const std::string& szTablePath);

    // False for an empty text or a header that cannot be mapped (a repeated column name).
    bool ParseCSV(std::string_view szCSV);

    // Lines of the table, the header line included, minus the piece after the final line end.
    int GetLineCount() const { return m_iLineCount; }

    // The index of a named column; 0 (and a diagnostic) when there is no such column.
    int GetColumnIndex(const std::string& szColName) const;
    bool TryParseColumnIndex(const std::string& szColName, int& index) const;

    // The cell as stored; none beyond its line's fields. An index outside the grid throws
    // std::out_of_range (the readers catch it per line).
    CsvCell GetString(int iLineIndex, const std::string& szColName) const;
    CsvCell GetString(int iLineIndex, int iColIndex) const;

    // Typed cells (device culture). An empty or missing cell gives the default silently when
    // bPassEmpty is set; a cell that does not parse gives the default and a diagnostic.
    int32_t GetInt(int iLineIndex, const std::string& szColName, int32_t iDefault = 0, bool bPassEmpty = true) const;
    int32_t GetInt(int iLineIndex, int iColIndex, int32_t iDefault = 0, bool bPassEmpty = true) const;
    int64_t GetLong(int iLineIndex, const std::string& szColName, int64_t iDefault = 0, bool bPassEmpty = true) const;
    int64_t GetLong(int iLineIndex, int iColIndex, int64_t iDefault = 0, bool bPassEmpty = true) const;
    float GetFloat(int iLineIndex, const std::string& szColName, float fDefault = 0, bool bPassEmpty = true) const;
    float GetFloat(int iLineIndex, int iColIndex, float fDefault = 0, bool bPassEmpty = true) const;
    double GetDouble(int iLineIndex, const std::string& szColName, double dDefault = 0, bool bPassEmpty = true) const;
    double GetDouble(int iLineIndex, int iColIndex, double dDefault = 0, bool bPassEmpty = true) const;
    // "True" or "False" in any letter case, white space around allowed; anything else false.
    bool GetBool(int iLineIndex, const std::string& szColName) const;

    const CsvGrid& grid() const { return m_szGrid; }
    // The path given to the path constructor, once its parse succeeded.
    const std::optional<std::string>& tablePath() const { return m_szTablePath; }

private:
    template<class T> T GetNumber(int iLineIndex, int iColIndex, T def, bool bPassEmpty, const char* what) const;

    std::unordered_map<std::string, int> m_dicColIndex;
    CsvGrid m_szGrid;
    std::optional<std::string> m_szTablePath;
    int m_iLineCount = 0;
};

} // namespace Tamri
