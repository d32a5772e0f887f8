// The pages of the user interface, one class per page. The environment builds them and decides
// which are visible; each page draws its own background, controls and text. Pages whose drawing
// is not written yet show nothing.
#pragma once

#include "shell/entorno.h"

// A page whose background is one skin bitmap laid at the page's origin, with its pressed-look
// twin handed to the button toolkit. Until a page's controls and texts are written it draws its
// background only, so the area it owns is never left with an earlier frame's pixels.
class CEnvMenuFondo : public CEnvMenu {
public:
    CEnvMenuFondo(int fondo, int pulsado, int x, int y) : fondo(fondo), pulsado(pulsado), x(x), y(y) {}
    void DrawFon() override;

protected:
    const int fondo, pulsado, x, y;
};

class CEnvMenuPattern : public CEnvMenuFondo {
public:
    CEnvMenuPattern() : CEnvMenuFondo(13, 14, 0, 248) {}
};
class CEnvMenuMenu1 : public CEnvMenuFondo {
public:
    CEnvMenuMenu1() : CEnvMenuFondo(3, 4, 343, 0) {}
};
class CEnvMenuMenu2 : public CEnvMenuFondo {
public:
    CEnvMenuMenu2() : CEnvMenuFondo(5, 6, 431, 0) {}
};
class CEnvMenuOpDisk : public CEnvMenuFondo {
public:
    CEnvMenuOpDisk() : CEnvMenuFondo(9, 10, 0, 0) {}
};
// The information panel also draws the ground of the scopes beside it.
class CEnvMenuInfo : public CEnvMenuFondo {
public:
    CEnvMenuInfo() : CEnvMenuFondo(1, 2, 0, 0) {}
};
class CEnvMenuInstrEd : public CEnvMenuFondo {
public:
    CEnvMenuInstrEd() : CEnvMenuFondo(11, 12, 0, 248) {}
};
class CEnvMenuInstrList : public CEnvMenuFondo {
public:
    CEnvMenuInstrList() : CEnvMenuFondo(7, 8, 519, 0) {}
};
class CEnvMenuSampleEd : public CEnvMenuFondo {
public:
    CEnvMenuSampleEd() : CEnvMenuFondo(17, 18, 0, 248) {}
};
// The scopes draw over the information panel's background.
class CEnvMenuOscil : public CEnvMenu {};
class CEnvMenuAbout : public CEnvMenuFondo {
public:
    CEnvMenuAbout() : CEnvMenuFondo(19, 20, 0, 0) {}
};
class CEnvMenuConfig : public CEnvMenuFondo {
public:
    CEnvMenuConfig() : CEnvMenuFondo(15, 16, 0, 0) {}
};
class CEnvMenuInstrEdExt : public CEnvMenuFondo {
public:
    CEnvMenuInstrEdExt() : CEnvMenuFondo(37, 38, 0, 248) {}
};
class CEnvMenuMultiFX : public CEnvMenuFondo {
public:
    CEnvMenuMultiFX() : CEnvMenuFondo(35, 36, 0, 248) {}
};
class CEnvMenuInstrEdExt2 : public CEnvMenuFondo {
public:
    CEnvMenuInstrEdExt2() : CEnvMenuFondo(21, 22, 0, 248) {}
};
class CEnvMenuCPUScan : public CEnvMenuFondo {
public:
    CEnvMenuCPUScan() : CEnvMenuFondo(23, 24, 0, 0) {}
};
class CEnvMenuFunGame : public CEnvMenuFondo {
public:
    CEnvMenuFunGame() : CEnvMenuFondo(39, 40, 0, 0) {}
};
class CEnvMenuHelp : public CEnvMenuFondo {
public:
    CEnvMenuHelp() : CEnvMenuFondo(27, 28, 0, 0) {}
};
class CEnvMenuMixer : public CEnvMenuFondo {
public:
    CEnvMenuMixer() : CEnvMenuFondo(41, 42, 0, 248) {}
};
class CEnvMenuAdvEdit : public CEnvMenuFondo {
public:
    CEnvMenuAdvEdit() : CEnvMenuFondo(29, 30, 0, 0) {}
};
class CEnvMenuSongInfo : public CEnvMenuFondo {
public:
    CEnvMenuSongInfo() : CEnvMenuFondo(31, 32, 0, 0) {}
};
class CEnvMenuFunVisual : public CEnvMenuFondo {
public:
    CEnvMenuFunVisual() : CEnvMenuFondo(33, 34, 0, 0) {}
};
// The extension page lies over the pattern view's ground and its cursor bar, its own panel on
// the right.
class CEnvMenuPatExt : public CEnvMenuFondo {
public:
    CEnvMenuPatExt() : CEnvMenuFondo(60, 61, 542, 248) {}
    void DrawFon() override;
};
// The exit and alert dialog: the shell draws the dialog itself (Dibuja_ExitFonBlock and
// Dibuja_ExitGraBlock), so the page only holds its place in section 7.
class CEnvMenuExit : public CEnvMenu {};
class CEnvMenuSynth : public CEnvMenuFondo {
public:
    CEnvMenuSynth() : CEnvMenuFondo(35, 36, 0, 248) {}
};

// Builds page number `pagina` (0..23) of the page table; null outside.
CEnvMenu* CreaPagina(int pagina);

// The alert dialog's background, and its text and buttons (registered in mode 0, drawn in mode 1).
void Dibuja_ExitFonBlock();
void Dibuja_ExitGraBlock();
// Where the question and zap dialogs and the song save dialog lie.
extern int xexit, yexit;
extern int xsave, ysave;

// The file the disk pages are loading or saving, shown under the loading and saving notices.
constexpr int kLargoNombreDisco = 1024;
extern char nombrecarga[kLargoNombreDisco];
extern char nombregraba[kLargoNombreDisco];
