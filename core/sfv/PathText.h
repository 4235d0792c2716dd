// Path texts: the folder of a path, listed names joined to their list's folder,
// and the names a made SFV file lists, relative to its own folder.
#pragma once

#include <string>
#include <string_view>

namespace zavrik::cli {

// Everything before the last '/' of a path made by AbsolutePath ("/" for a
// path in the root, "C:/" for one at the top of a drive).
std::string FolderOf(const std::string& absolutePath);

// A listed name resolved against its list's folder: '\' and '/' both separate
// folders. A name that is already absolute stays so: "/x" and "\\server\x", and
// on Windows "C:\x" (elsewhere a drive letter is part of a file's name).
std::string ResolveListedName(const std::string& folder, std::string_view name);

// The name of path relative to folder (both from AbsolutePath), with
// separator between its folders; false when path does not lie inside folder.
// caseInsensitive compares ASCII letters regardless of case (Windows).
bool RelativeName(const std::string& folder, const std::string& path, bool caseInsensitive,
                  char separator, std::string& name);

// Equal ignoring the case of ASCII letters.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Lexically normal form of an absolute path with '/' separators: "." dropped,
// ".." folded into its parent, repeated separators joined. The root part
// ("/", "C:/", "//server/share/") is kept as it is.
std::string NormalPath(std::string_view absolutePath);

} // namespace zavrik::cli
