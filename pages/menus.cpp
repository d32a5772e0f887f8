/*
 * Draws the two button columns of the menu grid and carries out the song commands behind some of
 * them. One helper walks three parallel tables by entry number, and each column's DrawGra calls it
 * with its own start and row count. Song and channel commands go to the editor, while a page
 * button such as the mixer's goes through AlternaPagina to the environment. The environment is
 * also asked which pages are visible, so that their buttons are lit.
 */
#include "pages/menus.h"

#include "shell/editor.h"
#include "shell/entorno.h"

// Two entries a line: the left column's row, then the right column's.
const char* const TextButtons[kNumEntradasMenu] = {
    "  About  ", "Play song",
    " FunGame ", "Play ptn.",
    "FunVisual", "  Stop   ",
    "Song Info", "Rec song ",
    "   Zap   ", " Rec ptn ",
    " MultiFX ", " Disc op ",
    "I.E. Ext.", "Instr. Ed",
    "Instr.Flt", "Sample Ed",
    "Adv. Edit", "CPU Scan ",
    "  Mixer .", " Config  ",
    "         ", "  Help   ",
    "         ", "         ",
    "         ", "         ",
    "         ", "         ",
};

// The number here must be the one the entry's function opens: entry 18 holds 17, which Menu1Mixer
// passes to AlternaPagina. Reordering one table without the other two would light the wrong
// button.
const int IDButtons[kNumEntradasMenu] = {
    9,  -1,
    15, -1,
    20, -1,
    19, -1,
    -1, -1,
    12, -1,
    11, 5,
    13, 7,
    18, 23,
    17, -1,
    21, -1,
    -1, 14,
    -1, -1,
    -1, -1,
};

// Entry 22 is still drawn, as row 11 of the left column, so DrawSmall receives a null function
// there.
const FuncBoton BotonesFuncionMenus[kNumEntradasMenu] = {
    Menu1About,       Menu2PlayCancion,
    Menu1FunGame,     Menu2PlayPatron,
    Menu1FunVisual,   Menu2StopCancion,
    Menu1SongInfo,    Menu2RecCancion,
    Menu1Zap,         Menu2RecPatron,
    Menu1MultiFX,     Menu2OpDisco,
    Menu1InstrEdExt,  Menu2InstrEd,
    Menu1InstrEdExt2, Menu2SampleEd,
    Menu1AdvEdit,     Menu2Synth,
    Menu1Mixer,       Menu2Config,
    Menu1PatExt,      Menu2Help,
    nullptr,          Menu1CPUScan,
    nullptr,          FuncionExit,
    nullptr,          nullptr,
};

namespace {

// One column of the grid: rows 0 to filas - 1 of the entries starting at `primera`, every second
// entry. A page whose page words are not set yet has nothing to cut its looks from.
void DibujaColumna(const CEnvMenu& pagina, int x, int primera, int filas) {
    if (pagina.xorigen == -1 || pagina.yorigen == -1 || pagina.bitmappulsado == -1) return;
    for (int k = 0; k < filas; ++k) {
        // With primera 1 and k 12 this is entry 25 at y 226, the last one shown.
        const int entrada = primera + 2 * k;
        const int y = 22 + 17 * k;
        botones.DrawSmall(x, y, 10, TextButtons[entrada], BotonesFuncionMenus[entrada], colFont1, nullptr,
                          pagina.xorigen, pagina.yorigen, pagina.bitmappulsado, 0);
        const int destino = IDButtons[entrada];
        if (destino != -1 && m_pEntorno && m_pEntorno->EsVisible(destino)) {
            // Painted over the normal button at the same spot, with the same function.
            botones.DrawSmallOn(x, y, 10, TextButtons[entrada], BotonesFuncionMenus[entrada], colFont1, nullptr,
                                pagina.xorigen, pagina.yorigen, pagina.bitmappulsado, 0);
        }
    }
}

}  // namespace

int AlternaPagina(int pagina) {
    if (m_pEntorno) m_pEntorno->ChangeMenu(pagina);
    return 1;
}

void CEnvMenuMenu1::DrawGra() {
    DibujaColumna(*this, 343, 0, kFilasMenuIzq);
    // The helper's own check leaves only the helper, so it is repeated before the channel buttons
    // use the page words.
    if (xorigen == -1 || yorigen == -1 || bitmappulsado == -1) return;
    botones.DrawSmall(343, 226, 4, "Add", Menu1AnyadeCanal, colFont1, nullptr, xorigen, yorigen, bitmappulsado, 0);
    botones.DrawSmall(387, 226, 4, "Sub", Menu1BorraCanal, colFont1, nullptr, xorigen, yorigen, bitmappulsado, 0);
}

void CEnvMenuMenu2::DrawGra() { DibujaColumna(*this, 431, 1, kFilasMenuDer); }

// Like the other song commands, this does nothing without an editor and still returns 1.
int Menu2PlayCancion(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->PlayCancion();
    return 1;
}

int Menu2PlayPatron(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->PlayPatron();
    return 1;
}

int Menu2StopCancion(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->StopCancion();
    return 1;
}

int Menu2RecCancion(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->RecCancion();
    return 1;
}

int Menu2RecPatron(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->RecPatron();
    return 1;
}

int Menu1AnyadeCanal(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->AnyadeCanal();
    return 1;
}

int Menu1BorraCanal(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->BorraCanal();
    return 1;
}
