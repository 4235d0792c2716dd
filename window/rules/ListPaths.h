// Several SFV files held at once: how their paths travel in one text (the
// path box, the command line), and how their entries are shown together,
// each under the folder that sets its list apart.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zavrik {

// The paths of a text of double-quoted paths separated by blanks
// ("C:\a\x.sfv" "C:\b\y.sfv"); empty when the text is not of that form.
std::vector<std::string> SplitQuotedPaths(std::string_view text);
// The same text for paths: each in double quotes, one blank between them.
std::string JoinQuotedPaths(const std::vector<std::string>& paths);

// The deepest folder that holds every one of the full paths, with its
// trailing backslash ("C:\Release\"); folders match in either letter case of
// ASCII, as the file system's names do. Empty when they have none in common
// (another drive).
std::string DeepestCommonFolder(const std::vector<std::string>& paths);
// What the list at path shows before each of its names: its folder below
// common ("CD1\"), or its whole folder when common is empty.
std::string ShownPrefix(std::string_view path, std::string_view common);
// Whether a listed name names its file by itself (a drive, or the root of the
// current drive): such a name is shown and opened as it stands.
bool NamesFileByItself(std::string_view name);

} // namespace zavrik
