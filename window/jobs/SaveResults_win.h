// File > Save Results... (the modern window): the results of the check run
// that ended last, saved as a CSV table or as the JSON document that
// `zavrik-cli check --json` prints for the same lists.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Interface thread: asks for a file and writes the results there; does
// nothing while the command is off (no results, a run or a fill in progress)
// or in a build without the command.
void OnSaveResultsCommand(HWND owner);

// The system's text for an error code, as the command line gives it: no line
// end or full stop at its end.
std::string SystemErrorText(DWORD error);

// Writes bytes to a temporary file beside path and renames it over path, so
// that path holds either its old contents or all of bytes. NO_ERROR, or the
// system's reason it failed (the temporary file is gone then).
DWORD WriteFileReplacing(const std::wstring& path, std::string_view bytes);
