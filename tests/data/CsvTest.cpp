// CSV field grammar, grids and typed table cells.
#include "data/CSVData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using Tamri::CsvCell;
using Tamri::CSVData;
using Tamri::CSVReader;

namespace {

TEST(CsvLine, FieldGrammar) {
    struct Case {
        std::string line;
        std::vector<std::string> fields; // before quote pairs are reduced
    };
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a"}},
        {"a,\r", {"a", ""}},
        {"a,b\r", {"a", "b", ""}},
        {"\r", {""}},
        {"", {}},
        {",", {""}},
        {",,", {"", ""}},
        {"\"x,y\",z", {"x,y", "z"}},
        {"\"he said \"\"hi\"\" twice\"", {"he said \"\"hi\"\" twice"}},
        {"\"\"", {"\"\""}}, // fails the quoted form: a plain field
        {"\"\",x", {"\"\"", "x"}},
        {"\"\"\"\"", {"\"\""}}, // one pair inside quotes
        {" a , b ", {" a ", " b "}}, // spaces stay
        {"a\"b,c", {"a\"b", "c"}}, // quotes inside a plain field
        {"\"a\"b", {"a", "b"}}, // the field ends at the first lone quote
        {"\"ab\"\"c", {"ab", "\"c"}}, // unclosed: the last pair closes it
        {"\"abc", {"\"abc"}}, // unclosed without a pair: plain
        {"\"a,\rb\",c\r", {"a,\rb", "c", ""}}, // commas and CRs inside quotes
        {"a\rb", {"a", "", "b"}},
        {"x,\"\"", {"x", "\"\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(CSVReader::SplitCsvLine(c.line), c.fields);
    }
}

TEST(CsvGrid, LinesWidthAndQuotePairs) {
    const auto grid = CSVReader::SplitCsvGrid("a,\"b\"\"c\"\r\n\"\"\r\n\nx\r\n");
    EXPECT_EQ(grid.width(), 3);
    EXPECT_EQ(grid.height(), 5); // the piece after the final LF counts
    EXPECT_EQ(grid.at(0, 0), CsvCell("a"));
    EXPECT_EQ(grid.at(1, 0), CsvCell("b\"c"));
    EXPECT_EQ(grid.at(2, 0), CsvCell(""));
    EXPECT_EQ(grid.at(0, 1), CsvCell("\"")); // two quotes alone: one quote
    EXPECT_EQ(grid.at(1, 1), CsvCell(""));
    EXPECT_EQ(grid.at(2, 1), std::nullopt); // beyond the line's fields: none, not empty
    EXPECT_EQ(grid.at(0, 2), std::nullopt); // an empty line has no fields
    EXPECT_EQ(grid.at(0, 3), CsvCell("x"));
    EXPECT_EQ(grid.at(0, 4), std::nullopt);
    EXPECT_THROW(grid.at(3, 0), std::out_of_range);
    EXPECT_THROW(grid.at(0, -1), std::out_of_range);

    const auto flipped = CSVReader::SplitCsvGrid2("a,b\r\nc\r\n");
    EXPECT_EQ(flipped.width(), 3); // lines
    EXPECT_EQ(flipped.height(), 3); // columns
    EXPECT_EQ(flipped.at(0, 1), CsvCell("b"));
    EXPECT_EQ(flipped.at(1, 0), CsvCell("c"));
}

TEST(CsvData, LevelTableWithCrLfAndAFinalLineEnd) {
    CSVData table;
    ASSERT_TRUE(table.ParseCSV("LEVEL,BET\r\n1,100\r\n2,200\r\n"));
    EXPECT_EQ(table.grid().width(), 3);
    EXPECT_EQ(table.grid().height(), 4);
    EXPECT_EQ(table.GetColumnIndex("LEVEL"), 0);
    EXPECT_EQ(table.GetColumnIndex("BET"), 1);
    EXPECT_EQ(table.GetLineCount(), 3); // data lines 1 and 2
    EXPECT_EQ(table.GetInt(1, "LEVEL"), 1);
    EXPECT_EQ(table.GetInt(2, "BET"), 200);
    EXPECT_EQ(table.GetLong(2, 1), 200);
    EXPECT_EQ(table.GetString(1, "BET"), CsvCell("100"));
    EXPECT_EQ(table.GetString(3, 0), std::nullopt);
    EXPECT_THROW(table.GetString(4, 0), std::out_of_range);
}

TEST(CsvData, LineEndsDecideColumnsAndLines) {
    // LF only: every column is named, the same as with CR LF.
    CSVData lfOnly;
    ASSERT_TRUE(lfOnly.ParseCSV("LEVEL,BET\n1,100\n2,200\n"));
    EXPECT_EQ(lfOnly.grid().width(), 2);
    int index = -1;
    EXPECT_TRUE(lfOnly.TryParseColumnIndex("LEVEL", index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(lfOnly.TryParseColumnIndex("BET", index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(lfOnly.GetLineCount(), 3);
    EXPECT_EQ(lfOnly.GetInt(1, "BET"), 100);
    EXPECT_EQ(lfOnly.GetLong(2, "BET"), 200);

    // A CR LF header with LF data lines, and the other way round: the header's line end counts,
    // and a column the header does not name fails the parse rather than reading column 0.
    CSVData crLfHeader;
    ASSERT_TRUE(crLfHeader.ParseCSV("LEVEL,BET\r\n1,100\n"));
    EXPECT_EQ(crLfHeader.GetInt(1, "BET"), 100);
    CSVData lfHeader;
    EXPECT_FALSE(lfHeader.ParseCSV("LEVEL,BET\n1,100\r\n"));

    // No final line end: the last data line is lost.
    CSVData noFinal;
    ASSERT_TRUE(noFinal.ParseCSV("LEVEL,BET\r\n1,100\r\n2,200"));
    EXPECT_EQ(noFinal.GetLineCount(), 2);
}

// About 40 KB: one line of 20,000 commas and 20,000 short lines. Each line keeps only its own
// fields, so the table holds about 40,000 cells, not the 400 million of a padded grid.
TEST(CsvGrid, RaggedLinesKeepOnlyTheirOwnFields) {
    const std::string text = "A" + std::string(20'000, ',') + "\n" + [] {
        std::string lines;
        for (int i = 0; i < 20'000; ++i) lines += "1\n";
        return lines;
    }();
    const auto grid = CSVReader::SplitCsvGrid(text);
    EXPECT_EQ(grid.width(), 20'000);
    EXPECT_EQ(grid.height(), 20'002);
    EXPECT_LE(grid.storedCellCount(), size_t{40'001});
    EXPECT_EQ(grid.at(0, 0), CsvCell("A"));
    EXPECT_EQ(grid.at(19'999, 0), CsvCell(""));
    EXPECT_EQ(grid.at(0, 20'000), CsvCell("1"));
    EXPECT_EQ(grid.at(19'999, 20'000), std::nullopt);
    EXPECT_THROW(grid.at(20'000, 1), std::out_of_range);

    // As a table the header repeats the empty name: a clean failure, and just as small.
    CSVData table;
    EXPECT_FALSE(table.ParseCSV(text));
    EXPECT_LE(table.grid().storedCellCount(), size_t{40'001});

    const auto flipped = CSVReader::SplitCsvGrid2(text);
    EXPECT_LE(flipped.storedCellCount(), size_t{40'001});
    EXPECT_EQ(flipped.at(20'000, 0), CsvCell("1"));
    EXPECT_EQ(flipped.at(20'000, 19'999), std::nullopt);
}

TEST(CsvData, HeaderFailures) {
    CSVData empty;
    EXPECT_FALSE(empty.ParseCSV(""));
    EXPECT_EQ(empty.GetLineCount(), 0);

    CSVData repeated;
    EXPECT_FALSE(repeated.ParseCSV("A,B,A\r\n1,2,3\r\n"));
    EXPECT_EQ(repeated.GetLineCount(), 0);

    // The header line is shorter than the widest line: a column without a name.
    CSVData shortHeader;
    EXPECT_FALSE(shortHeader.ParseCSV("A\r\n1,2,3\r\n"));

    // A table is parsed once: the same header again repeats every name.
    CSVData twice;
    ASSERT_TRUE(twice.ParseCSV("A,B\r\n1,2\r\n"));
    EXPECT_FALSE(twice.ParseCSV("A,B\r\n1,2\r\n3,4\r\n"));
    EXPECT_EQ(twice.GetLineCount(), 2); // unchanged
}

TEST(CsvData, TypedCells) {
    CSVData t;
    ASSERT_TRUE(
        t.ParseCSV("I,L,F,D,B\r\n"
                   " 42 ,9223372036854775807,1.5,\"1,234.5\",true \r\n"
                   ",,,,1\r\n"
                   "x,9223372036854775808,1e39,abc,FALSE\r\n"
                   "2147483648,-5,-0.25,-1e3, False\r\n"));
    EXPECT_EQ(t.GetInt(1, "I"), 42);
    EXPECT_EQ(t.GetLong(1, "L"), INT64_MAX);
    EXPECT_FLOAT_EQ(t.GetFloat(1, "F"), 1.5f);
    EXPECT_DOUBLE_EQ(t.GetDouble(1, "D"), 1234.5);
    EXPECT_TRUE(t.GetBool(1, "B"));

    // Empty cells: the default, silently with bPassEmpty, or after a failed parse without it.
    EXPECT_EQ(t.GetInt(2, "I", 7), 7);
    EXPECT_EQ(t.GetInt(2, "I", 7, false), 7);
    EXPECT_EQ(t.GetLong(2, "L", -3), -3);
    EXPECT_FALSE(t.GetBool(2, "B")); // "1" is not a bool

    // Unparsable or out-of-range cells give the default.
    EXPECT_EQ(t.GetInt(3, "I", 9), 9);
    EXPECT_EQ(t.GetLong(3, "L", 8), 8);
    EXPECT_FLOAT_EQ(t.GetFloat(3, "F", 0.5f), 0.5f);
    EXPECT_DOUBLE_EQ(t.GetDouble(3, "D", 2.5), 2.5);
    EXPECT_FALSE(t.GetBool(3, "B"));
    EXPECT_EQ(t.GetInt(4, "I", 1), 1);
    EXPECT_EQ(t.GetLong(4, "L"), -5);
    EXPECT_FLOAT_EQ(t.GetFloat(4, "F"), -0.25f);
    EXPECT_DOUBLE_EQ(t.GetDouble(4, "D"), -1000);
    EXPECT_FALSE(t.GetBool(4, "B"));

    // A missing column reads column 0.
    EXPECT_EQ(t.GetInt(1, "NOPE"), 42);
}

TEST(CsvData, PathConstructor) {
    const auto dir = std::filesystem::temp_directory_path() / ("pelmora-csv-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "table.csv").string();
    {
        std::ofstream f(path, std::ios::binary);
        f << "\xEF\xBB\xBFLEVEL,BET\r\n1,100\r\n";
    }
    CSVData table(path);
    EXPECT_EQ(table.tablePath(), path);
    EXPECT_EQ(table.GetColumnIndex("LEVEL"), 0); // the byte order mark is not part of the name
    EXPECT_EQ(table.GetInt(1, "BET"), 100);

    CSVData missing((dir / "missing.csv").string()); // never throws
    EXPECT_EQ(missing.tablePath(), std::nullopt);
    EXPECT_EQ(missing.GetLineCount(), 0);
    std::filesystem::remove_all(dir);
}

} // namespace
