// include_graph: the includes between our files as the compiler sees them, for the structure
// checks beside this file. Every file the build compiles (compile_commands.json) is preprocessed
// with the build's own command, -E -dI in place of -c: the compiler writes each #include it
// follows (macros expanded, comments gone, inactive branches left out), and a line marker for each
// file it opens, under the path it found it by. An include whose file was already opened in that
// unit (#pragma once, an include guard) is not opened again: its file is found by the compiler's
// own search order (beside the including file, then the -iquote, -I, -isystem and -idirafter
// folders of the command) and must be one the unit opened before, or the graph fails.
//   include_graph <source root> <build dir> <out.cmake> [<jobs> [<cache dir> [<folder left out>...]]]
// writes a CMake script of the files of ours that the build compiles or opens (real paths inside
// the source root, relative to it; a file the build made is "<build>/" and its path in the build
// dir), which target's units open each (the files the command forces in with -include or -imacros
// among them), the folders of ours each target's commands search, and the includes between files
// of ours with the line and the name written. An include belongs to the file the compiler entered,
// whatever name a #line directive gives its text. A file of ours named as
// C++ (by its extension) that no unit compiles or opens is preprocessed on its own, with the
// command of the nearest unit, but in the folders the configuration leaves out (bench/ without
// benchmarks). A response file (@file) on a command is read in, as the compiler reads it. A file the
// build made that holds the same bytes as a file of ours in the tree (one named as C++ or one a unit
// opens) is written as a copy of it. With a cache folder a unit whose command (what its response
// files hold with it) and files of ours are unchanged is not preprocessed again.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ShellQuote.h"

namespace fs = std::filesystem;

namespace {

struct Edge {
    std::string from, to; // relative to the root
    std::string at; // <file>:<line>, as the compiler numbered it
    std::string written;
};

struct Unit {
    std::string target;
    std::string source; // relative to the root, or empty when not ours
    std::vector<std::string> opened; // files of ours the unit opened (the source among them)
    std::vector<Edge> edges;
    std::string error;
    bool alone = false; // a file no unit opens, preprocessed on its own
};

std::string g_root, g_build; // real paths

// Splits a command line as the shell would (quotes and backslashes).
std::vector<std::string> SplitCommand(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    bool any = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\' && i + 1 < s.size()) {
            cur += s[++i];
            any = true;
        } else if (c == '\'') {
            const size_t end = s.find('\'', i + 1);
            cur += s.substr(i + 1, end - i - 1);
            i = end == std::string::npos ? s.size() : end;
            any = true;
        } else if (c == '"') {
            for (++i; i < s.size() && s[i] != '"'; ++i) {
                if (s[i] == '\\' && i + 1 < s.size()) ++i;
                cur += s[i];
            }
            any = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (any) out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) out.push_back(cur);
    return out;
}

// The arguments of a response file as the compiler splits them: at white space, with quotes ('...',
// "...") kept together and a backslash taking the next character as it is, inside quotes too.
std::vector<std::string> ResponseArgs(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    bool any = false, escaped = false;
    char quote = 0;
    for (const char c : text) {
        if (escaped) {
            cur += c;
            escaped = false;
        } else if (c == '\\') {
            escaped = any = true;
        } else if (quote) {
            if (c == quote) quote = 0;
            else cur += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            any = true;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            if (any) out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) out.push_back(cur);
    return out;
}

// The whole text of a file (a path relative to <dir>); false when it is no file that can be read.
bool ReadText(const std::string& dir, const std::string& path, std::string& text) {
    fs::path p(path);
    if (p.is_relative()) p = fs::path(dir) / p;
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return false;
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// The arguments of a command with each response file (@file, named from the command's folder, as
// are those it names in turn) replaced by the arguments it holds, as the compiler reads them. A name
// that is no readable file stays as it is, as it does for the compiler; the first argument is the
// compiler itself.
std::vector<std::string> WithResponseFiles(const std::vector<std::string>& in, const std::string& dir, int depth = 0) {
    std::vector<std::string> out;
    for (size_t i = 0; i < in.size(); ++i) {
        std::string text;
        if ((i > 0 || depth > 0) && depth < 32 && in[i].size() > 1 && in[i][0] == '@' &&
            ReadText(dir, in[i].substr(1), text)) {
            const auto inner = WithResponseFiles(ResponseArgs(text), dir, depth + 1);
            out.insert(out.end(), inner.begin(), inner.end());
        } else {
            out.push_back(in[i]);
        }
    }
    return out;
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    if (from.empty()) return s;
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
    return s;
}

// The real path of a file, relative to the root when it is ours, or "<build>/" and its path in the
// build folder when the build made it; nullopt when it is neither.
class Paths {
public:
    std::optional<std::string> Ours(const std::string& path, const std::string& dir) {
        const std::string key = dir + '\n' + path;
        {
            std::lock_guard lock(m_mutex);
            if (auto it = m_cache.find(key); it != m_cache.end()) return it->second;
        }
        std::optional<std::string> result;
        std::error_code ec;
        fs::path p(path);
        if (p.is_relative()) p = fs::path(dir) / p;
        const fs::path real = fs::canonical(p, ec);
        if (!ec) {
            const std::string r = real.string();
            if (r.rfind(g_build + "/", 0) == 0) result = "<build>/" + r.substr(g_build.size() + 1);
            else if (r.rfind(g_root + "/", 0) == 0) result = r.substr(g_root.size() + 1);
        }
        std::lock_guard lock(m_mutex);
        m_cache[key] = result;
        return result;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, std::optional<std::string>> m_cache;
};
Paths g_paths;

bool IsFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Tracks whether the preprocessed text is inside a raw string literal, so that a line of one that
// reads like a directive or a line marker is taken as text.
class RawStrings {
public:
    bool Inside() const { return m_inside; }
    void Scan(const std::string& line) {
        size_t i = 0;
        const size_t n = line.size();
        while (i < n) {
            if (m_inside) {
                const size_t end = line.find(m_close, i);
                if (end == std::string::npos) return;
                i = end + m_close.size();
                m_inside = false;
                continue;
            }
            const char c = line[i];
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                size_t j = i;
                while (j < n && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_')) ++j;
                const std::string word = line.substr(i, j - i);
                if (j < n && line[j] == '"' &&
                    (word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR")) {
                    const size_t open = line.find('(', j + 1);
                    if (open == std::string::npos) return; // malformed: the compiler says so
                    m_close = ")" + line.substr(j + 1, open - j - 1) + "\"";
                    m_inside = true;
                    i = open + 1;
                    continue;
                }
                i = j;
            } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                       (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(line[i + 1])))) {
                // A number, digit separators and exponents included.
                ++i;
                while (i < n) {
                    const char d = line[i];
                    if ((d == 'e' || d == 'E' || d == 'p' || d == 'P') && i + 1 < n &&
                        (line[i + 1] == '+' || line[i + 1] == '-')) {
                        i += 2;
                    } else if (d == '\'' && i + 1 < n && std::isalnum(static_cast<unsigned char>(line[i + 1]))) {
                        i += 2;
                    } else if (std::isalnum(static_cast<unsigned char>(d)) || d == '_' || d == '.') {
                        ++i;
                    } else {
                        break;
                    }
                }
            } else if (c == '"' || c == '\'') {
                for (++i; i < n && line[i] != c; ++i) {
                    if (line[i] == '\\') ++i;
                }
                ++i;
            } else {
                ++i;
            }
        }
    }

private:
    bool m_inside = false;
    std::string m_close;
};

struct Command {
    std::vector<std::string> args; // to run, -E -dI in place of -c and no output file
    std::string directory;
    std::vector<std::string> quote, bracket; // search folders, in the compiler's order
    std::vector<std::string> forced; // files read before the source (-include, -imacros)
    std::string key; // the command with the root and build dir named
    size_t source = 0; // the index of the source file among the args
};

// The key of a unit's cached result: its command (with what its response files hold), and the
// layout of what is kept (raised when the tool keeps more or otherwise, so that no result of an
// older tool is used again).
void MakeKey(Command& c) {
    std::string key = "include_graph 2\n";
    for (const auto& a : c.args) key += a + '\n';
    key += c.directory;
    c.key = ReplaceAll(ReplaceAll(key, g_build, "<build>"), g_root, "<root>");
}

// The command of a unit, made to read <file> alone: forced in before an empty unit, so that the
// compiler takes it as a header.
Command AloneCommand(Command c, const std::string& file) {
    c.args[c.source] = "/dev/null";
    c.args.insert(c.args.begin() + c.source, {"-x", "c++", "-include", file});
    MakeKey(c);
    return c;
}

// The files under the root that are named as C++ (by their extension), but for hidden folders,
// the top's build/ and any folder holding a CMakeCache.txt (a build tree): relative, sorted.
std::vector<std::string> NamedCxxFiles() {
    static const std::set<std::string> exts = {".h",   ".hh",  ".hpp",  ".hxx", ".h++", ".inl", ".ipp", ".tpp",
                                               ".tcc", ".ixx", ".cppm", ".cpp", ".cc",  ".cxx", ".c++", ".c"};
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(g_root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string name = p.filename().string();
        if (it->is_directory(ec)) {
            if ((!name.empty() && name[0] == '.') || (it.depth() == 0 && name == "build") ||
                fs::exists(p / "CMakeCache.txt") || p.string() == g_build)
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec) && exts.count(p.extension().string()))
            out.push_back(p.lexically_relative(g_root).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

Command MakeCommand(const nlohmann::json& entry) {
    Command c;
    c.directory = entry.at("directory").get<std::string>();
    std::vector<std::string> in;
    if (entry.contains("arguments")) {
        for (const auto& a : entry["arguments"]) in.push_back(a.get<std::string>());
    } else {
        in = SplitCommand(entry.at("command").get<std::string>());
    }
    // Run as the compiler reads it, so that what a response file gives is seen (and kept in the key)
    // like the rest of the command.
    in = WithResponseFiles(in, c.directory);
    std::vector<std::string> iquote, idir, isystem, iafter;
    for (size_t i = 0; i < in.size(); ++i) {
        const std::string& a = in[i];
        if (a == "-o" || a == "-MF" || a == "-MT" || a == "-MQ") {
            ++i;
            continue;
        }
        if (a == "-c" || a == "-MD" || a == "-MMD") continue;
        auto folder = [&](const std::string& flag, std::vector<std::string>& into) {
            if (a == flag && i + 1 < in.size()) {
                into.push_back(in[i + 1]);
                return true;
            }
            if (a.size() > flag.size() && a.rfind(flag, 0) == 0) into.push_back(a.substr(flag.size()));
            return false;
        };
        bool next = false;
        if (a.rfind("-include", 0) == 0) next = folder("-include", c.forced);
        else if (a.rfind("-imacros", 0) == 0) next = folder("-imacros", c.forced);
        else if (a.rfind("-iquote", 0) == 0) next = folder("-iquote", iquote);
        else if (a.rfind("-isystem", 0) == 0) next = folder("-isystem", isystem);
        else if (a.rfind("-idirafter", 0) == 0) next = folder("-idirafter", iafter);
        else if (a.rfind("-I", 0) == 0) next = folder("-I", idir);
        c.args.push_back(a);
        if (next) c.args.push_back(in[++i]);
    }
    const std::string file = entry.at("file").get<std::string>();
    for (size_t i = 0; i < c.args.size(); ++i)
        if (c.args[i] == file) c.source = i;
    c.args.insert(c.args.begin() + 1, {"-E", "-dI"});
    c.source += 2;
    auto absolute = [&](std::vector<std::string> v) {
        for (auto& d : v) {
            if (fs::path(d).is_relative()) d = (fs::path(c.directory) / d).string();
        }
        return v;
    };
    c.forced = absolute(c.forced);
    iquote = absolute(iquote);
    idir = absolute(idir);
    isystem = absolute(isystem);
    iafter = absolute(iafter);
    // -I folders that are also system folders are searched as system ones; ours never are.
    c.quote = iquote;
    for (auto* v : {&idir, &isystem, &iafter}) {
        c.quote.insert(c.quote.end(), v->begin(), v->end());
        c.bracket.insert(c.bracket.end(), v->begin(), v->end());
    }
    MakeKey(c);
    return c;
}

// A line marker: # <line> "<file>" <flags>. The flag says whether the compiler enters the file (1),
// returns to it from one it included (2), or neither (0: the first text of the unit, a jump over
// lines, or a #line directive that gives the text another name or number).
bool ParseMarker(const std::string& line, int& number, std::string& file, int& flag) {
    if (line.size() < 4 || line[0] != '#' || line[1] != ' ' || !std::isdigit(static_cast<unsigned char>(line[2])))
        return false;
    size_t i = 2;
    number = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])))
        number = number * 10 + (line[i++] - '0');
    if (i + 1 >= line.size() || line[i] != ' ' || line[i + 1] != '"') return false;
    file.clear();
    for (i += 2; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        file += line[i];
    }
    flag = 0;
    std::istringstream flags(line.substr(std::min(i + 1, line.size())));
    int f;
    while (flags >> f)
        if (f == 1 || f == 2) flag = f;
    return true;
}

// An include the compiler followed: #include "x", #include <x>, #include_next, #import.
bool ParseDirective(const std::string& line, std::string& name, bool& bracket) {
    size_t at = 0;
    for (const char* d : {"#include_next ", "#include ", "#import "}) {
        if (line.rfind(d, 0) == 0) {
            at = std::string(d).size();
            break;
        }
    }
    if (at == 0 || at >= line.size() || (line[at] != '<' && line[at] != '"')) return false;
    bracket = line[at] == '<';
    const size_t end = line.find(bracket ? '>' : '"', at + 1);
    if (end == std::string::npos) return false;
    name = line.substr(at + 1, end - at - 1);
    return true;
}

std::string RealPath(const std::string& path, const std::string& dir) {
    fs::path p(path);
    if (p.is_relative()) p = fs::path(dir) / p;
    std::error_code ec;
    return fs::canonical(p, ec).string();
}

// Reads the text the compiler writes for one unit (-E -dI), line by line, into the unit: the files
// of ours it opens and the includes between them. The includes are given to the file the compiler
// is reading, as it entered it: a #line directive renames and renumbers the text, but the file that
// wrote the include stays the one that was opened.
class UnitReader {
public:
    UnitReader(const Command& cmd, Unit& unit) : m_cmd(cmd), m_unit(unit) {}

    void Line(const std::string& line) {
        if (!m_raw.Inside() && !line.empty() && line[0] == '#') {
            int number, flag;
            std::string file, name;
            bool bracket;
            if (ParseMarker(line, number, file, flag)) {
                Marker(number, file, flag);
                return;
            }
            if (ParseDirective(line, name, bracket)) {
                Directive(name, bracket);
                return;
            }
        }
        Settle();
        m_raw.Scan(line);
        ++m_line;
    }

    void End() {
        Settle();
        if (m_raw.Inside() && m_unit.error.empty()) m_unit.error = "the preprocessed text ends inside a raw string";
        if (!m_unit.alone) m_opened.insert(m_unit.source); // the main file: the compiler enters it unmarked
        m_unit.opened.assign(m_opened.begin(), m_opened.end());
        for (auto& [k, e] : m_edges) m_unit.edges.push_back(e);
    }

private:
    struct Frame {
        std::string name; // as the compiler named it when it entered the file
        std::string path; // the real path
        std::optional<std::string> ours;
    };
    struct Pending {
        std::string from; // ours
        std::string includer; // the real path of the including file
        std::string at;
        std::string name;
        bool bracket;
    };

    void Marker(int number, const std::string& file, int flag) {
        if (m_pending && flag == 1) {
            if (auto ours = Enter(file)) AddEdge(*m_pending, *ours);
            m_pending.reset();
        } else {
            // Between an include and the file it opens the compiler may name the including text
            // again; any other marker means the include opened no file.
            if (!(flag == 0 && file == m_named)) Settle();
            if (flag == 1) Enter(file);
        }
        if (flag == 2 && m_stack.size() > 1) m_stack.pop_back();
        if (file == "<command-line>") m_commandLine = true;
        if (flag == 0 && m_stack.size() == 1 && !m_main && m_commandLine && file != "<command-line>") {
            // The unit's own text begins after what the command line gives it (the working folder
            // and <built-in> come before): whatever a later marker names it, it is the main file.
            m_main = true;
            m_stack[0] = Frame{file, RealPath(file, m_cmd.directory),
                               m_unit.alone ? std::nullopt : std::optional(m_unit.source)};
        }
        if (m_stack.empty()) m_stack.push_back(Frame{file, "", std::nullopt}); // <built-in> and the like
        m_named = file;
        m_line = number;
    }

    // Records a file the compiler enters; its name relative to the root when it is ours.
    std::optional<std::string> Enter(const std::string& file) {
        const std::string real = RealPath(file, m_cmd.directory);
        m_openedAny.insert(real);
        auto ours = g_paths.Ours(file, m_cmd.directory);
        if (ours) m_opened.insert(*ours);
        m_stack.push_back(Frame{file, real, ours});
        return ours;
    }

    void Directive(const std::string& name, bool bracket) {
        Settle();
        if (!m_stack.empty() && m_stack.back().ours) {
            const Frame& here = m_stack.back();
            std::string at = *here.ours + ":" + std::to_string(m_line);
            if (m_named != here.name) // renumbered too: no line of the file itself
                at = *here.ours + " (at \"" + m_named + "\":" + std::to_string(m_line) + " by a #line)";
            m_pending = Pending{*here.ours, here.path, at, name, bracket};
        }
        ++m_line;
    }

    void AddEdge(const Pending& p, const std::string& to) {
        auto key = std::make_pair(p.from, to);
        if (!m_edges.count(key)) m_edges[key] = Edge{p.from, to, p.at, p.name};
    }

    // An include that opened nothing: the compiler had opened its file before in this unit. It is
    // found by the command's search order, and must be a file opened before.
    void Settle() {
        if (!m_pending) return;
        const Pending p = *m_pending;
        m_pending.reset();
        std::vector<fs::path> candidates;
        if (fs::path(p.name).is_absolute()) {
            candidates.push_back(p.name);
        } else {
            if (!p.bracket) candidates.push_back(fs::path(p.includer).parent_path() / p.name);
            for (const auto& d : p.bracket ? m_cmd.bracket : m_cmd.quote) candidates.push_back(fs::path(d) / p.name);
        }
        for (const auto& c : candidates) {
            if (!IsFile(c)) continue;
            std::error_code ec;
            const std::string real = fs::canonical(c, ec).string();
            if (!m_openedAny.count(real)) {
                m_unit.error = p.at + ": cannot tell which file #include " +
                               (p.bracket ? "<" + p.name + ">" : "\"" + p.name + "\"") +
                               " is: the compiler opened none, and " + c.string() + " was not opened before";
                return;
            }
            if (auto ours = g_paths.Ours(real, "/")) AddEdge(p, *ours);
            return;
        }
        // Found in none of the command's folders: a header of the system.
    }

    const Command& m_cmd;
    Unit& m_unit;
    std::vector<Frame> m_stack; // the files being read, the innermost last
    bool m_commandLine = false; // whether the compiler has read what the command line gives
    bool m_main = false; // whether the unit's own text has begun
    std::string m_named; // the name the last marker gave the text
    int m_line = 0;
    RawStrings m_raw;
    std::optional<Pending> m_pending; // an include whose file is not known yet
    std::set<std::string> m_opened; // ours
    std::set<std::string> m_openedAny; // real paths
    std::map<std::pair<std::string, std::string>, Edge> m_edges;
};

void Preprocess(const Command& cmd, Unit& unit) {
    std::string shell = "cd " + Quote(cmd.directory) + " &&";
    for (const auto& a : cmd.args) shell += " " + Quote(a);
    FILE* pipe = popen(shell.c_str(), "r");
    if (!pipe) {
        unit.error = "cannot run the compiler";
        return;
    }
    UnitReader reader(cmd, unit);
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t len;
    std::string line;
    while ((len = getline(&buf, &cap, pipe)) > 0) {
        line.assign(buf, len);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        reader.Line(line);
    }
    free(buf);
    const int rc = pclose(pipe);
    reader.End();
    if (rc != 0 && unit.error.empty()) unit.error = "the compiler failed (" + std::to_string(rc) + "): " + shell;
}

// Where a file of ours lies: under the root, or under the build folder ("<build>/...").
std::string OnDisk(const std::string& ours) {
    static const std::string built = "<build>/";
    if (ours.rfind(built, 0) == 0) return g_build + "/" + ours.substr(built.size());
    return g_root + "/" + ours;
}

// FNV-1a of a file's bytes, as text; empty when it cannot be read.
std::string HashOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    uint64_t h = 1469598103934665603ull;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            h ^= static_cast<unsigned char>(chunk[i]);
            h *= 1099511628211ull;
        }
    }
    return std::to_string(h);
}

class Hashes {
public:
    std::string Of(const std::string& rel) {
        {
            std::lock_guard lock(m_mutex);
            if (auto it = m_hash.find(rel); it != m_hash.end()) return it->second;
        }
        const std::string h = HashOf(OnDisk(rel));
        std::lock_guard lock(m_mutex);
        return m_hash[rel] = h;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, std::string> m_hash;
};
Hashes g_hashes;

std::string CacheName(const std::string& key) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return std::to_string(h) + ".unit";
}

// A cached unit: the key, "F <file> <hash>" per file of ours opened, "E <from> <to> <where> <name>".
bool ReadCache(const fs::path& file, const std::string& key, Unit& unit) {
    std::ifstream in(file);
    if (!in) return false;
    std::string k, line;
    std::string stored;
    while (std::getline(in, line) && line != "--") stored += (stored.empty() ? "" : "\n") + line;
    if (stored != key) return false;
    Unit u;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string tag;
        s >> tag;
        if (tag == "F") {
            std::string f, h;
            s >> std::quoted(f) >> h;
            if (g_hashes.Of(f) != h) return false;
            u.opened.push_back(f);
        } else if (tag == "E") {
            Edge e;
            s >> std::quoted(e.from) >> std::quoted(e.to) >> std::quoted(e.at) >> std::quoted(e.written);
            u.edges.push_back(e);
        }
    }
    unit.opened = u.opened;
    unit.edges = u.edges;
    return true;
}

void WriteCache(const fs::path& file, const std::string& key, const Unit& unit) {
    const fs::path tmp =
        file.string() + ".tmp" + std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()));
    {
        std::ofstream out(tmp);
        out << key << "\n--\n";
        for (const auto& f : unit.opened) out << "F " << std::quoted(f) << ' ' << g_hashes.Of(f) << '\n';
        for (const auto& e : unit.edges)
            out << "E " << std::quoted(e.from) << ' ' << std::quoted(e.to) << ' ' << std::quoted(e.at) << ' '
                << std::quoted(e.written) << '\n';
        if (!out) return;
    }
    std::error_code ec;
    fs::rename(tmp, file, ec);
}

// A value for a CMake script, quoted.
std::string Cm(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"' || c == '$' || c == ';') q += '\\';
        q += c;
    }
    return q + "\"";
}

struct Options {
    std::string out;
    unsigned jobs = 1;
    std::string cacheDir;
    std::vector<std::string> unbuilt; // folders this configuration leaves out of the build
};

bool ParseOptions(int argc, char** argv, Options& o) {
    if (argc < 4) {
        std::cerr << "usage: include_graph <source root> <build dir> <out.cmake> [<jobs> [<cache dir> [<folder left "
                     "out>...]]]\n";
        return false;
    }
    std::error_code ec;
    g_root = fs::canonical(argv[1], ec).string();
    if (ec) {
        std::cerr << "include_graph: no source folder " << argv[1] << "\n";
        return false;
    }
    g_build = fs::canonical(argv[2], ec).string();
    if (ec) {
        std::cerr << "include_graph: no build folder " << argv[2] << "\n";
        return false;
    }
    o.out = argv[3];
    o.jobs = argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : std::thread::hardware_concurrency();
    if (o.jobs == 0) o.jobs = 1;
    o.cacheDir = argc > 5 ? argv[5] : "";
    for (int i = 6; i < argc; ++i) o.unbuilt.push_back(std::string(argv[i]) + "/");
    if (!o.cacheDir.empty()) fs::create_directories(o.cacheDir, ec);
    return true;
}

// The units of the build's compile_commands.json whose source is ours, with the target each
// belongs to (CMake puts a target's objects in CMakeFiles/<target>.dir/).
bool ReadUnits(std::vector<Command>& commands, std::vector<Unit>& units) {
    nlohmann::json db;
    try {
        std::ifstream in(g_build + "/compile_commands.json");
        if (!in) throw std::runtime_error("cannot read it");
        db = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        std::cerr << "include_graph: " << g_build << "/compile_commands.json: " << e.what() << "\n";
        return false;
    }
    for (const auto& entry : db) {
        const std::string file = entry.at("file").get<std::string>();
        std::string objects = entry.value("output", "");
        if (objects.empty()) {
            const auto args = entry.contains("command") ? SplitCommand(entry["command"].get<std::string>())
                                                        : std::vector<std::string>{};
            for (size_t i = 0; i + 1 < args.size(); ++i)
                if (args[i] == "-o") objects = args[i + 1];
        }
        // The precompiled header that CMake compiles for a target: the header it names is read by
        // each unit of the target, through -include.
        if (file.find("/cmake_pch.hxx.cxx") != std::string::npos) continue;
        Unit u;
        const size_t dir = objects.find(".dir/");
        if (dir != std::string::npos) {
            const size_t start = objects.rfind("CMakeFiles/", dir);
            if (start != std::string::npos) u.target = objects.substr(start + 11, dir - start - 11);
        }
        u.source = g_paths.Ours(file, entry.at("directory").get<std::string>()).value_or("");
        if (u.source.empty()) continue;
        commands.push_back(MakeCommand(entry));
        units.push_back(u);
    }
    return true;
}

// Preprocesses the units from <from> on, <jobs> at a time, or takes them from the cache.
size_t RunAll(const std::vector<Command>& commands, std::vector<Unit>& units, size_t from, const Options& o) {
    std::atomic<size_t> next{from}, reused{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < o.jobs; ++t) {
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < units.size();) {
                fs::path cached;
                if (!o.cacheDir.empty()) {
                    cached = fs::path(o.cacheDir) / CacheName(commands[i].key);
                    if (ReadCache(cached, commands[i].key, units[i])) {
                        ++reused;
                        continue;
                    }
                }
                Preprocess(commands[i], units[i]);
                if (!o.cacheDir.empty() && units[i].error.empty()) WriteCache(cached, commands[i].key, units[i]);
            }
        });
    }
    for (auto& t : pool) t.join();
    return reused;
}

// A file named as C++ that no unit compiles or opens becomes a unit of its own, with the command of
// the unit whose source lies nearest (the longest common folder), so that it is checked as well.
void AddUnopened(const Options& o, std::vector<Command>& commands, std::vector<Unit>& units) {
    std::set<std::string> seen;
    for (const auto& u : units) {
        seen.insert(u.source);
        seen.insert(u.opened.begin(), u.opened.end());
    }
    const size_t built = units.size();
    for (const auto& f : NamedCxxFiles()) {
        if (seen.count(f) || built == 0) continue;
        if (std::any_of(o.unbuilt.begin(), o.unbuilt.end(), [&](const std::string& d) { return f.rfind(d, 0) == 0; }))
            continue;
        size_t best = 0, bestLength = 0;
        for (size_t i = 0; i < built; ++i) {
            const auto& s = units[i].source;
            size_t n = 0;
            for (size_t k = 0; k < std::min(s.size(), f.size()) && s[k] == f[k]; ++k)
                if (s[k] == '/') n = k + 1;
            if (n > bestLength) {
                best = i;
                bestLength = n;
            }
        }
        Unit u;
        u.target = units[best].target;
        u.source = f;
        u.alone = true;
        commands.push_back(AloneCommand(commands[best], g_root + "/" + f));
        units.push_back(u);
    }
}

struct Graph {
    size_t units = 0;
    std::map<std::string, std::set<std::string>> sourcesOf, seenBy, includes, folders, copyOf;
    std::map<std::string, Edge> where;
    std::set<std::string> alone;
};

// Gathers what the units read; false (after saying why) when one of them failed.
bool Collect(const std::vector<Command>& commands, const std::vector<Unit>& units, Graph& g) {
    bool failed = false;
    g.units = units.size();
    for (size_t i = 0; i < units.size(); ++i) {
        const Unit& u = units[i];
        if (!u.error.empty()) {
            std::cerr << "include_graph: " << u.source << ": " << u.error << "\n";
            failed = true;
            continue;
        }
        if (u.alone) g.alone.insert(u.source);
        else g.sourcesOf[u.target].insert(u.source);
        g.seenBy[u.source].insert(u.target);
        for (const auto& f : u.opened) g.seenBy[f].insert(u.target);
        // What the command itself gives the compiler: folders to search, files read before the source.
        if (!u.alone) {
            for (const auto* dirs : {&commands[i].quote, &commands[i].bracket})
                for (const auto& d : *dirs)
                    if (auto ours = g_paths.Ours(d, "/")) g.folders[u.target].insert(*ours);
            for (const auto& f : commands[i].forced)
                if (auto ours = g_paths.Ours(f, "/")) g.seenBy[*ours].insert(u.target);
        }
        for (const auto& e : u.edges) {
            if (e.from == e.to) continue;
            g.includes[e.from].insert(e.to);
            g.where.try_emplace(e.from + "__to__" + e.to, e);
        }
    }
    return !failed;
}

// The files of the tree that each file the build made is a copy of: the same bytes (an empty file
// copies nothing).
void FindCopies(Graph& g) {
    std::set<std::string> tree;
    for (const auto& f : NamedCxxFiles()) tree.insert(f);
    std::vector<std::string> made;
    for (const auto& [f, t] : g.seenBy) {
        if (f.rfind("<build>/", 0) == 0) made.push_back(f);
        else tree.insert(f);
    }
    if (made.empty()) return;
    std::error_code ec;
    std::map<uintmax_t, std::vector<std::string>> bySize;
    for (const auto& f : tree) {
        const uintmax_t n = fs::file_size(OnDisk(f), ec);
        if (!ec && n > 0) bySize[n].push_back(f);
    }
    for (const auto& f : made) {
        const uintmax_t n = fs::file_size(OnDisk(f), ec);
        auto same = bySize.find(n);
        if (ec || n == 0 || same == bySize.end()) continue;
        std::string text, theirs;
        if (!ReadText("/", OnDisk(f), text)) continue;
        for (const auto& t : same->second)
            if (ReadText("/", OnDisk(t), theirs) && theirs == text) g.copyOf[f].insert(t);
    }
}

bool WriteGraph(const std::string& out, const Graph& g) {
    const std::string tmp = out + ".tmp";
    {
        std::ofstream o(tmp);
        o << "# Written by include_graph from " << g_build << "/compile_commands.json: do not edit.\n";
        o << "set(GRAPH_UNITS " << g.units << ")\n";
        o << "set(GRAPH_TARGETS";
        for (const auto& [t, s] : g.sourcesOf) o << ' ' << Cm(t);
        o << ")\n";
        auto list = [&](const std::string& name, const std::set<std::string>& values) {
            o << "set(" << Cm(name);
            for (const auto& v : values) o << ' ' << Cm(v);
            o << ")\n";
        };
        for (const auto& [t, s] : g.sourcesOf) list("GRAPH_SOURCES_" + t, s);
        for (const auto& [t, s] : g.folders) list("GRAPH_FOLDERS_" + t, s);
        list("GRAPH_ALONE", g.alone);
        std::set<std::string> files;
        for (const auto& [f, t] : g.seenBy) files.insert(f);
        list("GRAPH_FILES", files);
        for (const auto& [f, ts] : g.seenBy) list("GRAPH_SEEN_BY_" + f, ts);
        for (const auto& [f, originals] : g.copyOf) list("GRAPH_COPY_OF_" + f, originals);
        for (const auto& [f, to] : g.includes) list("GRAPH_INC_" + f, to);
        for (const auto& [k, e] : g.where) {
            o << "set(" << Cm("GRAPH_AT_" + k) << ' ' << Cm(e.at) << ")\n";
            o << "set(" << Cm("GRAPH_AS_" + k) << ' ' << Cm(e.written) << ")\n";
        }
        if (!o) {
            std::cerr << "include_graph: cannot write " << tmp << "\n";
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, out, ec);
    if (ec) {
        std::cerr << "include_graph: cannot write " << out << ": " << ec.message() << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return 2;
    std::vector<Command> commands;
    std::vector<Unit> units;
    if (!ReadUnits(commands, units)) return 1;
    size_t reused = RunAll(commands, units, 0, options);
    const size_t built = units.size();
    AddUnopened(options, commands, units);
    reused += RunAll(commands, units, built, options);
    Graph graph;
    if (!Collect(commands, units, graph)) return 1;
    FindCopies(graph);
    if (!WriteGraph(options.out, graph)) return 1;
    std::cout << "include_graph: " << units.size() << " units (" << reused << " unchanged), " << graph.seenBy.size()
              << " files of ours, " << graph.where.size() << " includes between them\n";
    return 0;
}
