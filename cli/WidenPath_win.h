// Names on the command line and in SFV files are bytes: UTF-8 where they are
// valid UTF-8, otherwise the ANSI code page. The wide API takes them so.
#pragma once

#include <string>

namespace zavrik::cli {

std::wstring WidenPath(const std::string& path);

std::string NarrowToUtf8(const std::wstring& text);

} // namespace zavrik::cli
