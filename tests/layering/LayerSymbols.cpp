// layer_symbols: the symbols each layer's library uses, as the linker will look for them. For every
// library given, every symbol one of its objects needs (weakly or not) and none of them defines
// must, when one of the libraries given defines it, be defined by a library it may use; and no
// symbol it defines may be defined strongly (otherwise than weakly) by a library it may not use, as
// the linker could take that one's code for the library's own (over a weak definition always; over
// a strong one when it does not need the library's object that holds it):
//   layer_symbols <nm> <library>=<archive or object>=<library it may use>,... ...
// A library named more than once is all the files given for it (its archive, and objects of its code
// built apart from it). It runs <nm> on each file and prints one line per symbol
// that a library takes from one it may not use (the object that needs it or defines it too, the
// symbol, the library and object that define it), and fails when there is any. A symbol none of the
// libraries defines (the system's, a third party's) is left to the linker.
#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ShellQuote.h"

namespace {

struct Library {
    std::string name;
    std::vector<std::string> files; // its archive, and objects of its code built apart from it
    std::set<std::string> uses; // the libraries it may take symbols from
    std::map<std::string, std::string> defines, needs; // symbol -> the object (the first)
    std::map<std::string, std::string> strong; // the symbols it defines otherwise than weakly or merged
    std::string error;
};

// Reads `nm -P -A -g` of a file: "<archive>[<object>]: <symbol> <type> ..." for an archive,
// "<object>: <symbol> <type> ..." for an object on its own. A symbol of type U is needed, and so is
// one of type w or v: a weak need, which the linker leaves null when no library defines it but fills
// with the code of one that does. Every other type defines it: W and V weakly (inline functions,
// templates, and a definition that gives way to any other), u and C as one the linker merges with
// the others of its name (the statics of inline functions and members, a common variable), the rest
// strongly.
void Read(const std::string& nm, const std::string& file, Library& lib) {
    FILE* pipe = popen((Quote(nm) + " -P -A -g " + Quote(file) + " 2>&1").c_str(), "r");
    if (!pipe) {
        lib.error = "cannot run " + nm;
        return;
    }
    char* buf = nullptr;
    size_t cap = 0;
    std::string last;
    while (getline(&buf, &cap, pipe) > 0) {
        std::string line(buf);
        last = line;
        if (line.compare(0, file.size(), file) != 0) continue;
        std::string object;
        size_t from = file.size();
        if (line.compare(from, 2, ": ") == 0) {
            object = file;
            from += 2;
        } else {
            const size_t close = line.find("]: ", from);
            if (line.compare(from, 1, "[") != 0 || close == std::string::npos) continue;
            object = line.substr(from + 1, close - from - 1);
            from = close + 3;
        }
        std::istringstream rest(line.substr(from));
        std::string symbol, type;
        if (!(rest >> symbol >> type) || type.size() != 1) continue;
        if (type == "U" || type == "w" || type == "v") lib.needs.try_emplace(symbol, object);
        else {
            lib.defines.try_emplace(symbol, object);
            if (type != "W" && type != "V" && type != "u" && type != "C") lib.strong.try_emplace(symbol, object);
        }
    }
    free(buf);
    if (pclose(pipe) != 0) lib.error = nm + " failed on " + file + ": " + last;
}

std::string Demangled(const std::string& symbol) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && text ? text.get() : symbol;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: layer_symbols <nm> <library>=<archive or object>=<library it may use>,... ...\n";
        return 2;
    }
    const std::string nm = argv[1];
    std::vector<Library> libs;
    size_t files = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t a = arg.find('='), b = arg.find('=', a + 1);
        if (a == std::string::npos || b == std::string::npos) {
            std::cerr << "layer_symbols: not <library>=<archive or object>=<uses>: " << arg << "\n";
            return 2;
        }
        const std::string name = arg.substr(0, a);
        auto lib = std::find_if(libs.begin(), libs.end(), [&](const Library& l) { return l.name == name; });
        if (lib == libs.end()) {
            lib = libs.emplace(libs.end());
            lib->name = name;
        }
        lib->files.push_back(arg.substr(a + 1, b - a - 1));
        ++files;
        std::istringstream uses(arg.substr(b + 1));
        for (std::string u; std::getline(uses, u, ',');)
            if (!u.empty()) lib->uses.insert(u);
    }
    std::vector<std::thread> pool;
    for (auto& lib : libs)
        pool.emplace_back([&] {
            for (const auto& file : lib.files)
                if (lib.error.empty()) Read(nm, file, lib);
        });
    for (auto& t : pool) t.join();
    bool failed = false;
    for (const auto& lib : libs) {
        if (!lib.error.empty()) {
            std::cerr << "layer_symbols: " << lib.error << "\n";
            failed = true;
        }
    }
    if (failed) return 1;

    size_t faults = 0, taken = 0;
    for (const auto& lib : libs) {
        for (const auto& [symbol, object] : lib.needs) {
            if (lib.defines.count(symbol)) continue;
            const Library* allowed = nullptr;
            std::vector<const Library*> others;
            for (const auto& other : libs) {
                if (&other == &lib || !other.defines.count(symbol)) continue;
                if (lib.uses.count(other.name)) allowed = &other;
                else others.push_back(&other);
            }
            if (allowed) {
                ++taken;
            } else if (!others.empty()) {
                const Library& from = *others.front();
                std::cout << lib.name << " (" << object << ") uses " << Demangled(symbol) << " [" << symbol
                          << "], which " << from.name << " defines (" << from.defines.at(symbol)
                          << "), a library it may not use\n";
                ++faults;
            }
        }
    }
    // A weak definition gives way to a strong one of the same symbol wherever the linker finds it, and
    // of two strong ones in different archives the linker takes the one it reaches first: one in a
    // library this one may not use could run in place of the library's own code.
    for (const auto& lib : libs) {
        for (const auto& [symbol, object] : lib.defines) {
            for (const auto& other : libs) {
                if (&other == &lib || lib.uses.count(other.name) || !other.strong.count(symbol)) continue;
                std::cout << lib.name << " (" << object << ") defines " << Demangled(symbol) << " [" << symbol << "]"
                          << (lib.strong.count(symbol) ? "" : " weakly") << ", which " << other.name << " defines ("
                          << other.strong.at(symbol)
                          << ") too, a library it may not use: the link may take that one's code\n";
                ++faults;
                break;
            }
        }
    }
    if (faults > 0) {
        std::cout << faults << " symbol(s) taken from a library it may not use, or defined there too\n";
        return 1;
    }
    std::cout << "layer_symbols: " << libs.size() << " libraries and " << files - libs.size()
              << " object(s) of their code built apart from them, " << taken
              << " symbols each takes from another of ours, all from a library it may use\n";
    return 0;
}
