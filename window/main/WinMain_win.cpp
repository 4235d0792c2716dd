#include <windows.h>

#include "app/AppMain_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    AppMain();
}
