// What the Win32 files of the command line share with Platform_win.cpp: the
// wide-character form of a path (the rule is in Platform.h) and the system's
// wording of an error.
#pragma once

#include <windows.h>

#include <string>

namespace zavrik::cli {

std::wstring WidePath(const std::string& path);

// FormatMessage's text for error, without its trailing full stop and line end.
std::string SystemErrorText(DWORD error);

} // namespace zavrik::cli
