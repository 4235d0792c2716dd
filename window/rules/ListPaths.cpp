/*
 * Converts between a list of paths and one text of quoted paths, and works out the folder text
 * that tells entries of several lists apart. The shared folder is found first, by narrowing the
 * first path's folder against the others; its length is then what gets cut from the front of each
 * list's own folder. Letter case is folded for ASCII only, and both kinds of slash count as
 * separators.
 */
#include "window/rules/ListPaths.h"

#include <cstddef>

namespace zavrik {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

char FoldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The folder of a path with its trailing separator: the text up to its last one.
std::string_view FolderOf(std::string_view path) {
    const std::size_t last = path.find_last_of("\\/");
    return last == std::string_view::npos ? std::string_view{} : path.substr(0, last + 1);
}

// How many leading bytes of two folders agree, up to and with a separator.
std::size_t CommonFolderLength(std::string_view a, std::string_view b) {
    std::size_t common = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const bool bothSeparators = IsSeparator(a[i]) && IsSeparator(b[i]);
        if (!bothSeparators && FoldAscii(a[i]) != FoldAscii(b[i])) {
            break;
        }
        // Only a position just after a shared separator is kept, so "C:\CD1\" and "C:\CD2\" give
        // 3, not the 5 bytes that match.
        if (bothSeparators) {
            common = i + 1;
        }
    }
    return common;
}

} // namespace

std::vector<std::string> SplitQuotedPaths(std::string_view text) {
    std::vector<std::string> paths;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && IsBlank(text[at])) {
            ++at;
        }
        if (at == text.size()) {
            return paths;
        }
        const std::size_t close = text.find('"', at + 1);
        // Parsing is all or nothing: an unquoted word, a missing closing quote or an empty pair of
        // quotes discards the paths already collected, so a caller never gets part of a list.
        if (text[at] != '"' || close == std::string_view::npos || close == at + 1) {
            return {}; // not a text of quoted paths
        }
        paths.emplace_back(text.substr(at + 1, close - at - 1));
        at = close + 1;
        if (at < text.size() && !IsBlank(text[at])) {
            return {};
        }
    }
}

std::string JoinQuotedPaths(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) {
        text += text.empty() ? "\"" : " \"";
        text += path;
        text += '"';
    }
    return text;
}

std::string DeepestCommonFolder(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return {};
    }
    std::string_view common = FolderOf(paths[0]);
    for (const std::string& path : paths) {
        // The result stays a prefix of the first path's folder and keeps its spelling. A single
        // path is compared with itself and yields its whole folder.
        common = common.substr(0, CommonFolderLength(common, FolderOf(path)));
    }
    return std::string(common);
}

std::string ShownPrefix(std::string_view path, std::string_view common) {
    const std::string_view folder = FolderOf(path);
    // Only lengths are compared, so common must be a folder that really holds path. A list lying
    // directly in common gets an empty prefix.
    if (common.empty() || folder.size() < common.size()) {
        return std::string(folder);
    }
    return std::string(folder.substr(common.size()));
}

bool NamesFileByItself(std::string_view name) {
    const bool letter = !name.empty() && FoldAscii(name[0]) >= 'A' && FoldAscii(name[0]) <= 'Z';
    const bool drive = letter && name.size() >= 2 && name[1] == ':';
    return drive || (!name.empty() && IsSeparator(name[0]));
}

} // namespace zavrik
