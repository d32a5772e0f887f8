// The keyboard dispatcher, key repeat, the keyboard piano and MIDI input, driven through the
// environment's per-frame keyboard step with queued key codes.
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/cancion.h"
#include "engine/instrumento.h"
#include "engine/patron.h"
#include "engine/sample.h"
#include "engine/sndplayer.h"
#include "platform/midi.h"
#include "shell/cfgtracker.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/gmain.h"
#include "tests/pages/entorno_prueba.h"
#include "tests/platform/fake/fake_platform.h"

namespace {

// Key codes.
constexpr int kA = 0, kN = 13, kS = 18, kX = 23, kY = 24, kZ = 25;
constexpr int k0 = 26;
constexpr int kEnter = 37, kNumpadSupr = 38, kGrave = 39, kF1 = 40, kF7 = 46, kF8 = 47;
constexpr int kShift = 54, kCtrl = 56, kUp = 60, kDown = 61, kSpace = 65, kAlt = 67;

// Key code of hexadecimal digit d.
int TeclaDigito(int d) { return d < 10 ? k0 + d : kA + d - 10; }

// An input device whose repeat counters work as the real ones do, and which records arming.
class InputRepeticion : public CFakeInput {
public:
    struct Armado {
        int key, modificadores, fila;
        uint32_t ticks;
        bool operator==(const Armado& o) const {
            return key == o.key && modificadores == o.modificadores && fila == o.fila && ticks == o.ticks;
        }
    };
    void AnyadeBufRepTeclado(int key, int m, int fila, uint32_t ticks) override {
        armados.push_back({key, m, fila, ticks});
        if (key >= 0 && key < kTeclas && m >= 0 && m < kModificadores && fila >= 0 && fila < kFilas)
            repeticion[m][key][fila] = ticks;
    }
    void BorraBufRepTeclado(int key) override {
        ++borrados;
        if (key < 0 || key >= kTeclas) return;
        for (auto& m : repeticion)
            for (uint32_t& c : m[key]) c = kRepeticionLibre;
    }
    std::vector<Armado> armados;
    int borrados = 0;
};

std::ostream& operator<<(std::ostream& o, const InputRepeticion::Armado& a) {
    return o << "{key " << a.key << ", mod " << a.modificadores << ", row " << a.fila << ", ticks " << a.ticks << "}";
}

int g_llamadas = 0;
int g_palabra = 0;
int Cuenta(C_ParamBotones* p) {
    ++g_llamadas;
    g_palabra = p ? p->palabra1 : 999;
    return 0;
}
int g_si = 0, g_no = 0;
int Si(C_ParamBotones*) { return ++g_si; }
int No(C_ParamBotones*) { return ++g_no; }
int g_tipoLista = 0;
int TipoLista() { return g_tipoLista; }

class Teclado : public EntornoPrueba {
protected:
    void SetUp() override {
        EntornoPrueba::SetUp();
        if (HasFatalFailure()) return;
        rep = new InputRepeticion;
        GMain::m_pInput = rep;
        delete input;
        input = rep;
        escalaTeclado = 0;
        ComandosPaginas = TComandosPaginas{};
        g_llamadas = g_si = g_no = 0;
        g_palabra = 0;
        g_tipoLista = 0;
        m_pSndPlayer->PonGanchoEspera(
            [](const TNotaEspera& n, void* d) { static_cast<std::vector<TNotaEspera>*>(d)->push_back(n); }, &notas);
        // The key clock starts on a whole period, so every 40 ms make exactly one repeat tick.
        FakeClock::Set(400000);
        Paso();
    }
    void TearDown() override {
        ComandosPaginas = TComandosPaginas{};
        escalaTeclado = 0;
        MensajeAlertaYes = MensajeAlertaNo = MensajeAlertaGenerico = nullptr;
        if (m_pSndPlayer) m_pSndPlayer->PonGanchoEspera(nullptr, nullptr);
        EntornoPrueba::TearDown();
    }

    void Baja(int k) { rep->Pulsa(k, true); }
    void Sube(int k) { rep->Pulsa(k, false); }
    // One keyboard step ms after the previous one; the edit model then takes its frame values.
    void Paso(uint32_t ms = 0) {
        FakeClock::Advance(ms);
        e->ActualizaTeclas();
        m_pEditor->Actualiza(1);
    }
    // A key pressed and released within one frame.
    void Toca(int k) {
        Baja(k);
        Sube(k);
        Paso();
    }
    // A key with modifiers held around it.
    void TocaCon(std::initializer_list<int> modificadores, int k) {
        for (int m : modificadores) Baja(m);
        Paso();
        Toca(k);
        for (int m : modificadores) Sube(m);
        Paso();
    }
    // The notes the replayer started since the last call.
    std::vector<int> NotasTocadas() {
        m_pSndPlayer->PlayInstrumentosTeclado();
        std::vector<int> n;
        for (const TNotaEspera& t : notas) n.push_back(t.nota);
        notas.clear();
        return n;
    }
    int Linea() const { return m_pSndPlayer->DameLineaActual(); }
    C_PosTrack* Celda(int canal, int linea) {
        C_Patron* p = m_pSndPlayer->DamePatronActual();
        return p ? p->DamePosTrack(canal, linea) : nullptr;
    }
    // The cursor on channel 0, line 0, in column c (the volume column shown).
    void PonCursor(int columna) {
        m_pEditor->PonPatternMode(8);
        m_pEditor->PonNumCanalesVisibles(8);
        m_pEditor->PonCanalActual(0);
        for (int i = 0; i < 16 && m_pEditor->DameColumnaCursor() > columna; ++i) m_pEditor->MueveIzquierdaCursor();
        for (int i = 0; i < 16 && m_pEditor->DameColumnaCursor() < columna; ++i) m_pEditor->MueveDerechaCursor();
        m_pEditor->MuevePatALinea(0);
        Paso();
        ASSERT_EQ(m_pEditor->DameColumnaCanalActual(), columna);
        ASSERT_EQ(m_pEditor->DameCanalActual(), 0);
    }
    void Graba(bool on) {
        if (m_pEditor->DameEstadoRecPendiente() != on) m_pEditor->CambiaEstadoRec();
        Paso();
        ASSERT_EQ(m_pEditor->DameEstadoRec() != 0, on);
    }
    bool Dialogo() const { return e->EsVisible(C_EntornoTracker::kPaginaExit); }

    InputRepeticion* rep = nullptr;
    std::vector<TNotaEspera> notas;
};

// ---------------------------------------------------------------------------------------------
// Key repeat

TEST_F(Teclado, HeldCursorDownMovesAtThePressAfterTheDelayAndThenEveryTick) {
    ASSERT_EQ(Linea(), 0);
    Baja(kDown);
    Paso();
    EXPECT_EQ(Linea(), 1);
    ASSERT_FALSE(rep->armados.empty());
    EXPECT_EQ(rep->armados.back(), (InputRepeticion::Armado{kDown, 0, 95, 7}));
    for (int t = 1; t <= 7; ++t) {
        Paso(40);
        EXPECT_EQ(Linea(), 1) << "tick " << t;
    }
    Paso(40);  // 8 ticks, 320 ms after the press
    EXPECT_EQ(Linea(), 2);
    Paso(40);
    EXPECT_EQ(Linea(), 3);
    Paso(20);  // half a period: nothing yet
    EXPECT_EQ(Linea(), 3);
    Paso(20);
    EXPECT_EQ(Linea(), 4);
    Sube(kDown);
    Paso(40);
    EXPECT_EQ(Linea(), 4);
    Paso(400);
    EXPECT_EQ(Linea(), 4);
    // Repeats never arm again; only the press did.
    EXPECT_EQ(rep->armados.size(), 1u);
}

TEST_F(Teclado, ASlowFrameRunsAtMostTenRepeatTicksAndKeepsOnlyThePartOfAPeriodLeft) {
    Baja(kDown);
    Paso();
    ASSERT_EQ(Linea(), 1);
    Paso(1010);  // 25 ticks' worth: 10 run, 7 of them the delay
    EXPECT_EQ(Linea(), 4);
    Paso(30);  // 10 ms were left over: one more tick
    EXPECT_EQ(Linea(), 5);
    Paso(30);
    EXPECT_EQ(Linea(), 5);
    Paso(10);
    EXPECT_EQ(Linea(), 6);
}

TEST_F(Teclado, RowsWithoutRepeatFlagDoNotRepeatAndTheRecordingFlagNeedsRecordingWithoutPlay) {
    // Space (Stop/Rec) has no repeat flag: held for a second it acts once.
    Baja(kSpace);
    Paso();
    EXPECT_EQ(m_pEditor->DameEstadoRec(), 1);
    for (int i = 0; i < 30; ++i) Paso(40);
    EXPECT_EQ(m_pEditor->DameEstadoRec(), 1);
    Sube(kSpace);
    Paso();

    // Delete (row 135 with Shift) repeats only while recording: it clears the cell and moves down
    // once per tick.
    m_pEditor->MuevePatALinea(0);
    Paso();
    Baja(kShift);
    Paso();
    Baja(68);
    Paso();
    EXPECT_EQ(Linea(), 1);
    for (int i = 0; i < 9; ++i) Paso(40);
    EXPECT_EQ(Linea(), 3);
    Sube(68);
    Sube(kShift);
    Paso();
    // Not recording: nothing happens at all.
    Graba(false);
    const int antes = Linea();
    Baja(kShift);
    Baja(68);
    Paso();
    for (int i = 0; i < 9; ++i) Paso(40);
    EXPECT_EQ(Linea(), antes);
}

// ---------------------------------------------------------------------------------------------
// Row matching and modifiers

TEST_F(Teclado, ModifiersChooseTheRowOfTheUpKey) {
    m_pEditor->PonSubInstrActual(5);
    m_pEditor->MuevePatALinea(5);
    Paso();
    ASSERT_EQ(m_pEditor->DameInstrActual(), 5);

    // Shift + Up: previous instrument (its row comes before the cursor rows).
    Baja(kShift);
    Paso();
    EXPECT_TRUE(e->DameShift());
    Toca(kUp);
    EXPECT_EQ(m_pEditor->DameInstrActual(), 4);
    EXPECT_EQ(Linea(), 5);
    EXPECT_EQ(rep->armados.back(), (InputRepeticion::Armado{kUp, 2, 50, 7}));
    Sube(kShift);
    Paso();
    EXPECT_FALSE(e->DameShift());

    // Ctrl + Up: no row claims it, so the cursor row (compared by key alone) moves up.
    Baja(kCtrl);
    Paso();
    EXPECT_TRUE(e->DameCtrl());
    Toca(kUp);
    EXPECT_EQ(Linea(), 4);
    EXPECT_EQ(m_pEditor->DameInstrActual(), 4);
    EXPECT_EQ(rep->armados.back(), (InputRepeticion::Armado{kUp, 1, 94, 7}));
    Sube(kCtrl);
    Paso();

    // Alt + Up: one line up queued, and the block selection starts; Alt + Down extends it.
    Baja(kAlt);
    Paso();
    EXPECT_TRUE(e->DameAlt());
    EXPECT_TRUE(e->DamePrimerMovimiento());
    Toca(kUp);
    EXPECT_EQ(Linea(), 3);
    EXPECT_FALSE(e->DamePrimerMovimiento());
    EXPECT_TRUE(m_pEditor->DameSeleccionValida());
    Toca(kUp);
    EXPECT_EQ(Linea(), 2);
    int c0, l0, c1, l1;
    m_pEditor->DameSeleccionCeldas(c0, l0, c1, l1);
    EXPECT_NE(l0, l1);
    Sube(kAlt);
    Paso();
    EXPECT_FALSE(e->DameAlt());
    Baja(kAlt);
    Paso();
    EXPECT_TRUE(e->DamePrimerMovimiento());
}

TEST_F(Teclado, F8TogglesTheLineDrawingFlagOnItsPress) {
    EXPECT_FALSE(e->DameDibujaLineas());
    Toca(kF8);
    EXPECT_TRUE(e->DameDibujaLineas());
    Toca(kF8);
    EXPECT_FALSE(e->DameDibujaLineas());
    // With Shift held F8 is a transpose row, which takes the key.
    TocaCon({kShift}, kF8);
    EXPECT_FALSE(e->DameDibujaLineas());
}

TEST_F(Teclado, TheConfiguredTableDecidesAndOutOfRangeKeysAreIgnored) {
    // Stop/Rec moved from Space to K: K records, Space does nothing.
    constexpr int kK = 10;
    g_pCfgTracker->shortcuts.GetShortcut(2)->key = kK;
    Toca(kK);
    EXPECT_EQ(m_pEditor->DameEstadoRec(), 1);
    Toca(kSpace);
    EXPECT_EQ(m_pEditor->DameEstadoRec(), 1);

    // Key numbers no device sends, in the table and in the queue: never a command, never armed.
    rep->armados.clear();
    g_pCfgTracker->shortcuts.GetShortcut(0)->key = 0xFFFFFFFFu;
    for (int k : {-1, 256, INT_MAX, INT_MIN}) Toca(k);
    g_pCfgTracker->shortcuts.GetShortcut(0)->key = 300;
    Toca(300);
    EXPECT_EQ(m_pSndPlayer->DamePlay(), 0);
    EXPECT_TRUE(rep->armados.empty());
    EXPECT_TRUE(NotasTocadas().empty());
    EXPECT_FALSE(e->IsKeybCfgTecla(kK, -1, false));
    EXPECT_FALSE(e->IsKeybCfgTecla(kK, 201, false));
    EXPECT_FALSE(e->IsKeybCfgTecla(-1, 0, false));
    EXPECT_TRUE(e->IsKeybCfgTecla(kK, 2, true));
}

TEST_F(Teclado, MenuRowsOpenTheirPages) {
    struct Caso {
        int tecla, pagina;
    };
    const Caso casos[] = {{kA, 18}, {1, 9}, {2, 10}, {3, 3}, {7, 16}, {8, 5}, {12, 11}, {15, 0}, {kS, 7}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tecla);
        TocaCon({kCtrl}, c.tecla);
        EXPECT_TRUE(e->EsVisible(c.pagina));
    }
    // Main screen: the pattern view and the first menu bar.
    TocaCon({kCtrl}, kX);
    EXPECT_TRUE(e->EsVisible(0));
    EXPECT_TRUE(e->EsVisible(1));
    EXPECT_FALSE(e->EsVisible(7));
}

TEST_F(Teclado, OctaveRowsSetAndStepTheOffsetWithinItsRange) {
    for (int i = 0; i < 7; ++i) {
        Toca(kF1 + i);
        EXPECT_EQ(escalaTeclado, -48 + 12 * i) << i;
    }
    EXPECT_EQ(escalaTeclado, 24);
    TocaCon({kCtrl, kAlt}, kF1 + 1);  // up at the top
    EXPECT_EQ(escalaTeclado, 24);
    TocaCon({kCtrl, kAlt}, kF1);
    EXPECT_EQ(escalaTeclado, 12);
    Toca(kF1);
    TocaCon({kCtrl, kAlt}, kF1);  // down at the bottom
    EXPECT_EQ(escalaTeclado, -48);
    TocaCon({kCtrl, kAlt}, kF1 + 1);
    EXPECT_EQ(escalaTeclado, -36);
}

// ---------------------------------------------------------------------------------------------
// Hexadecimal entry and the piano

TEST_F(Teclado, ADigitPlaysInTheNoteColumnAndEditsTheVolumeOnlyWhileRecording) {
    PonCursor(0);
    Toca(TeclaDigito(2));  // "2" is also C#1 of the upper piano row
    EXPECT_EQ(NotasTocadas(), (std::vector<int>{61}));
    EXPECT_EQ(Linea(), 0);

    PonCursor(3);
    Toca(TeclaDigito(2));
    EXPECT_TRUE(NotasTocadas().empty());
    EXPECT_EQ(Linea(), 0);
    ASSERT_NE(Celda(0, 0), nullptr);
    EXPECT_EQ(Celda(0, 0)->volumen, kVolumenVacio);

    Graba(true);
    Toca(TeclaDigito(2));
    EXPECT_TRUE(NotasTocadas().empty());
    EXPECT_EQ(Celda(0, 0)->volumen, 0x20);
    EXPECT_EQ(Linea(), 1);
}

TEST_F(Teclado, DigitsBuildTheCellFieldOfTheirColumn) {
    struct Caso {
        int columna;
        int antes;  // the field's value before
        int digito;
        int despues;
    };
    const Caso casos[] = {
        {1, 0x05, 2, 0x25},  {1, 0x05, 9, 128},   {2, 0x25, 7, 0x27},  {2, 0x80, 0xF, 128},
        {3, 129, 2, 0x20},   {3, 0x25, 3, 0x35},  {3, 0x25, 8, 128},   {3, 0x40, 9, 0x40},
        {3, 0x40, 0xF, 0x40}, {4, 0x25, 7, 0x27}, {4, 128, 5, 128},    {4, 129, 5, 5},
        {5, 0x00, 0xC, 0xC}, {6, 0x12, 0xA, 0xA2}, {7, 0x12, 0xF, 0x1F},
    };
    Graba(true);
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << "column " << c.columna << " value " << c.antes << " digit " << c.digito);
        PonCursor(c.columna);
        C_PosTrack* celda = Celda(0, 0);
        ASSERT_NE(celda, nullptr);
        celda->Borra();
        if (c.columna <= 2) celda->instrumento = static_cast<uint8_t>(c.antes);
        if (c.columna == 3 || c.columna == 4) celda->volumen = static_cast<uint16_t>(c.antes);
        if (c.columna == 5) celda->efecto = static_cast<uint8_t>(c.antes);
        if (c.columna >= 6) celda->parametro = static_cast<uint8_t>(c.antes);
        Toca(TeclaDigito(c.digito));
        const int valor = c.columna <= 2 ? celda->instrumento
                          : c.columna <= 4 ? celda->volumen
                          : c.columna == 5 ? celda->efecto
                                           : celda->parametro;
        EXPECT_EQ(valor, c.despues);
        // The cursor moves down even when nothing was written.
        EXPECT_EQ(Linea(), 1);
        EXPECT_TRUE(NotasTocadas().empty());
    }
}

TEST_F(Teclado, PianoKeysPlayOnlyInTheNoteColumnAndTheirReleaseEndsTheNote) {
    PonCursor(0);
    escalaTeclado = -12;
    Baja(kZ);  // C0 of the lower row
    Paso();
    EXPECT_EQ(NotasTocadas(), (std::vector<int>{36}));
    EXPECT_NE(e->DamePianoVoz(36), 256);
    EXPECT_EQ(rep->armados.back().fila, 56);
    Sube(kZ);
    Paso();
    EXPECT_EQ(e->DamePianoVoz(36), 256);
    EXPECT_GT(rep->borrados, 0);

    // "A2" (Enter) skips a note: 81.
    escalaTeclado = 0;
    Toca(kEnter);
    EXPECT_EQ(NotasTocadas(), (std::vector<int>{81}));

    // Outside the note column the press ends the note instead.
    Baja(kZ);
    Paso();
    ASSERT_EQ(NotasTocadas(), (std::vector<int>{48}));
    PonCursor(1);
    Toca(kZ);
    EXPECT_TRUE(NotasTocadas().empty());
    EXPECT_EQ(e->DamePianoVoz(48), 256);
}

TEST_F(Teclado, RecordingAPianoNoteWritesItAndMovesDown) {
    PonCursor(0);
    Graba(true);
    m_pEditor->PonSubInstrActual(3);
    Paso();
    Toca(kZ + 0);  // C0 -> note 48
    ASSERT_NE(Celda(0, 0), nullptr);
    EXPECT_EQ(Celda(0, 0)->nota, 48);
    EXPECT_EQ(Celda(0, 0)->instrumento, 3);
    EXPECT_EQ(Linea(), 1);
    const std::vector<int> tocadas = NotasTocadas();
    ASSERT_EQ(tocadas.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// MIDI input

class TecladoMezclador : public Teclado {
protected:
    void SetUp() override {
        Teclado::SetUp();
        if (HasFatalFailure()) return;
        FakePlatform::numMidiIn = 2;
        ASSERT_EQ(m_pSndPlayer->DameMixer()->Init(3, 0, nullptr, nullptr, nullptr, 44100), 0);
        m_pEditor->PonMidiInDevice(1);
        Paso();
        midi = dynamic_cast<CFakeMidiIn*>(m_pSndPlayer->DameMixer()->GetMidiInDrv(1));
        ASSERT_NE(midi, nullptr);
    }
    static uint32_t Mensaje(int estado, int nota, int velocidad) {
        return static_cast<uint32_t>(estado) | (static_cast<uint32_t>(nota) << 8) |
               (static_cast<uint32_t>(velocidad) << 16);
    }
    CFakeMidiIn* midi = nullptr;
};

TEST_F(TecladoMezclador, NotesAreShiftedLimitedAndRecorded) {
    PonCursor(0);
    Graba(true);
    escalaTeclado = -48;
    midi->Push(Mensaje(0x90, 20, 100));
    Paso();
    EXPECT_EQ(NotasTocadas(), (std::vector<int>{0}));
    EXPECT_NE(e->DamePianoVoz(0), 256);
    ASSERT_NE(Celda(0, 0), nullptr);
    EXPECT_EQ(Celda(0, 0)->nota, 0);
    EXPECT_EQ(Celda(0, 0)->volumen, kVolumenVacio);  // velocities are not recorded by default
    EXPECT_EQ(Linea(), 1);
    // A note-on with velocity 0 ends the note like a note-off.
    midi->Push(Mensaje(0x90, 20, 0));
    Paso();
    EXPECT_EQ(e->DamePianoVoz(0), 256);
    EXPECT_TRUE(NotasTocadas().empty());
    EXPECT_EQ(Linea(), 1);

    Graba(false);
    escalaTeclado = 24;
    midi->Push(Mensaje(0x9F, 127, 64));  // any channel
    Paso();
    EXPECT_EQ(NotasTocadas(), (std::vector<int>{95}));
    EXPECT_NE(e->DamePianoVoz(95), 256);
    midi->Push(Mensaje(0x83, 127, 64));
    // Controllers, program changes and the rest are dropped.
    midi->Push(Mensaje(0xB0, 7, 100));
    midi->Push(Mensaje(0xC0, 5, 0));
    midi->Push(Mensaje(0xE0, 0, 64));
    Paso();
    EXPECT_EQ(e->DamePianoVoz(95), 256);
    EXPECT_TRUE(NotasTocadas().empty());
    EXPECT_TRUE(midi->cola.empty());
}

TEST_F(TecladoMezclador, RecordedVelocityStaysAVolumeACellCanHold) {
    g_pCfgTracker->flags |= CFG_RECORD_VELOCITY;
    PonCursor(0);
    Graba(true);
    struct Caso {
        int velocidad, volumen;
    };
    // Data bytes are 7 bits: an eighth bit is dropped from the velocity and from the note.
    const Caso casos[] = {{100, 100}, {127, 127}, {0xFF, 127}, {0xC0, 64}};
    int linea = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.velocidad);
        midi->Push(Mensaje(0x90, linea % 2 ? 60 : 0x80 | 60, c.velocidad));
        Paso();
        ASSERT_NE(Celda(0, linea), nullptr);
        EXPECT_EQ(Celda(0, linea)->nota, 60);
        EXPECT_EQ(Celda(0, linea)->volumen, c.volumen);
        ++linea;
    }
    m_pSndPlayer->PlayInstrumentosTeclado();
    ASSERT_EQ(notas.size(), std::size(casos));
    for (const TNotaEspera& n : notas) EXPECT_LE(n.velocidad, 127);
}

TEST_F(TecladoMezclador, WithoutADriverForTheDeviceNothingIsRead) {
    m_pEditor->PonMidiInDevice(7);
    Paso();
    midi->Push(Mensaje(0x90, 60, 100));
    Paso();
    EXPECT_TRUE(NotasTocadas().empty());
    EXPECT_EQ(midi->cola.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// The exit dialog, the delete questions and when keys are ignored

TEST_F(Teclado, TheDialogTakesYesNoAndEnterAndNothingElse) {
    struct Caso {
        int tecla;
        int si, no;
    };
    const Caso casos[] = {{kY, 1, 0}, {kEnter, 1, 0}, {kN, 0, 1}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tecla);
        g_si = g_no = 0;
        FuncionExit(nullptr);
        MensajeAlertaYes = Si;
        MensajeAlertaNo = No;
        ASSERT_TRUE(Dialogo());
        // Any other key: nothing, not even its command.
        for (int otra : {kSpace, kA, kZ, kDown}) Toca(otra);
        EXPECT_EQ(m_pEditor->DameEstadoRec(), 0);
        EXPECT_TRUE(NotasTocadas().empty());
        EXPECT_EQ(Linea(), 0);
        EXPECT_TRUE(Dialogo());
        EXPECT_EQ(g_si + g_no, 0);
        // The press answers; the release finds the dialog closed and does not answer again.
        Toca(c.tecla);
        EXPECT_EQ(g_si, c.si);
        EXPECT_EQ(g_no, c.no);
        EXPECT_EQ(m_pEditor->DameAlertaAbierta(), 0);
        EXPECT_EQ(MensajeAlertaYes, nullptr);
        EXPECT_EQ(MensajeAlertaNo, nullptr);
        EXPECT_EQ(MensajeAlertaGenerico, nullptr);
        EXPECT_FALSE(Dialogo());
    }
    // The real exit question: "y" leaves.
    FuncionExit(nullptr);
    Toca(kY);
    EXPECT_TRUE(m_pEditor->DameSalir());
}

TEST_F(Teclado, DeleteRowsAskOnlyAboutWhatExists) {
    ComandosPaginas.GetInstrListType = TipoLista;
    C_Cancion* cancion = m_pSndPlayer->DameCancionActiva();
    m_pEditor->PonSubInstrActual(2);
    Paso();

    // Nothing in slot 1: no question, but the key is taken (it arms its row).
    Toca(kNumpadSupr);
    EXPECT_FALSE(Dialogo());
    ASSERT_FALSE(rep->armados.empty());
    EXPECT_EQ(rep->armados.back().fila, 48);

    cancion->PonInstrumento(1, new C_Instrumento);
    Toca(kNumpadSupr);
    ASSERT_TRUE(Dialogo());
    EXPECT_STREQ(mensajealertastr, "     Delete Instrument??");
    EXPECT_EQ(MensajeAlertaYes, &EliminaInstrumentoActual);
    EXPECT_EQ(MensajeAlertaNo, &MenuExit);
    EXPECT_EQ(mensajealertatipo, 1);
    EXPECT_EQ(m_pEditor->DameAlertaAbierta(), 1);
    Toca(kN);
    EXPECT_FALSE(Dialogo());
    EXPECT_NE(cancion->DameInstrumento(1), nullptr);

    // Shift: the sample. Without the current sample the row does not take the key: no question,
    // and nothing to repeat.
    rep->armados.clear();
    TocaCon({kShift}, kNumpadSupr);
    EXPECT_FALSE(Dialogo());
    EXPECT_TRUE(rep->armados.empty());
    cancion->DameInstrumento(1)->PonSample(0, new C_Sample, false);
    m_pEditor->PonSampleActual(0);
    Paso();
    TocaCon({kShift}, kNumpadSupr);
    ASSERT_TRUE(Dialogo());
    EXPECT_STREQ(mensajealertastr, "        Delete sample??");
    EXPECT_EQ(MensajeAlertaYes, &EliminaSampleActual);
    Toca(kN);

    // Synthesizers and effects: none exist, so no question.
    for (int tipo : {1, 2}) {
        g_tipoLista = tipo;
        Toca(kNumpadSupr);
        EXPECT_FALSE(Dialogo()) << tipo;
        TocaCon({kShift}, kNumpadSupr);
        EXPECT_FALSE(Dialogo()) << tipo;
    }
}

TEST_F(Teclado, PreviousAndNextItemStayWithinTheList) {
    ComandosPaginas.GetInstrListType = TipoLista;
    struct Caso {
        int tipo;
        int desde;  // the 1-based item
        int tecla;
        int banco, posicion;
    };
    const Caso casos[] = {
        {0, 1, kUp, 0, 1},   {0, 9, kUp, 0, 8},    {0, 8, kDown, 1, 1},  {0, 128, kDown, 15, 8},
        {1, 1, kUp, 0, 1},   {1, 17, kUp, 1, 8}, {1, 128, kDown, 15, 8},
        {2, 1, kUp, 0, 1},   {2, 3, kUp, 0, 2},    {2, 8, kDown, 0, 8},  {2, 1, kDown, 0, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << "kind " << c.tipo << " from " << c.desde << " key " << c.tecla);
        g_tipoLista = c.tipo;
        const int banco = (c.desde - 1) / 8, posicion = c.desde - 8 * banco;
        if (c.tipo == 0) {
            m_pEditor->PonBancoInstrActual(banco);
            m_pEditor->PonSubInstrActual(posicion);
        } else if (c.tipo == 1) {
            m_pEditor->PonBancoSynthActual(banco);
            m_pEditor->PonSubSynthActual(posicion);
        } else {
            m_pEditor->PonBancoFXActual(banco);
            m_pEditor->PonSubFXActual(posicion);
        }
        Paso();
        TocaCon({kShift}, c.tecla);
        const int item = c.tipo == 0   ? m_pEditor->DameInstrActual()
                         : c.tipo == 1 ? m_pEditor->DameSynthActual()
                                       : m_pEditor->DameActualEffect() + 1;
        EXPECT_EQ(item, c.banco * 8 + c.posicion);
    }
}

TEST_F(Teclado, KeysTypedIntoATextFieldOrWhileTheGamePageShowsAreIgnored) {
    PonCursor(0);
    // Typing into a field, closed by Enter in the same frame: neither the keys nor the Enter act.
    char campo[C_Botones::kMaxEditado + 1] = "name";
    botones.EmpiezaEdicion(campo);
    e->PonFinEdicionTexto(false);
    Toca(kSpace);
    Toca(kZ);
    Baja(kEnter);
    Sube(kEnter);
    e->PonFinEdicionTexto(true);
    Paso();
    EXPECT_FALSE(botones.Editando());
    EXPECT_EQ(m_pEditor->DameEstadoRec(), 0);
    EXPECT_TRUE(NotasTocadas().empty());
    EXPECT_TRUE(rep->armados.empty());

    // The game page was drawn in the last frame.
    m_pEditor->PonMarcaJuego(true);
    rep->Pulsa(kSpace, true);
    rep->Pulsa(kZ, true);
    rep->Pulsa(kShift, true);
    e->ActualizaTeclas();
    EXPECT_FALSE(m_pEditor->DameEstadoRecPendiente());
    EXPECT_FALSE(e->DameShift());
    m_pSndPlayer->PlayInstrumentosTeclado();
    EXPECT_TRUE(notas.empty());

    // Afterwards keys work again.
    m_pEditor->Actualiza(1);
    Toca(kSpace);
    EXPECT_EQ(m_pEditor->DameEstadoRec(), 1);
}

// ---------------------------------------------------------------------------------------------
// Commands that act through pages, and the command/volume macros

TEST_F(Teclado, PageCommandsAreCalledWhenThePagesHaveSetThem) {
    // Unset: the key is still taken, nothing happens.
    Toca(kGrave);
    EXPECT_EQ(g_llamadas, 0);

    ComandosPaginas.AumentaAdd = Cuenta;
    Toca(kGrave);
    EXPECT_EQ(g_llamadas, 1);
    EXPECT_EQ(g_palabra, 999);  // no button record

    ComandosPaginas.TransposePistaInstrActual = Cuenta;
    TocaCon({kShift}, kF7);
    EXPECT_EQ(g_llamadas, 2);
    EXPECT_EQ(g_palabra, -1);
    TocaCon({kShift}, kF8);
    EXPECT_EQ(g_llamadas, 3);
    EXPECT_EQ(g_palabra, 1);

    // The sample editor's rows only while it shows.
    ComandosPaginas.CutSeleccion = Cuenta;
    TocaCon({kAlt}, kX);
    EXPECT_EQ(g_llamadas, 3);
    e->ActivaMenu(C_EntornoTracker::kPaginaSampleEd);
    TocaCon({kAlt}, kX);
    EXPECT_EQ(g_llamadas, 4);
}

TEST_F(Teclado, MacrosAreWrittenWhileRecordingAndReadIntoTheSavedMemories) {
    const std::string antes = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.Ruta("").c_str()), 0);
    m_pEditor->PonMacro(4, 0x0A, 0x33, 0x40);
    m_pEditor->PonMacro(7, 0, 0, 0);
    m_pEditor->PonMacro(5, 0x7F, 0x44, 0x20);  // an effect no cell can hold
    PonCursor(5);

    TocaCon({kAlt}, k0 + 4);  // not recording: nothing
    EXPECT_EQ(Celda(0, 0)->efecto, 0);
    Graba(true);
    TocaCon({kAlt}, k0 + 4);
    EXPECT_EQ(Celda(0, 0)->efecto, 0x0A);
    EXPECT_EQ(Celda(0, 0)->parametro, 0x33);
    EXPECT_EQ(Linea(), 1);
    TocaCon({kAlt}, k0 + 5);
    EXPECT_EQ(Celda(0, 1)->efecto, 0);
    EXPECT_EQ(Celda(0, 1)->parametro, 0);

    PonCursor(3);
    TocaCon({kAlt}, k0 + 4);
    EXPECT_EQ(Celda(0, 0)->volumen, 0x40);
    // A volume no cell can hold (a hand-edited "Env.cfg") is written as no volume; a
    // volume-column command is kept.
    const struct {
        uint16_t macro, celda;
    } volumenes[] = {{0x1234, kVolumenVacio}, {200, kVolumenVacio}, {0x8065, 0x8065}, {129, 129}, {128, 128}};
    for (const auto& v : volumenes) {
        SCOPED_TRACE(v.macro);
        m_pEditor->PonMacro(6, 0, 0, v.macro);
        PonCursor(3);
        TocaCon({kAlt}, k0 + 6);
        EXPECT_EQ(Celda(0, 0)->volumen, v.celda);
    }

    // Reading: the volume column takes the cell's volume, other columns its effect.
    Celda(0, 0)->volumen = 0x12;
    Celda(0, 0)->efecto = 0x03;
    Celda(0, 0)->parametro = 0x04;
    PonCursor(3);
    TocaCon({kAlt, kShift}, k0 + 7);
    const TMacroCmdVol* m7 = m_pEditor->DameMacro(7);
    EXPECT_EQ(m7->volumen, 0x12);
    EXPECT_EQ(m7->efecto, 0);
    PonCursor(6);
    TocaCon({kAlt, kShift}, k0 + 7);
    EXPECT_EQ(m7->efecto, 0x03);
    EXPECT_EQ(m7->parametro, 0x04);
    EXPECT_EQ(m7->volumen, 0x12);
    EXPECT_EQ(Linea(), 0);
    // The memories were saved.
    FILE* f = std::fopen("Env.cfg", "rb");
    EXPECT_NE(f, nullptr);
    if (f) std::fclose(f);
    ASSERT_EQ(chdir(antes.c_str()), 0);
}

TEST_F(TecladoMezclador, PlayNoteAndLineRowsPlayTheCellsOfUnmutedChannels) {
    C_Cancion* cancion = m_pSndPlayer->DameCancionActiva();
    ASSERT_NE(cancion, nullptr);
    PonCursor(0);
    for (int canal : {0, 1, 2}) {
        C_PosTrack* c = Celda(canal, 0);
        ASSERT_NE(c, nullptr);
        c->nota = static_cast<uint8_t>(40 + canal);
        c->instrumento = 1;
    }
    Celda(2, 0)->instrumento = 0;  // no instrument: not played
    m_pSndPlayer->PonCanalMute(1, true);

    TocaCon({kCtrl}, k0 + 4);  // the note under the cursor
    EXPECT_EQ(NotasTocadas(), (std::vector<int>{40}));
    EXPECT_EQ(Linea(), 1);
    m_pEditor->MuevePatALinea(0);
    Paso();
    TocaCon({kShift}, k0 + 4);  // the whole line
    EXPECT_EQ(NotasTocadas(), (std::vector<int>{40}));
    m_pSndPlayer->PonCanalMute(1, false);
    m_pEditor->MuevePatALinea(0);
    Paso();
    TocaCon({kShift}, k0 + 4);
    EXPECT_EQ(NotasTocadas(), (std::vector<int>{40, 41}));

    // Outside the note column the note row does not take the key.
    PonCursor(1);
    TocaCon({kCtrl}, k0 + 4);
    EXPECT_TRUE(NotasTocadas().empty());
    EXPECT_EQ(Linea(), 0);
}

}  // namespace
