// Resource and control numbers of the configuration utility, shared by its script and its code.
// The main dialog's controls are numbered in setupcore.h.
#pragma once

#define IDI_SETUPDESK 128
#define IDB_BANNER 133
#define IDS_ABOUTBOX 101
#define IDM_ABOUTBOX 0x0010
#define IDD_SETUP 102
#define IDD_TECLADO 103
#define IDD_DIRECTORIOS 134

// Keyboard dialog.
#define IDC_CATEGORIA 1025
#define IDC_ACCION 1026
#define IDC_TECLAS 1027
#define IDC_ASIGNA 1004
#define IDC_RESET 1021
