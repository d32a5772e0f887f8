#include <set>

#include "pages/menus.h"
#include "tests/pages/entorno_prueba.h"

namespace {

constexpr int kXIzq = 343, kXDer = 431;
constexpr int kAnchoFila = 88, kAltoFila = 16;

int YFila(int fila) { return 22 + 17 * fila; }

class MenuGrid : public EntornoPrueba {
protected:
    void PulsaFila(int x, int fila) { Click(x + 40, YFila(fila) + 8); }

    // Rows of a column drawn in their "on" look in the next frame: the piece of the column's
    // pressed-look background cut out under the button.
    std::set<int> FilasEncendidas(int pagina, int x) {
        video->blits.clear();
        Frame();
        const int pulsado = e->DamePagina(pagina)->bitmappulsado;
        std::set<int> filas;
        for (const auto& b : video->BlitsDe(pulsado)) {
            if (b.que != "trozotam" || b.x != x || b.w != kAnchoFila || b.h != kAltoFila) continue;
            if ((b.y - 22) % 17 == 0) filas.insert((b.y - 22) / 17);
        }
        return filas;
    }

    // Whether a button of the last frame covers exactly this rectangle.
    bool Registrado(int x, int y, int w, int h) const {
        for (uint32_t i = 0; i < botones.DameNumBotones(); ++i) {
            const C_PosBoton& r = botones.DamePosBoton(static_cast<int>(i));
            if (r.x1 == x && r.y1 == y && r.x2 == x + w && r.y2 == y + h) return true;
        }
        return false;
    }

    std::set<int> PaginasVisibles() const {
        std::set<int> v;
        for (int i = 0; i < C_EntornoTracker::kNumPaginas; ++i)
            if (e->EsVisible(i)) v.insert(i);
        return v;
    }
};

// Every page button opens its page. The pages that leave the column on screen light their
// button while they are open, and a second press closes them again.
TEST_F(MenuGrid, PageButtonsOpenTheirPagesAndLightWhileOpen) {
    struct Caso {
        const char* nombre;
        int x, fila, pagina;
        bool quedacolumna;  // the page leaves this column on screen
    };
    const Caso casos[] = {
        {"About", kXIzq, 0, 9, false},          {"FunGame", kXIzq, 1, 15, false},
        {"FunVisual", kXIzq, 2, 20, false},     {"Song Info", kXIzq, 3, 19, false},
        {"MultiFX", kXIzq, 5, 12, true},        {"I.E. Ext.", kXIzq, 6, 11, true},
        {"Instr.Flt", kXIzq, 7, 13, true},      {"Adv. Edit", kXIzq, 8, 18, false},
        {"Mixer", kXIzq, 9, 17, true},          {"Pattern ext.", kXIzq, 10, 21, true},
        {"Disc op", kXDer, 5, 3, false},        {"Instr. Ed", kXDer, 6, 5, true},
        {"Sample Ed", kXDer, 7, 7, true},       {"Synth (CPU Scan label)", kXDer, 8, 23, true},
        {"Config", kXDer, 9, 10, false},        {"Help", kXDer, 10, 16, false},
        {"CPU meter", kXDer, 11, 14, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        e->ShowSection(1);
        e->ShowSection(2);
        const int columna = c.x == kXIzq ? C_EntornoTracker::kPaginaMenu1 : C_EntornoTracker::kPaginaMenu2;
        ASSERT_TRUE(FilasEncendidas(columna, c.x).empty());

        PulsaFila(c.x, c.fila);
        EXPECT_TRUE(e->EsVisible(c.pagina));
        EXPECT_EQ(e->EsVisible(columna), c.quedacolumna);
        if (!c.quedacolumna) continue;
        EXPECT_EQ(FilasEncendidas(columna, c.x), std::set<int>{c.fila});

        PulsaFila(c.x, c.fila);
        EXPECT_FALSE(e->EsVisible(c.pagina));
        EXPECT_TRUE(FilasEncendidas(columna, c.x).empty());
    }
}

TEST_F(MenuGrid, OnlyTheOpenEditorLights) {
    PulsaFila(kXDer, 6);  // instrument editor
    PulsaFila(kXDer, 7);  // sample editor, in its place
    EXPECT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaSampleEd));
    EXPECT_FALSE(e->EsVisible(C_EntornoTracker::kPaginaInstrEd));
    EXPECT_EQ(FilasEncendidas(C_EntornoTracker::kPaginaMenu2, kXDer), std::set<int>{7});
    EXPECT_TRUE(FilasEncendidas(C_EntornoTracker::kPaginaMenu1, kXIzq).empty());
}

TEST_F(MenuGrid, TransportButtonsDriveTheReplayerAndTheRecordState) {
    struct Caso {
        const char* nombre;
        int fila;
        bool suena, bucle, graba;
    };
    const Caso casos[] = {
        {"Play song", 0, true, false, false},
        {"Play ptn.", 1, true, true, false},
        {"Rec song", 3, true, false, true},
        {"Rec ptn", 4, true, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        PulsaFila(kXDer, c.fila);
        EXPECT_EQ(m_pSndPlayer->DamePlay() != 0, c.suena);
        EXPECT_EQ(m_pSndPlayer->DamePlayPatron() != 0, c.bucle);
        EXPECT_EQ(m_pEditor->DameEstadoRecPendiente(), c.graba);

        PulsaFila(kXDer, 2);  // Stop
        EXPECT_EQ(m_pSndPlayer->DamePlay(), 0);
        EXPECT_FALSE(m_pEditor->DameEstadoRecPendiente());
    }
}

TEST_F(MenuGrid, AddAndSubChangeTheSongsChannels) {
    C_Cancion* c = m_pSndPlayer->DameCancionActiva();
    const int antes = c->DameNumCanales();
    Click(343 + 10, 226 + 8);
    EXPECT_EQ(c->DameNumCanales(), antes + 2);
    Click(387 + 10, 226 + 8);
    Click(387 + 10, 226 + 8);
    EXPECT_EQ(c->DameNumCanales(), antes - 2);
}

TEST_F(MenuGrid, TheLastRightRowAsksBeforeLeaving) {
    PulsaFila(kXDer, 12);
    EXPECT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaExit));
    EXPECT_EQ(mensajealertatipo, 1);
    EXPECT_EQ(MensajeAlertaYes, Salir);
}

TEST_F(MenuGrid, ZapOpensTheZapDialog) {
    PulsaFila(kXIzq, 4);
    EXPECT_TRUE(e->EsVisible(C_EntornoTracker::kPaginaExit));
    EXPECT_EQ(mensajealertatipo, 2);
}

// The left column's last row is a button that does nothing; the grid has no further rows (the
// channel buttons sit where a thirteenth left row would be).
TEST_F(MenuGrid, TheGridHasItsRowsAndTheLastLeftRowDoesNothing) {
    Frame();
    for (int k = 0; k < 12; ++k) EXPECT_TRUE(Registrado(kXIzq, YFila(k), kAnchoFila, kAltoFila)) << k;
    for (int k = 0; k < 13; ++k) EXPECT_TRUE(Registrado(kXDer, YFila(k), kAnchoFila, kAltoFila)) << k;
    EXPECT_FALSE(Registrado(kXIzq, YFila(12), kAnchoFila, kAltoFila));
    EXPECT_FALSE(Registrado(kXDer, YFila(13), kAnchoFila, kAltoFila));
    EXPECT_TRUE(Registrado(343, 226, 40, 16));
    EXPECT_TRUE(Registrado(387, 226, 40, 16));

    const std::set<int> antes = PaginasVisibles();
    const int canales = m_pSndPlayer->DameCancionActiva()->DameNumCanales();
    PulsaFila(kXIzq, 11);
    EXPECT_EQ(PaginasVisibles(), antes);
    EXPECT_EQ(m_pSndPlayer->DamePlay(), 0);
    EXPECT_EQ(m_pSndPlayer->DameCancionActiva()->DameNumCanales(), canales);
}

// A column whose page words were never set has nothing to cut its looks from and registers
// nothing.
TEST_F(MenuGrid, AColumnWithoutItsPageWordsRegistersNothing) {
    CEnvMenuMenu1 izq;
    CEnvMenuMenu2 der;
    botones.Clear();
    izq.DrawGra();
    der.DrawGra();
    EXPECT_EQ(botones.DameNumBotones(), 0u);

    izq.DrawFon();
    der.DrawFon();
    izq.DrawGra();
    der.DrawGra();
    EXPECT_EQ(botones.DameNumBotones(), 12u + 2u + 13u);
}

}  // namespace
