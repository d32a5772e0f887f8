#include "pages/paginas.h"

#include "platform/video.h"
#include "shell/botones.h"
#include "shell/gmain.h"

namespace {

void DibujaSkin(int x, int y, int id) {
    CVideo* v = GMain::GetVideo();
    if (v) v->DibujaBitmap(x, y, static_cast<int>(GetBitmapID(id, false)));
}

}  // namespace

void CEnvMenuFondo::DrawFon() {
    xorigen = x;
    yorigen = y;
    bitmappulsado = static_cast<int>(GetBitmapID(pulsado, false));
    DibujaSkin(x, y, fondo);
}

void CEnvMenuPatExt::DrawFon() {
    DibujaSkin(0, 248, 13);
    DibujaSkin(0, 417, 76);
    CEnvMenuFondo::DrawFon();
}

char nombrecarga[kLargoNombreDisco] = {};
char nombregraba[kLargoNombreDisco] = {};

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
        default:
            return nullptr;
    }
}

int xexit = 280, yexit = 200;
int xsave = 150, ysave = 150;

void Dibuja_ExitFonBlock() {
    if (mensajealertatipo == 3)
        DibujaSkin(xsave, ysave, 64);
    else
        DibujaSkin(xexit, yexit, mensajealertabitmap);
}

void Dibuja_ExitGraBlock() {
    const int pulsado = static_cast<int>(GetBitmapID(mensajealertabitmapp, false));
    if (mensajealertastr) GMain::FontStd.Print(xexit + 4, yexit + 28, mensajealertastr);
    if (mensajealertatipo == 1) {
        botones.DrawStandard(xexit + 48, yexit + 61, 7, " Yes ", MensajeAlertaYes, colFont1, nullptr, xexit, yexit,
                             pulsado);
        botones.DrawStandard(xexit + 145, yexit + 61, 7, " No  ", MensajeAlertaNo, colFont1, nullptr, xexit, yexit,
                             pulsado);
    } else if (mensajealertatipo == 2) {
        // The zap dialog: one callback, told apart by the first word.
        static C_ParamBotones palabras[5];
        const int pos[5][2] = {{11, 50}, {94, 50}, {11, 73}, {94, 73}, {176, 62}};
        for (int i = 0; i < 5; ++i) {
            palabras[i].palabra1 = i;
            botones.DrawStandard(xexit + pos[i][0], yexit + pos[i][1], 8, " ", MensajeAlertaGenerico, colFont1,
                                 &palabras[i], xexit, yexit, pulsado);
        }
    }
}
