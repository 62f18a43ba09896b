// Builds the asset bundles of one platform folder from a source folder.
//
//     make_bundles <source-folder> <output-folder> [--platform NAME]
//
// Every sub-folder of the source folder is one bundle named like the folder; its files (also in
// sub-folders, named by their relative path) are the bundle's entries. An optional
// "bundles.json" in the source folder gives per bundle
//     {"<bundle>": {"dependencies": ["<bundle>", ...], "preload": false, "streaming": false}}
// The output is <output-folder>/<NAME>/ with the bundles, the manifest bundle <NAME>,
// "BundleInfo.txt" and "BundleListInfo.txt". NAME defaults to "Standalones".
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/Bundle.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// The options of one bundle from bundles.json into `b`; what is wrong with them otherwise (a
// value of the wrong type is refused, not guessed at).
std::string ReadBundleOptions(const nlohmann::json& o, platform::BundleSource& b) {
    if (!o.is_object()) return "the options must be a JSON object";
    if (auto it = o.find("dependencies"); it != o.end()) {
        if (!it->is_array()) return "\"dependencies\" must be a list of bundle names";
        for (const auto& d : *it) {
            if (!d.is_string()) return "\"dependencies\" must be a list of bundle names";
            b.dependencies.push_back(d.get<std::string>());
        }
    }
    for (auto [key, flag] : {std::pair<const char*, bool*>{"preload", &b.preload}, {"streaming", &b.streaming}}) {
        auto it = o.find(key);
        if (it == o.end()) continue;
        if (!it->is_boolean()) return std::string("\"") + key + "\" must be true or false";
        *flag = it->get<bool>();
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string platformName = "Standalones";
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--platform" && i + 1 < args.size()) platformName = args[++i];
        else if (args[i] == "--help" || args[i] == "-h") positional.clear(), positional.resize(3);
        else positional.push_back(args[i]);
    }
    if (positional.size() != 2) {
        std::cerr << "usage: make_bundles <source-folder> <output-folder> [--platform NAME]\n";
        return 2;
    }
    const fs::path src = positional[0];
    std::error_code ec;
    if (!fs::is_directory(src, ec)) {
        std::cerr << "make_bundles: not a folder: " << src.string() << "\n";
        return 1;
    }
    nlohmann::json options = nlohmann::json::object();
    if (auto text = platform::Files::ReadAll((src / "bundles.json").string())) {
        options = nlohmann::json::parse(*text, nullptr, false);
        if (!options.is_object()) {
            std::cerr << "make_bundles: bundles.json is not a JSON object\n";
            return 1;
        }
    }
    std::vector<fs::path> dirs;
    for (auto& e : fs::directory_iterator(src, ec))
        if (e.is_directory()) dirs.push_back(e.path());
    std::sort(dirs.begin(), dirs.end());
    std::vector<platform::BundleSource> bundles;
    for (auto& dir : dirs) {
        platform::BundleSource b;
        b.name = dir.filename().string();
        std::vector<fs::path> files;
        for (auto& e : fs::recursive_directory_iterator(dir, ec))
            if (e.is_regular_file()) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (auto& f : files) {
            auto bytes = platform::Files::ReadAll(f.string());
            if (!bytes) {
                std::cerr << "make_bundles: cannot read " << f.string() << "\n";
                return 1;
            }
            b.entries.emplace_back(fs::relative(f, dir).generic_string(), *bytes);
        }
        if (options.contains(b.name)) {
            if (std::string why = ReadBundleOptions(options[b.name], b); !why.empty()) {
                std::cerr << "make_bundles: bundles.json: \"" << b.name << "\": " << why << "\n";
                return 1;
            }
        }
        bundles.push_back(std::move(b));
    }
    // Dependencies first, so that the manifest lists a bundle after what it needs.
    std::vector<platform::BundleSource> ordered;
    std::vector<std::string> placed;
    std::function<bool(const platform::BundleSource&, int)> place = [&](const platform::BundleSource& b, int depth) {
        if (std::find(placed.begin(), placed.end(), b.name) != placed.end()) return true;
        if (depth > 64) return false;
        for (auto& d : b.dependencies)
            for (auto& other : bundles)
                if (other.name == d && !place(other, depth + 1)) return false;
        placed.push_back(b.name);
        ordered.push_back(b);
        return true;
    };
    for (auto& b : bundles)
        if (!place(b, 0)) {
            std::cerr << "make_bundles: dependency cycle at " << b.name << "\n";
            return 1;
        }
    std::string error;
    const std::string out = (fs::path(positional[1]) / platformName).string();
    if (!platform::BuildBundleFolder(ordered, out, platformName, &error)) {
        std::cerr << "make_bundles: " << error << "\n";
        return 1;
    }
    std::cout << "make_bundles: " << ordered.size() << " bundles written to " << out << "\n";
    return 0;
}
