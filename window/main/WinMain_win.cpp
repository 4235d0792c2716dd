/*
 * Enters the program through AppMain, which never returns, so no exit code is given here.
 */
#include <windows.h>

#include "window/main/AppMain_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    AppMain();
}
