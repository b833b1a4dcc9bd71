// Build-time generator: turns files into a C++ source that embeds them, zstd-compressed
// (or plain when compression would not shrink them), with their MIME types.
//
//   zarvo_embed_assets --function NAME --out FILE.cpp [--require PATH] INPUT...
//
// A directory INPUT contributes every regular file under it (paths relative to it); a
// file INPUT contributes itself under its base name. The output is rewritten only when
// its text changes, so an unchanged page does not trigger a recompile.
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/assets/mime_types.hpp"

namespace fs = std::filesystem;

namespace {

struct Options {
    std::string function_name;
    fs::path out;
    std::vector<std::string> required;
    std::vector<fs::path> inputs;
};

struct InputFile {
    std::string path;  // as embedded
    fs::path source;
};

std::expected<Options, std::string> parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--function" && has_value) {
            options.function_name = argv[++i];
        } else if (arg == "--out" && has_value) {
            options.out = argv[++i];
        } else if (arg == "--require" && has_value) {
            options.required.emplace_back(argv[++i]);
        } else if (arg.starts_with("--")) {
            return std::unexpected("unknown or incomplete option " + arg);
        } else {
            options.inputs.emplace_back(arg);
        }
    }
    if (options.function_name.empty() || options.out.empty() || options.inputs.empty()) {
        return std::unexpected("usage: zarvo_embed_assets --function NAME --out FILE.cpp [--require PATH] INPUT...");
    }
    return options;
}

std::expected<std::vector<InputFile>, std::string> collect(const std::vector<fs::path>& inputs) {
    std::vector<InputFile> files;
    for (const auto& input : inputs) {
        std::error_code error;
        if (fs::is_directory(input, error)) {
            for (fs::recursive_directory_iterator it(input, error), end; !error && it != end; it.increment(error)) {
                if (it->is_regular_file()) {
                    files.push_back({fs::relative(it->path(), input).generic_string(), it->path()});
                }
            }
            if (error) return std::unexpected("cannot walk " + input.string() + ": " + error.message());
        } else if (fs::is_regular_file(input, error)) {
            files.push_back({input.filename().generic_string(), input});
        } else {
            return std::unexpected("no such file or directory: " + input.string());
        }
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    for (size_t i = 1; i < files.size(); ++i) {
        if (files[i].path == files[i - 1].path) return std::unexpected("two inputs embed as " + files[i].path);
    }
    return files;
}

std::expected<std::string, std::string> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::expected<std::string, std::string> compress(const std::string& bytes) {
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    const size_t size = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 19);
    if (ZSTD_isError(size)) return std::unexpected(std::string("zstd: ") + ZSTD_getErrorName(size));
    out.resize(size);
    return out;
}

// Octal escapes keep the literal unambiguous whatever byte follows.
std::string string_literal(const std::string& bytes) {
    std::string out = "\"";
    size_t on_line = 0;
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
            out += static_cast<char>(c);
        } else {
            out += '\\';
            out += static_cast<char>('0' + ((c >> 6) & 7));
            out += static_cast<char>('0' + ((c >> 3) & 7));
            out += static_cast<char>('0' + (c & 7));
        }
        if (++on_line == 96) {
            out += "\"\n    \"";
            on_line = 0;
        }
    }
    out += '"';
    return out;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::expected<std::string, std::string> generate(const Options& options, const std::vector<InputFile>& files) {
    std::ostringstream data;
    std::ostringstream table;
    for (size_t i = 0; i < files.size(); ++i) {
        auto bytes = read_bytes(files[i].source);
        if (!bytes) return std::unexpected(bytes.error());
        auto packed = compress(*bytes);
        if (!packed) return std::unexpected(packed.error() + " (" + files[i].path + ")");
        const bool use_zstd = packed->size() < bytes->size();
        const std::string& stored = use_zstd ? *packed : *bytes;
        const std::string name = "kFile" + std::to_string(i);
        data << "// " << files[i].path << ": " << bytes->size() << " bytes, stored " << stored.size() << "\n"
             << "constexpr char " << name << "[] =\n    " << string_literal(stored) << ";\n";
        table << "    {" << quoted(files[i].path) << ", " << quoted(std::string(app::assets::mime_type_for(files[i].path)))
              << ", " << bytes->size() << "u, as_bytes(" << name << ", " << stored.size() << "u), "
              << (use_zstd ? "Encoding::Zstd" : "Encoding::Plain") << "},\n";
    }
    std::ostringstream out;
    out << "// Generated by zarvo_embed_assets; do not edit.\n"
        << "#include \"app/assets/embedded_file.hpp\"\n\n"
        << "#include <array>\n\n"
        << "#pragma GCC diagnostic ignored \"-Woverlength-strings\"\n\n"
        << "namespace app::assets {\nnamespace {\n\n"
        << "std::span<const unsigned char> as_bytes(const char* data, std::size_t size) {\n"
        << "    return {reinterpret_cast<const unsigned char*>(data), size};\n}\n\n"
        << data.str() << "\n"
        << "const std::array<EmbeddedFile, " << files.size() << "> kFiles{{\n"
        << table.str() << "}};\n\n"
        << "}  // namespace\n\n"
        << "std::span<const EmbeddedFile> " << options.function_name << "() { return kFiles; }\n\n"
        << "}  // namespace app::assets\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    auto options = parse_options(argc, argv);
    if (!options) {
        std::cerr << "zarvo_embed_assets: " << options.error() << "\n";
        return 2;
    }
    auto files = collect(options->inputs);
    if (!files) {
        std::cerr << "zarvo_embed_assets: " << files.error() << "\n";
        return 1;
    }
    if (files->empty()) {
        std::cerr << "zarvo_embed_assets: nothing to embed\n";
        return 1;
    }
    for (const auto& required : options->required) {
        if (std::none_of(files->begin(), files->end(), [&](const auto& f) { return f.path == required; })) {
            std::cerr << "zarvo_embed_assets: " << required << " is missing from the embedded files\n";
            return 1;
        }
    }
    auto text = generate(*options, *files);
    if (!text) {
        std::cerr << "zarvo_embed_assets: " << text.error() << "\n";
        return 1;
    }
    auto previous = read_bytes(options->out);
    if (previous && *previous == *text) return 0;
    std::ofstream out(options->out, std::ios::binary | std::ios::trunc);
    out << *text;
    out.close();
    if (!out) {
        std::cerr << "zarvo_embed_assets: cannot write " << options->out << "\n";
        return 1;
    }
    return 0;
}
