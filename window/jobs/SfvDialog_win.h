// The fields that the Open SFV File and Make SFV File dialogs both set in the
// shared dialog record; every other field keeps what the last dialog left.
#pragma once

#include <windows.h>

void PrepareSfvPathDialog(HWND owner, DWORD flags);
