#pragma once
// One argument for a command line run by the shell (popen): in single quotes, with every single
// quote in it closed, escaped and opened again.
#include <string>

inline std::string Quote(const std::string& a) {
    std::string q = "'";
    for (char c : a) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}
