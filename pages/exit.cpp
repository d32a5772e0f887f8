#include "pages/exit.h"

#include "pages/fondo.h"

#include "shell/botones.h"
#include "shell/gmain.h"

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
