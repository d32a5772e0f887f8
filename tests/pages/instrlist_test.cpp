#include <cstring>
#include <functional>
#include <string>

#include "engine/mixer.h"
#include "pages/instrlist.h"
#include "pages/opdisk.h"
#include "plugins/host/plugin.h"
#include "tests/pages/entorno_prueba.h"

namespace {

constexpr int kPaginaMultiFX = 12;
constexpr int kPaginaMixer = 17;
constexpr int kPaginaSynth = 23;

// Inside list row k and sample row k; the two source columns.
constexpr int kXLista = 600;
constexpr int kXOrigen = 530;
int YFila(int k) { return 4 + 15 * k + 7; }
int YSample(int k) { return 130 + 15 * k + 7; }

class EfectoPrueba : public CEffect {
public:
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    void UnInit() override {}
    const char* GetPath() override { return ""; }
    const char* GetName() override { return nombre.c_str(); }
    void SetName(const char* n) override {
        nombre = n;
        ++nombres;
    }
    std::string nombre = "Echo";
    int nombres = 0;
};

class ListaInstr : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        modoactivoopdisc = 0;
        lastmaxr = lastmaxl = 0.0f;
        std::memset(BUFFER_MEZCLA, 0, sizeof BUFFER_MEZCLA);
        PonPrimerSampleVisible(0);
        Frame();
    }
    void TearDown() override {
        modoactivoopdisc = 0;
        GMain::bChangeWindowMode = false;
        EntornoPrueba::TearDown();
    }

    C_Cancion* Cancion() { return m_pSndPlayer->DameCancionActiva(); }
    C_Mixer* Mixer() { return m_pSndPlayer->DameMixer(); }
    int Pulsado() const { return e->DamePagina(C_EntornoTracker::kPaginaInstrList)->bitmappulsado; }

    // Pieces of the panel's pressed look drawn in the next frame at (x, y) with that size.
    int Piezas(int x, int y, int w, int h) {
        video->blits.clear();
        Frame();
        int n = 0;
        for (const auto& b : video->BlitsDe(Pulsado()))
            if (b.que == "trozotam" && b.x == x && b.y == y && b.w == w && b.h == h) ++n;
        return n;
    }
    // Width of the piece drawn at (x, y) in the next frame, -1 when none.
    int AnchoPieza(int x, int y) {
        video->blits.clear();
        Frame();
        for (const auto& b : video->BlitsDe(Pulsado()))
            if (b.que == "trozotam" && b.x == x && b.y == y) return b.w;
        return -1;
    }
};

TEST_F(ListaInstr, KindFollowsTheOpenPages) {
    struct Caso {
        const char* nombre;
        int pagina;      // shown besides the defaults, -1 none
        bool disco;      // disk page shown
        int modo;        // disk page mode
        bool modosynth;  // the edit model's synth mode
        int tipo;
    };
    const Caso casos[] = {
        {"nothing", -1, false, 0, false, 0},
        {"effect rack", kPaginaMultiFX, false, 0, false, 2},
        {"synth page", kPaginaSynth, false, 0, false, 1},
        {"mixer", kPaginaMixer, false, 0, false, 0},
        {"mixer in synth mode", kPaginaMixer, false, 0, true, 1},
        {"synth mode without mixer", -1, false, 0, true, 0},
        {"disk: samples over the effect rack", kPaginaMultiFX, true, 2, false, 0},
        {"disk: instruments over the synth page", kPaginaSynth, true, 1, false, 0},
        {"disk: synths", -1, true, 3, false, 1},
        {"disk: effects", -1, true, 4, false, 2},
        {"disk: modules, effect rack decides", kPaginaMultiFX, true, 0, false, 2},
        {"disk hidden keeps its mode out", kPaginaMultiFX, false, 1, false, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        e->ShowSection(1);
        e->ShowSection(2);
        if (c.pagina >= 0) e->ShowMenu(c.pagina);
        if (c.disco) e->ShowMenu(C_EntornoTracker::kPaginaOpDisk);
        modoactivoopdisc = c.modo;
        m_pEditor->PonModoSynth(c.modosynth);
        EXPECT_EQ(GetInstrListType(), c.tipo);
    }
    EXPECT_EQ(ComandosPaginas.GetInstrListType, &GetInstrListType);
}

// With the disk page in sample mode over the effect rack, the rows pick instruments.
TEST_F(ListaInstr, DiskPageInSampleModeListsInstrumentsOverTheEffectRack) {
    e->ShowMenu(kPaginaMultiFX);
    e->ShowMenu(C_EntornoTracker::kPaginaOpDisk);
    modoactivoopdisc = 2;
    Click(kXLista, YFila(4));
    Frame();
    EXPECT_EQ(m_pEditor->DameInstrActual(), 5);
    EXPECT_EQ(m_pEditor->DameActualEffect(), 0);
}

// Bank 9 lists instruments 73 to 80; the bank buttons go within the upper half and " Bank"
// switches halves.
TEST_F(ListaInstr, BanksPickTheirEightInstruments) {
    m_pEditor->PonBancoInstrActual(9);
    Click(kXLista, YFila(0));
    Frame();
    EXPECT_EQ(m_pEditor->DameInstrActual(), 73);
    Click(kXLista, YFila(7));
    Frame();
    EXPECT_EQ(m_pEditor->DameInstrActual(), 80);

    Click(580 + 17 * 2 + 4, 214);
    Frame();
    EXPECT_EQ(m_pEditor->DameBancoInstrActual(), 10);
    Click(528, 214);
    Frame();
    EXPECT_EQ(m_pEditor->DameBancoInstrActual(), 2);
    Click(580 + 17 * 7 + 4, 214);
    Frame();
    EXPECT_EQ(m_pEditor->DameBancoInstrActual(), 7);
    Click(528, 214);
    Frame();
    EXPECT_EQ(m_pEditor->DameBancoInstrActual(), 15);
}

// The current and source rows are lit from the pressed look, the list's one pixel lower.
TEST_F(ListaInstr, CurrentAndSourceRowsAreLit) {
    Click(kXLista, YFila(3));
    Click(kXOrigen, YFila(6));
    Click(kXLista, YSample(2));
    Click(kXOrigen, YSample(4));
    Frame();
    EXPECT_EQ(m_pEditor->DameInstrActual(), 4);
    EXPECT_EQ(m_pEditor->DameInstrOrigActual(), 7);
    EXPECT_EQ(m_pEditor->DameSampleActual(), 2);
    EXPECT_EQ(m_pEditor->DameSampleOrigActual(), 4);
    EXPECT_EQ(Piezas(547, 3 + 45, 184, 16), 1);
    EXPECT_EQ(Piezas(523, 3 + 90, 20, 16), 1);
    EXPECT_EQ(Piezas(547, 130 + 30, 184, 16), 1);
    EXPECT_EQ(Piezas(523, 130 + 60, 20, 16), 1);
    const auto piezas = video->BlitsDe(Pulsado());
    for (const auto& b : piezas) {
        if (b.x == 547 && b.y == 48) {
            EXPECT_EQ(b.sx, 547 - 519);
            EXPECT_EQ(b.sy, 48 - 1);
        }
    }

    // In the effect list the current effect slot is lit, and no source column.
    e->ShowMenu(kPaginaMultiFX);
    EXPECT_EQ(Piezas(523, 3 + 90, 20, 16), 0);
    EXPECT_EQ(Piezas(547, 3, 184, 16), 1);
    EXPECT_EQ(Piezas(547, 130 + 30, 184, 16), 0);
}

// A right click on an empty row makes the instrument with one sample and opens its name; a left
// click only selects.
TEST_F(ListaInstr, RightClickMakesTheInstrumentAndEditsItsName) {
    Click(kXLista, YFila(1));
    EXPECT_EQ(Cancion()->DameInstrumento(1), nullptr);
    EXPECT_FALSE(botones.Editando());

    ClickDerecho(kXLista, YFila(2));
    C_Instrumento* ins = Cancion()->DameInstrumento(2);
    ASSERT_NE(ins, nullptr);
    EXPECT_NE(ins->DameSample(0), nullptr);
    EXPECT_EQ(ins->DameSample(1), nullptr);
    ASSERT_TRUE(botones.Editando());
    EXPECT_EQ(botones.TextoEditado(), ins->DameNombre());
    for (char ch : std::string("Bass")) botones.TeclaEditada(static_cast<unsigned char>(ch));
    botones.TerminaEdicion();
    EXPECT_STREQ(ins->DameNombre(), "Bass");
    Frame();
    EXPECT_EQ(m_pEditor->DameInstrActual(), 3);

    // An existing instrument is kept as it is.
    ClickDerecho(kXLista, YFila(2));
    EXPECT_EQ(Cancion()->DameInstrumento(2), ins);
    EXPECT_STREQ(botones.TextoEditado(), "Bass");
}

// A right click on a sample row makes what is missing and opens the sample's name.
TEST_F(ListaInstr, RightClickOnASampleRowMakesTheSample) {
    m_pEditor->PonSubInstrActual(6);
    PonPrimerSampleVisible(11);
    Frame();
    ClickDerecho(kXLista, YSample(3));
    C_Instrumento* ins = Cancion()->DameInstrumento(5);
    ASSERT_NE(ins, nullptr);
    EXPECT_NE(ins->DameSample(0), nullptr);
    C_Sample* s = ins->DameSample(14);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(botones.Editando());
    EXPECT_EQ(botones.TextoEditado(), s->GetName());
    botones.TerminaEdicion();
    Frame();
    EXPECT_EQ(m_pEditor->DameSampleActual(), 14);
}

// The sample rows scroll between first rows 0 and 11, by buttons and by the bar.
TEST_F(ListaInstr, SampleRowsScrollFromZeroToEleven) {
    for (int i = 0; i < 14; ++i) Click(736, 194);
    Frame();
    EXPECT_EQ(DamePrimerSampleVisible(), 11);
    Click(kXLista, YSample(4));
    Frame();
    EXPECT_EQ(m_pEditor->DameSampleActual(), 15);
    for (int i = 0; i < 13; ++i) Click(736, 135);
    Frame();
    EXPECT_EQ(DamePrimerSampleVisible(), 0);

    // The bar follows a held button, also below its end.
    Frame();
    Raton(740, 180, true);
    Raton(740, 250, true);
    Frame();
    EXPECT_EQ(DamePrimerSampleVisible(), 11);
    Raton(740, 167, true);
    Raton(740, 167, false);
    Frame();
    EXPECT_EQ(DamePrimerSampleVisible(), 5);

    // Asked-for values out of range are held to it.
    PonPrimerSampleVisible(40);
    Frame();
    EXPECT_EQ(DamePrimerSampleVisible(), 11);
}

TEST_F(ListaInstr, MuteButtonsToggleTheItemAndItsVoices) {
    C_Cancion* c = Cancion();
    c->PonInstrumento(1, new C_Instrumento);
    Mixer()->PonNumCanales(kNumVoces);
    C_CanalMixer* voz = Mixer()->DameCanal(0);
    ASSERT_NE(voz, nullptr);
    voz->instrumento = 1;

    EXPECT_EQ(Piezas(731, 19, 16, 16), 0);  // plain while it sounds
    EXPECT_EQ(Piezas(731, 4, 16, 16), 1);   // "on" for a missing instrument
    Click(735, 23);
    EXPECT_EQ(c->DameInstrumento(1)->DameMuted(), 1);
    EXPECT_EQ(voz->muteinstr, 1);
    EXPECT_EQ(Piezas(731, 19, 16, 16), 1);
    Click(735, 23);
    EXPECT_EQ(c->DameInstrumento(1)->DameMuted(), 0);
    EXPECT_EQ(voz->muteinstr, 0);

    // A missing instrument stays missing.
    Click(735, 8);
    EXPECT_EQ(c->DameInstrumento(0), nullptr);
}

// Effect bank 1: slots 8 and 9 (numbered 09 and 0A), then six empty rows whose mute buttons do
// nothing.
TEST_F(ListaInstr, EffectBankOneHasTwoSlots) {
    auto* ocho = new EfectoPrueba;
    auto* nueve = new EfectoPrueba;
    Mixer()->SetEffect(8, ocho);
    Mixer()->SetEffect(9, nueve);
    e->ShowMenu(kPaginaMultiFX);
    m_pEditor->PonBancoFXActual(1);
    Frame();

    Click(735, 8);
    EXPECT_TRUE(ocho->mute);
    Click(735, 23);
    EXPECT_TRUE(nueve->mute);
    for (int k = 2; k < 8; ++k) Click(735, 4 + 15 * k + 4);
    EXPECT_TRUE(ocho->mute);
    EXPECT_TRUE(nueve->mute);

    Click(kXLista, YFila(6));
    Frame();
    EXPECT_EQ(m_pEditor->DameActualEffect(), 9);
    Click(kXLista, YFila(0));
    Frame();
    EXPECT_EQ(m_pEditor->DameActualEffect(), 8);
}

// An effect's name is typed into the panel's own buffer and handed to the effect when the edit
// ends.
TEST_F(ListaInstr, EffectNameEditGoesBackToTheEffect) {
    auto* efecto = new EfectoPrueba;
    Mixer()->SetEffect(2, efecto);
    e->ShowMenu(kPaginaMultiFX);
    Frame();

    ClickDerecho(kXLista, YFila(1));  // empty slot: selected, nothing to edit
    EXPECT_FALSE(botones.Editando());
    ClickDerecho(kXLista, YFila(2));
    ASSERT_TRUE(botones.Editando());
    EXPECT_STREQ(botones.TextoEditado(), "Echo");
    for (int i = 0; i < 4; ++i) botones.TeclaEditada(8);
    for (char ch : std::string("Delay")) botones.TeclaEditada(static_cast<unsigned char>(ch));
    Frame();
    EXPECT_EQ(efecto->nombres, 0);  // still typing
    botones.TerminaEdicion();
    Frame();
    EXPECT_EQ(efecto->nombre, "Delay");
    EXPECT_EQ(efecto->nombres, 1);
    EXPECT_STREQ(Cancion()->GetFXName(2), "Delay");
    Frame();
    EXPECT_EQ(efecto->nombres, 1);
}

TEST_F(ListaInstr, SongNameOpensOnARightClick) {
    Click(600, 235);
    EXPECT_FALSE(botones.Editando());
    ClickDerecho(600, 235);
    ASSERT_TRUE(botones.Editando());
    EXPECT_EQ(botones.TextoEditado(), Cancion()->DameNombre());
}

TEST_F(ListaInstr, TransportAndSoloButtons) {
    struct Caso {
        const char* nombre;
        int y;
        std::function<bool()> estado;
    };
    const Caso casos[] = {
        {"play", 2, [] { return m_pSndPlayer->DamePlay() != 0; }},
        {"rec", 17, [] { return m_pEditor->DameEstadoRec() != 0; }},
        {"solo", 32, [] { return m_pEditor->DameSolo(); }},
        {"solo chan", 47, [] { return m_pEditor->DameSoloChan(); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_FALSE(c.estado());
        EXPECT_EQ(Piezas(751, c.y, 48, 16), 0);
        Click(760, c.y + 4);
        Frame();
        EXPECT_TRUE(c.estado());
        EXPECT_EQ(Piezas(751, c.y, 48, 16), 1);
        Click(760, c.y + 4);
        Frame();
        EXPECT_FALSE(c.estado());
    }
    m_pSndPlayer->Play(0);
    Click(760, 69);
    EXPECT_FALSE(m_pSndPlayer->DamePlay());

    Click(760, 94);
    EXPECT_TRUE(GMain::bChangeWindowMode);
}

// The master bars rise at once and fall by 5 % of the difference a frame; the effect bars never
// fall below one pixel.
TEST_F(ListaInstr, LevelBarsRiseAtOnceAndFallSlowly) {
    BUFFER_MEZCLA[0] = 16278.0f;  // left: level 250
    BUFFER_MEZCLA[3] = -3255.6f;  // right: level 50
    EXPECT_EQ(AnchoPieza(749, 221), 25);
    EXPECT_FLOAT_EQ(lastmaxr, 250.0f);
    EXPECT_NEAR(lastmaxl, 50.0f, 0.01f);
    EXPECT_EQ(AnchoPieza(749, 233), 5);

    std::memset(BUFFER_MEZCLA, 0, sizeof BUFFER_MEZCLA);
    Frame();
    EXPECT_FLOAT_EQ(lastmaxr, 237.5f);
    EXPECT_NEAR(lastmaxl, 47.5f, 0.01f);

    auto* efecto = new EfectoPrueba;
    Mixer()->SetEffect(3, efecto);
    efecto->on = true;
    const int y = 144 + 7 * 3;
    Mixer()->DameBusEfecto(3)[0] = 0.5f;  // 16384 on the meter's scale: width 25
    EXPECT_EQ(AnchoPieza(759, y), 25);
    EXPECT_EQ(Piezas(749, y, 10, 7), 1);
    Mixer()->DameBusEfecto(3)[0] = 0.0f;
    EXPECT_EQ(AnchoPieza(759, y), 23);
    for (int i = 0; i < 200; ++i) Frame();
    EXPECT_EQ(AnchoPieza(759, y), 1);

    // Effects that are off show no bar; slots 8 and 9 sit 3 pixels lower.
    efecto->on = false;
    EXPECT_EQ(AnchoPieza(759, y), -1);
    auto* maestro = new EfectoPrueba;
    Mixer()->SetEffect(9, maestro);
    maestro->on = true;
    EXPECT_EQ(Piezas(749, 144 + 63 + 3, 10, 7), 1);
}

// An instrument whose MIDI output is on shows where it goes.
TEST_F(ListaInstr, MidiInstrumentsShowTheirTarget) {
    C_Cancion* c = Cancion();
    c->PonInstrumento(1, new C_Instrumento);
    c->PonInstrumento(2, new C_Instrumento);
    c->DameInstrumento(1)->midi.on = 1;
    c->DameInstrumento(2)->midi.on = 1;
    c->DameInstrumento(2)->synthdevice = 1;
    video->blits.clear();
    Frame();
    const auto dispositivo = video->BlitsDe(static_cast<int>(GetBitmapID(71, false)));
    const auto synth = video->BlitsDe(static_cast<int>(GetBitmapID(70, false)));
    ASSERT_EQ(dispositivo.size(), 1u);
    EXPECT_EQ(dispositivo[0].x, 703);
    EXPECT_EQ(dispositivo[0].y, 21);
    ASSERT_EQ(synth.size(), 1u);
    EXPECT_EQ(synth[0].y, 36);
}

}  // namespace
