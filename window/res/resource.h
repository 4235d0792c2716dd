// Resource and command numbers shared by the resource script and the code.
#pragma once

#define IDD_MAIN 101
#define IDR_MAINMENU 103
#define IDI_MAIN 104

#define IDC_FILELIST 1008
#define IDC_SFVPATH 1009
#define IDC_BROWSE 1010
#define IDC_PROGRESS 1011
#define IDC_SUMMARY 1012
#define IDC_CHECK 1013
#define IDC_MAKE 1014
#define IDC_STATUSBAR 1015

#define IDT_CLOCK 1035

#define IDM_CHECKSFV 40002
#define IDM_MAKESFV 40003
#define IDM_EXIT 40004
#define IDM_ABOUT 40005
#define IDM_ADDFILES 40006
#define IDM_OPENSFV 40007
#define IDM_CLEARLIST 40008
#define IDM_ASSOCIATE 40009
#define IDM_SAVERESULTS 40010 // zavrik-modern.exe's menu only
