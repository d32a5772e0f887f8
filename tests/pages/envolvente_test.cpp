#include "pages/envolvente.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/instrumento.h"
#include "engine/mixer.h"
#include "pages/instred.h"
#include "tests/pages/entorno_prueba.h"

namespace {

using VP = std::vector<std::pair<int, int>>;

VP Puntos(const C_Enveloppe& e) {
    VP r;
    for (int i = 0; i < e.DameNumPuntos(); i++) r.emplace_back(e.DamePunto(i)->x, e.DamePunto(i)->y);
    return r;
}

void PonPuntos(C_Enveloppe& e, const VP& puntos) {
    e.PonNumPuntos(static_cast<uint8_t>(puntos.size()));
    for (size_t i = 0; i < puntos.size(); i++)
        e.PonPunto(static_cast<int>(i), static_cast<uint16_t>(puntos[i].first),
                   static_cast<uint16_t>(puntos[i].second));
}

// The envelope panels of the instrument editor on screen, with instrument 1 in the song and the
// start directory (where "Env.cfg" is written) in the test's own folder.
class Envolventes : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        std::memcpy(dirguardado, GMain::szDirectorioInicio, sizeof dirguardado);
        std::snprintf(GMain::szDirectorioInicio, sizeof GMain::szDirectorioInicio, "%s", dir.Ruta("").c_str());
        // The test platform only records directory changes; the file lands in the process's
        // working directory, so that is the test's folder for the test's length.
        ASSERT_NE(getcwd(cwdguardado, sizeof cwdguardado), nullptr);
        ASSERT_EQ(chdir(dir.Ruta("").c_str()), 0);
        ins = new C_Instrumento;
        m_pSndPlayer->DameCancionActiva()->PonInstrumento(0, ins);
        e->ActivaMenu(C_EntornoTracker::kPaginaInstrEd);
        Frame();
    }
    void TearDown() override {
        std::memcpy(GMain::szDirectorioInicio, dirguardado, sizeof dirguardado);
        EXPECT_EQ(chdir(cwdguardado), 0);
        EntornoPrueba::TearDown();
    }

    C_Enveloppe& Env(int tipo, int n) { return *ins->DameEnvelope(tipo, n); }
    C_Enveloppe& Editado(int tipo) { return *DameEnvelopeEditado(tipo); }
    int Sup(int n) { return static_cast<int>(GetBitmapID(n, false)); }
    // Holds the left button at (x, y) long enough for the held-button repeat to start.
    void Manten(int x, int y, int frames = 30) {
        Frame();
        for (int i = 0; i < frames; ++i) Raton(x, y, true);
        Raton(x, y, false);
    }

    char dirguardado[GMain::kLargoDirectorio] = {};
    char cwdguardado[4096] = {};
    C_Instrumento* ins = nullptr;
};

// ---- Dragging points ------------------------------------------------------------------------

TEST_F(Envolventes, DraggingKeepsPointsBetweenTheirNeighboursAndLevelsInRange) {
    struct Caso {
        const char* nombre;
        int tipo;
        int punto;
        int x, y;         // mouse
        int ex, ey;       // the point afterwards
    };
    // Default envelopes: points at x 0, 40, 80, 120, 160, level 32. Upper base 273, lower 405.
    const Caso casos[] = {
        {"first point stays at tick 0", ENV_VOLUMEN, 0, 200, 300, 0, 64 - 16},
        {"first point dragged left", ENV_VOLUMEN, 0, -50, 273, 0, 64},
        {"stops at the next point", ENV_VOLUMEN, 1, 500, 273, 80, 64},
        {"stops at the previous point", ENV_VOLUMEN, 2, 0, 273, 40, 64},
        {"last point stops at 420", ENV_VOLUMEN, 4, 1000, 273, 420, 64},
        {"inside its neighbours", ENV_VOLUMEN, 2, 65, 273 + 82, 60, 64 - 50},
        {"above the panel gives the top", ENV_VOLUMEN, 1, 45, 100, 40, 64},
        {"far below gives 0", ENV_VOLUMEN, 1, 45, 599, 40, 0},
        {"panning top is 63", ENV_PAN, 1, 45, 300, 40, 63},
        {"panning far below gives 0", ENV_PAN, 1, 45, 599, 40, 0},
        {"panning base row", ENV_PAN, 1, 45, 405 + 20, 40, 63 - 12},
        {"cut-off top is 64", ENV_CUTOFF, 1, 45, 100, 40, 64},
        {"Q top is 64", ENV_Q, 3, 125, 300, 120, 64},
    };
    FuncArrastre arrastres[ENV_TIPOS] = {EditVolEnv, EditPanEnv, EditCutoffEnv, EditQEnv};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Editado(c.tipo) = C_Enveloppe();
        C_ParamBotones p;
        p.palabra2 = c.punto;
        C_PosBoton pos;
        EXPECT_EQ(arrastres[c.tipo](&p, c.x, c.y, &pos), 0);
        const PuntoEnv* pt = Editado(c.tipo).DamePunto(c.punto);
        EXPECT_EQ(pt->x, c.ex);
        EXPECT_EQ(pt->y, c.ey);
        // The pressed area follows onto the point.
        const int tope = c.tipo == ENV_PAN ? 63 : 64;
        EXPECT_EQ(pos.x1, c.ex + 5);
        EXPECT_EQ(pos.x2, c.ex + 5);
        EXPECT_EQ(pos.y1, tope - c.ey + BaseEnvolvente(c.tipo));
        EXPECT_EQ(pos.y2, pos.y1);
    }
}

TEST_F(Envolventes, DragOfAPointThatNoLongerExistsIsIgnored) {
    C_ParamBotones p;
    p.palabra2 = 7;
    C_PosBoton pos;
    EditVolEnv(&p, 100, 300, &pos);
    EXPECT_EQ(Puntos(Editado(ENV_VOLUMEN)), (VP{{0, 32}, {40, 32}, {80, 32}, {120, 32}, {160, 32}}));
    p.palabra2 = -1;
    EditVolEnv(&p, 100, 300, &pos);
    p.palabra2 = 1000;
    EditPanEnv(&p, 100, 300, &pos);
    EXPECT_EQ(Puntos(Editado(ENV_PAN)), (VP{{0, 32}, {40, 32}, {80, 32}, {120, 32}, {160, 32}}));
}

TEST_F(Envolventes, AHeldHandleSelectsItsPointAndDraggingMovesIt) {
    // Point 2 of the volume envelope lies at (85, 273 + 51).
    Frame();
    Frame();
    for (int t = 0; t < ENV_TIPOS; ++t) ASSERT_EQ(m_pEditor->DamePuntoSeleccionadoEnv(t), 0) << t;
    Manten(85, 324);
    EXPECT_EQ(DamePuntoSeleccionadoEnv(ENV_VOLUMEN), 2);
    EXPECT_EQ(DamePuntoSeleccionadoEnv(ENV_PAN), 0);
    // The choice lives in the edit model, so it outlasts the pages and starts over with a new one.
    EXPECT_EQ(m_pEditor->DamePuntoSeleccionadoEnv(ENV_VOLUMEN), 2);

    // Press on point 3 and pull it up and right while held.
    Frame();
    Raton(125, 324, true);
    for (int i = 0; i < 30; ++i) Raton(135, 290, true);
    Raton(135, 290, false);
    const PuntoEnv* pt = Editado(ENV_VOLUMEN).DamePunto(3);
    EXPECT_EQ(pt->x, 130);
    EXPECT_EQ(pt->y, 64 - 10);
    // The panning envelope was not touched.
    EXPECT_EQ(Puntos(Editado(ENV_PAN)), (VP{{0, 32}, {40, 32}, {80, 32}, {120, 32}, {160, 32}}));
}

TEST_F(Envolventes, AButtonOverAHandleWins) {
    // Point 1 at the top level right under the edit button of envelope 1 (x 103 to 119).
    PonPuntos(Editado(ENV_VOLUMEN), {{0, 32}, {105, 64}, {200, 32}});
    Frame();
    Manten(110, 268);
    EXPECT_EQ(ins->editenv[ENV_VOLUMEN], 1);
    EXPECT_EQ(DamePuntoSeleccionadoEnv(ENV_VOLUMEN), 0);
}

// ---- Sustain, loop, add and delete ----------------------------------------------------------

TEST_F(Envolventes, IndexSteppersAreRepairedByTheEnvelope) {
    C_Enveloppe& env = Editado(ENV_VOLUMEN);
    env.PonPuntoSustain(4);
    AumentaVolSustainPoint(nullptr);
    EXPECT_EQ(env.DamePuntoSustain(), 4);
    env.PonPuntoSustain(0);
    DecrementaVolSustainPoint(nullptr);
    EXPECT_EQ(env.DamePuntoSustain(), 0);

    env.PonPuntoIniLoop(2);
    env.PonPuntoFinLoop(2);
    AumentaVolLoopIniPoint(nullptr);
    EXPECT_EQ(env.DamePuntoIniLoop(), 3);
    EXPECT_EQ(env.DamePuntoFinLoop(), 3);
    DecrementaVolLoopEndPoint(nullptr);  // end below start: pulled back up
    EXPECT_EQ(env.DamePuntoFinLoop(), 3);
    AumentaVolLoopEndPoint(nullptr);
    EXPECT_EQ(env.DamePuntoFinLoop(), 4);
    DecrementaVolLoopIniPoint(nullptr);
    EXPECT_EQ(env.DamePuntoIniLoop(), 2);

    // The on-screen steppers of the lower panel reach the panning envelope.
    Click(530, 432);  // sustain "+"
    Click(530, 472);  // loop start "+"
    Click(530, 492);  // loop end "+"
    Click(530, 492);
    Click(550, 492);  // loop end "-"
    EXPECT_EQ(Editado(ENV_PAN).DamePuntoSustain(), 1);
    EXPECT_EQ(Editado(ENV_PAN).DamePuntoIniLoop(), 1);
    EXPECT_EQ(Editado(ENV_PAN).DamePuntoFinLoop(), 2);
    EXPECT_EQ(env.DamePuntoIniLoop(), 2);
}

TEST_F(Envolventes, SustainAndLoopSwitchesToggleTheEditedEnvelope) {
    Click(443, 280);  // upper sustain
    Click(443, 320);  // upper loop
    EXPECT_EQ(Editado(ENV_VOLUMEN).DameSustainActivo(), 1);
    EXPECT_EQ(Editado(ENV_VOLUMEN).DameLoopActivo(), 1);
    Click(443, 280);
    EXPECT_EQ(Editado(ENV_VOLUMEN).DameSustainActivo(), 0);
    Click(443, 452);  // lower loop
    EXPECT_EQ(Editado(ENV_PAN).DameLoopActivo(), 1);
    EXPECT_EQ(Editado(ENV_PAN).DameSustainActivo(), 0);
}

TEST_F(Envolventes, AddAndDeleteActAtTheSelectedPoint) {
    PonPuntoSeleccionadoEnv(ENV_VOLUMEN, 1);
    Click(450, 260);  // Add
    EXPECT_EQ(Puntos(Editado(ENV_VOLUMEN)), (VP{{0, 32}, {40, 32}, {60, 32}, {80, 32}, {120, 32}, {160, 32}}));
    EXPECT_EQ(DamePuntoSeleccionadoEnv(ENV_VOLUMEN), 1);
    Click(510, 260);  // Del
    Click(510, 260);
    EXPECT_EQ(Puntos(Editado(ENV_VOLUMEN)), (VP{{0, 32}, {80, 32}, {120, 32}, {160, 32}}));

    PonPuntoSeleccionadoEnv(ENV_VOLUMEN, 0);
    DelVolPoint(nullptr);
    EXPECT_EQ(Editado(ENV_VOLUMEN).DameNumPuntos(), 4);

    VP doce;
    for (int i = 0; i < 12; ++i) doce.emplace_back(10 * i, 20);
    PonPuntos(Editado(ENV_PAN), doce);
    AddPanPoint(nullptr);
    EXPECT_EQ(Puntos(Editado(ENV_PAN)), doce);
    // A selected point past the end (left from a longer envelope) adds and deletes nothing.
    PonPuntoSeleccionadoEnv(ENV_Q, 9);
    AddQPoint(nullptr);
    DelQPoint(nullptr);
    EXPECT_EQ(Editado(ENV_Q).DameNumPuntos(), 5);
}

// On an empty instrument slot (the start-up song, after Zap All) Add starts an instrument: it
// takes the slot at the next frame with the point added to the edited envelope.
TEST_F(Envolventes, AddOnAnEmptySlotMakesAnInstrumentWithThePoint) {
    m_pSndPlayer->DameCancionActiva()->PonInstrumento(0, nullptr);
    ins = nullptr;
    Frame();
    ASSERT_EQ(DameInstrumentoActual(), nullptr);
    PonPuntoSeleccionadoEnv(ENV_VOLUMEN, 4);
    Click(450, 260);  // Add
    Frame();
    C_Instrumento* nuevo = m_pSndPlayer->DameCancionActiva()->DameInstrumento(0);
    ASSERT_NE(nuevo, nullptr);
    EXPECT_EQ(DameInstrumentoActual(), nuevo);
    EXPECT_EQ(Puntos(Editado(ENV_VOLUMEN)), (VP{{0, 32}, {40, 32}, {80, 32}, {120, 32}, {160, 32}, {180, 32}}));
    EXPECT_FALSE(m_pEditor->HayObjetosPendientes());
    // From then on Add works on that instrument.
    Click(450, 260);
    EXPECT_EQ(m_pSndPlayer->DameCancionActiva()->DameInstrumento(0), nuevo);
    EXPECT_EQ(Editado(ENV_VOLUMEN).DameNumPuntos(), 7);
}

// ---- The eight envelopes of a kind ----------------------------------------------------------

TEST_F(Envolventes, OnOffAndEditButtonsChooseAmongTheEight) {
    Click(83 + 20 * 3 + 4, 253);  // on/off of volume envelope 3
    EXPECT_EQ(Env(ENV_VOLUMEN, 3).DameActivo(), 1);
    Click(83 + 20 * 6 + 4, 264);  // edit volume envelope 6
    EXPECT_EQ(ins->editenv[ENV_VOLUMEN], 6);
    EXPECT_EQ(Env(ENV_VOLUMEN, 3).DameActivo(), 1);
    EXPECT_EQ(Env(ENV_VOLUMEN, 6).DameActivo(), 0);

    // The edited envelope is what the sustain switch and the graph show.
    Click(443, 280);
    EXPECT_EQ(Env(ENV_VOLUMEN, 6).DameSustainActivo(), 1);
    EXPECT_EQ(Env(ENV_VOLUMEN, 0).DameSustainActivo(), 0);

    Click(83 + 4, 384);            // on/off of panning envelope 0
    Click(83 + 20 * 7 + 4, 395);   // edit panning envelope 7
    EXPECT_EQ(Env(ENV_PAN, 0).DameActivo(), 1);
    EXPECT_EQ(ins->editenv[ENV_PAN], 7);
    EXPECT_EQ(ins->editenv[ENV_VOLUMEN], 6);
    Click(83 + 20 * 3 + 4, 253);
    EXPECT_EQ(Env(ENV_VOLUMEN, 3).DameActivo(), 0);

    // Direct calls with an index out of range change nothing.
    C_ParamBotones p;
    p.palabra1 = 8;
    ActDesactVolEnv(&p);
    CambiaVolEnvEdit(&p);
    p.palabra1 = -1;
    CambiaVolEnvEdit(&p);
    EXPECT_EQ(ins->editenv[ENV_VOLUMEN], 6);
}

TEST_F(Envolventes, OnLooksFollowTheState) {
    const int pulsado = Sup(12);
    auto Piezas = [&] {
        video->blits.clear();
        Frame();
        std::vector<std::pair<int, int>> r;
        for (const auto& b : video->blits)
            if (b.id == pulsado && b.que == "trozotam") r.emplace_back(b.x, b.y);
        return r;
    };
    // At start only edit button 0 of each panel is on.
    EXPECT_EQ(Piezas(), (std::vector<std::pair<int, int>>{{83, 258}, {83, 389}}));
    Env(ENV_VOLUMEN, 2).PonActivo(1);
    Editado(ENV_PAN).PonLoopActivo(1);
    EXPECT_EQ(Piezas(), (std::vector<std::pair<int, int>>{{83, 258}, {123, 250}, {83, 389}, {439, 448}}));
}

// ---- Memories -------------------------------------------------------------------------------

TEST_F(Envolventes, RightClickStoresAndSavesLeftClickRecallsPerKind) {
    PonPuntos(Editado(ENV_VOLUMEN), {{0, 64}, {30, 10}, {90, 40}});
    Editado(ENV_VOLUMEN).PonActivo(1);
    Editado(ENV_VOLUMEN).PonSustainActivo(1);
    Editado(ENV_VOLUMEN).PonPuntoSustain(1);
    ClickDerecho(275 + 60 + 4, 256);  // volume memory 3
    const C_Enveloppe* m = m_pEditor->DameMemoriaEnv(ENV_VOLUMEN, 3);
    EXPECT_EQ(Puntos(*m), (VP{{0, 64}, {30, 10}, {90, 40}}));
    FILE* f = std::fopen(dir.Ruta("Env.cfg").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(std::ftell(f), C_Editor::kTamEnvCfg);
    std::fclose(f);

    // Panning memory 3 is its own: recalling it brings the default envelope back.
    PonPuntos(Editado(ENV_PAN), {{0, 1}, {7, 2}});
    Click(275 + 60 + 4, 387);
    EXPECT_EQ(Puntos(Editado(ENV_PAN)), (VP{{0, 32}, {40, 32}, {80, 32}, {120, 32}, {160, 32}}));

    // Left click recalls everything: points, on flag, sustain; into whichever envelope is edited.
    ins->editenv[ENV_VOLUMEN] = 5;
    Click(275 + 60 + 4, 256);
    const C_Enveloppe& r = Env(ENV_VOLUMEN, 5);
    EXPECT_EQ(Puntos(r), (VP{{0, 64}, {30, 10}, {90, 40}}));
    EXPECT_EQ(r.DameActivo(), 1);
    EXPECT_EQ(r.DameSustainActivo(), 1);
    EXPECT_EQ(r.DamePuntoSustain(), 1);
}

TEST_F(Envolventes, RecallDoesNotSave) {
    Click(275 + 4, 256);
    FILE* f = std::fopen(dir.Ruta("Env.cfg").c_str(), "rb");
    EXPECT_EQ(f, nullptr);
    if (f) std::fclose(f);
}

// ---- Drawing --------------------------------------------------------------------------------

TEST_F(Envolventes, MarkersAndPointsAreDrawnWhereTheEnvelopeSaysInPageOrder) {
    C_Enveloppe& v = Editado(ENV_VOLUMEN);
    v.PonLoopActivo(1);
    v.PonPuntoIniLoop(1);
    v.PonPuntoFinLoop(3);
    v.PonSustainActivo(1);
    v.PonPuntoSustain(2);
    Editado(ENV_PAN).PonSustainActivo(1);
    Editado(ENV_PAN).PonPuntoSustain(4);
    PonPuntoSeleccionadoEnv(ENV_VOLUMEN, 2);
    video->blits.clear();
    Frame();
    std::vector<std::string> orden;
    const int ini = Sup(50), fin = Sup(51), sus = Sup(52);
    for (const auto& b : video->blits) {
        char t[64];
        if (b.id == ini || b.id == fin || b.id == sus) {
            std::snprintf(t, sizeof t, "%s %d,%d", b.id == ini ? "ini" : b.id == fin ? "fin" : "sus", b.x, b.y);
            orden.push_back(t);
        }
    }
    EXPECT_EQ(orden, (std::vector<std::string>{"ini 41,270", "fin 121,270", "sus 81,270", "sus 161,405"}));

    const auto normales = video->BlitsDe(Sup(53));
    const auto elegidos = video->BlitsDe(Sup(54));
    // Each kind has its own selected point: point 2 above, point 0 (the start value) below.
    EXPECT_EQ(normales.size(), 8u);
    ASSERT_EQ(elegidos.size(), 2u);
    EXPECT_EQ(elegidos[0].x, 5 + 80 - 4);
    EXPECT_EQ(elegidos[0].y, 273 + 51 - 4);
    EXPECT_EQ(elegidos[1].x, 5 + 0 - 4);
    EXPECT_EQ(elegidos[1].y, 405 + 51 - 4);
    bool panel = false;
    for (const auto& b : normales)
        if (b.x == 5 + 40 - 3 && b.y == 405 + 51 - 3) panel = true;
    EXPECT_TRUE(panel);
}

TEST_F(Envolventes, TheFilterPageOrderPutsSustainFirst) {
    C_Enveloppe& c = Editado(ENV_CUTOFF);
    c.PonLoopActivo(1);
    c.PonSustainActivo(1);
    video->blits.clear();
    DibujaEnvolventeFon(ENV_CUTOFF, true);
    std::vector<int> ids;
    for (const auto& b : video->blits)
        if (b.id == Sup(50) || b.id == Sup(51) || b.id == Sup(52)) ids.push_back(b.id);
    EXPECT_EQ(ids, (std::vector<int>{Sup(52), Sup(50), Sup(51)}));
}

TEST_F(Envolventes, TheLineRunsThroughThePointsAndPlayPositionsShowOnlyWhenOn) {
    ASSERT_NE(collines, 0u);
    PonPuntos(Editado(ENV_VOLUMEN), {{0, 64}, {100, 64}});
    Frame();
    EXPECT_EQ(video->Pixel(5 + 50, 273), collines);

    C_Mixer* mixer = m_pSndPlayer->DameMixer();
    mixer->PonNumCanales(kNumVoces);
    mixer->DameCanal(4)->instrumentomute = 0;
    mixer->DameCanal(4)->envs[ENV_VOLUMEN].pos = 200.7f;
    mixer->DameCanal(9)->instrumentomute = 3;  // another instrument
    mixer->DameCanal(9)->envs[ENV_VOLUMEN].pos = 300.0f;
    mixer->DameCanal(10)->instrumentomute = 0;
    mixer->DameCanal(10)->envs[ENV_VOLUMEN].pos = -1.0e30f;  // nonsense stays on screen
    Frame();
    EXPECT_NE(video->Pixel(203, 320), collines);
    Editado(ENV_VOLUMEN).PonActivo(1);
    Frame();
    EXPECT_EQ(video->Pixel(203, 320), collines);
    EXPECT_EQ(video->Pixel(203, 271), collines);
    EXPECT_NE(video->Pixel(303, 320), collines);
    // The panning panel of the same voice reads its own position.
    mixer->DameCanal(4)->envs[ENV_PAN].pos = 50.0f;
    Editado(ENV_PAN).PonActivo(1);
    Frame();
    EXPECT_EQ(video->Pixel(53, 480), collines);
    EXPECT_NE(video->Pixel(53, 320), collines);
}

TEST_F(Envolventes, WithoutAnInstrumentThePanelsShowNoHandlesAndIgnoreClicks) {
    m_pSndPlayer->DameCancionActiva()->PonInstrumento(0, nullptr);
    ins = nullptr;
    Frame();
    video->blits.clear();
    Frame();
    int manijas = 0;
    for (uint32_t i = 0; i < botones.DameNumBotones(); ++i)
        if (botones.DameParams(i).mascara == kBotonIzquierdoMantenido && botones.DamePosBoton(i).y1 >= 248) ++manijas;
    EXPECT_EQ(manijas, 0);
    EXPECT_TRUE(video->BlitsDe(Sup(53)).empty());
    EXPECT_TRUE(video->BlitsDe(Sup(54)).empty());
    for (FuncBoton f : {ActDesactVolEnv, CambiaPanEnvEdit, ActDesactCutoffSustain, ActDesactQLoop, EditVolEnv1,
                        AddPanPoint, DelQPoint, MemoriaEnvVol, AumentaVolSustainPoint, DecrementaQLoopEndPoint}) {
        C_ParamBotones p;
        p.eventoderecho = 1;
        EXPECT_EQ(f(&p), 1);
    }
    C_ParamBotones p;
    C_PosBoton pos;
    EXPECT_EQ(EditQEnv(&p, 10, 10, &pos), 0);
    EXPECT_EQ(DamePuntoSeleccionadoEnv(ENV_VOLUMEN), 0);
    // No store happened, so nothing was saved.
    FILE* f = std::fopen(dir.Ruta("Env.cfg").c_str(), "rb");
    EXPECT_EQ(f, nullptr);
    if (f) std::fclose(f);
    ClickDerecho(279, 256);
    Click(87, 253);
}

TEST(EnvolventeGeometria, PanelsAndScreenPositions) {
    EXPECT_EQ(PanelDeEnvolvente(ENV_VOLUMEN), ENV_PANEL_SUPERIOR);
    EXPECT_EQ(PanelDeEnvolvente(ENV_CUTOFF), ENV_PANEL_SUPERIOR);
    EXPECT_EQ(PanelDeEnvolvente(ENV_PAN), ENV_PANEL_INFERIOR);
    EXPECT_EQ(PanelDeEnvolvente(ENV_Q), ENV_PANEL_INFERIOR);
    EXPECT_EQ(EnvPantallaY(ENV_VOLUMEN, 64), 273);
    EXPECT_EQ(EnvPantallaY(ENV_VOLUMEN, 0), 273 + 103);  // trunc(64 x 1.62)
    EXPECT_EQ(EnvPantallaY(ENV_Q, 32), 405 + 51);
    EXPECT_EQ(EnvPantallaX(420), 425);
}

}  // namespace
