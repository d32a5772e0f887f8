/*
 * Turns a page number into a newly allocated page object. The numbers are a contract with other
 * code: Menu1CPUScan passes 14 and Menu1PatExt passes 21 to AlternaPagina, matching the cases
 * here, so a case can't be renumbered alone.
 */
#include "pages/paginas.h"

CEnvMenu* CreaPagina(int pagina) {
    switch (pagina) {
        case 0:
            return new CEnvMenuPattern;
        case 1:
            return new CEnvMenuMenu1;
        case 2:
            return new CEnvMenuMenu2;
        case 3:
            return new CEnvMenuOpDisk;
        case 4:
            return new CEnvMenuInfo;
        case 5:
            return new CEnvMenuInstrEd;
        case 6:
            return new CEnvMenuInstrList;
        case 7:
            return new CEnvMenuSampleEd;
        case 8:
            return new CEnvMenuOscil;
        case 9:
            return new CEnvMenuAbout;
        case 10:
            return new CEnvMenuConfig;
        case 11:
            return new CEnvMenuInstrEdExt;
        case 12:
            return new CEnvMenuMultiFX;
        case 13:
            return new CEnvMenuInstrEdExt2;
        case 14:
            return new CEnvMenuCPUScan;
        case 15:
            return new CEnvMenuFunGame;
        case 16:
            return new CEnvMenuHelp;
        case 17:
            return new CEnvMenuMixer;
        case 18:
            return new CEnvMenuAdvEdit;
        case 19:
            return new CEnvMenuSongInfo;
        case 20:
            return new CEnvMenuFunVisual;
        case 21:
            return new CEnvMenuPatExt;
        case 22:
            return new CEnvMenuExit;
        case 23:
            return new CEnvMenuSynth;
        // Negative numbers and those from 24 up end here, so a caller must test for null before
        // using the page. Nothing in this function keeps the pointers it returns.
        default:
            return nullptr;
    }
}
