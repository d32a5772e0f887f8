// Resource and control numbers of the keyboard viewer, shared by its script and its code.
#pragma once

#define IDI_KEYVIEWER 1
#define IDD_VISOR 101
#define IDB_BANNER 104
#define IDB_BANNER_ABOUT 105
#define IDD_ABOUT 107
#define IDD_MAKEHTML 108
#define IDC_ABOUT 1000
#define IDC_MAKEHTML 1001
#define IDC_COMANDOS 1002
#define IDC_TECLAS 1003
#define IDC_SINGLE 1005
#define IDC_JAVASCRIPT 1006
#define IDC_BANNER 1007
#define IDC_BANNER_ABOUT 1008
#define IDC_WWW 1000
