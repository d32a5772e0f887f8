/*
 * Runs a C_Editor against a C_SndPlayer on the fake platform and checks what reaches the player,
 * the active song and the mixer. Setters and the Set...NEW hand-overs mostly store a request, and
 * Actualiza, the frame step, applies it, so most tests go through request, Actualiza and check.
 * Cell writes and the play commands' start line act at once and are checked without a step.
 * Counting plug-ins show when a handed-over object is destroyed, whether replaced, refused,
 * removed or still pending. Global hooks and pointers are put back after use, since the editor and
 * its helpers share them with other tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/sndplayer.h"
#include "plugins/host/plugin.h"
#include "shell/cfgtracker.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/gmain.h"
#include "platform/superfile.h"
#include "tests/platform/fake/fake_platform.h"

namespace {

// Plug-ins that count their destruction and keep their parameters in memory.
class EfectoPrueba : public CEffect {
public:
    // A null counter is allowed and just turns the counting off. A counter that is given has to
    // outlive the plug-in, because the destructor writes through it. All parameters start at 0.
    explicit EfectoPrueba(int* muertos, int numparams = 4, const char* nombre = "Eco")
        : muertos(muertos), params(numparams, 0.0f), nombre(nombre) {}
    ~EfectoPrueba() override {
        if (muertos) (*muertos)++;
    }
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    void UnInit() override {}
    const char* GetPath() override { return "eco.dll"; }
    const char* GetName() override { return nombre.c_str(); }
    int GetNumParams() override { return static_cast<int>(params.size()); }
    // at() makes a bad index fail loudly: a negative one turns into a huge size_t and throws. An
    // editor that forwarded an index without checking it would therefore break the test instead of
    // touching stray memory.
    void SetParameter(int i, float v) override { params.at(static_cast<size_t>(i)) = v; }
    float GetParameter(int i) override { return params.at(static_cast<size_t>(i)); }

    int* muertos;
    std::vector<float> params;
    std::string nombre;
};

class SynthPrueba : public CSynth {
public:
    // Twenty parameters by default, more than the 12 rows of the parameter list; a test that needs
    // a list too short to scroll passes a smaller number.
    explicit SynthPrueba(int* muertos, int numparams = 20) : muertos(muertos), params(numparams, 0.0f) {}
    ~SynthPrueba() override {
        if (muertos) (*muertos)++;
    }
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    int GetNumParams() override { return static_cast<int>(params.size()); }
    void SetParameter(int i, float v) override { params.at(static_cast<size_t>(i)) = v; }
    float GetParameter(int i) override { return params.at(static_cast<size_t>(i)); }

    int* muertos;
    std::vector<float> params;
};

// Gives each test a started player with an active song and an editor that has already done one
// frame step. The configuration is a member, so a test can change its flags without affecting the
// next one.
class EditorRec : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatform::Reset();
        cfgprevio = g_pCfgTracker;
        // The test's own configuration is in place before the player and the editor are built, and
        // the previous pointer comes back in TearDown only once both are gone.
        g_pCfgTracker = &cfg;
        sp = std::make_unique<C_SndPlayer>();
        ASSERT_EQ(sp->Init(nullptr, 2, 0, nullptr, 44100), 0);
        ed = std::make_unique<C_Editor>();
        // One step before the test body, so that the frame values are settled before anything is
        // asked of the editor.
        ed->Actualiza(1);
    }
    void TearDown() override {
        // The hooks are static and would outlive this editor; left set, they would call one test's
        // lambdas from another.
        C_Editor::alAbrirAlerta = nullptr;
        C_Editor::alCerrarMenu = nullptr;
        C_Editor::modoDiscoConMixer = nullptr;
        // Reverse order of SetUp: the editor, with whatever it still has pending, goes first, then
        // the player is shut down and destroyed.
        ed.reset();
        sp->UnInit();
        sp.reset();
        g_pCfgTracker = cfgprevio;
    }

    C_Cancion* Cancion() { return sp->DameCancionActiva(); }
    // Reads pattern 0 of the song directly, whatever the order list or the cursor say, so it shows
    // where a write really landed. Pattern 0 has to exist.
    C_PosTrack* Celda(int canal, int linea) { return Cancion()->DamePatron(0)->DamePosTrack(canal, linea); }

    // A two-pattern song of n channels; pattern 1 is marked so that a test can tell the songs apart.
    static C_Cancion* NuevaCancion(int canales) {
        C_Cancion* c = new C_Cancion;
        c->PonBPM(125);
        c->PonTempo(6);
        c->PonNumCanales(canales);
        c->AnyadePatron(new C_Patron);
        c->AnyadePatron(new C_Patron);
        // The order list is 1, 0, so a song started from its first position shows pattern 1. The
        // caller owns the song until it passes it to SetSongNEW.
        c->PonOrdenPatrones(0, 1);
        c->PonOrdenPatrones(1, 0);
        c->PonTamOrdenPatrones(2);
        return c;
    }

    CCfgTracker cfg;
    CCfgTracker* cfgprevio = nullptr;
    // Destruction counters of the test plug-ins: the player may free them in TearDown.
    int muertos = 0, efectos = 0, synths = 0;
    std::unique_ptr<C_SndPlayer> sp;
    std::unique_ptr<C_Editor> ed;
};

// ---------------------------------------------------------------------------------------------
// Transport

TEST_F(EditorRec, TransportCommands) {
    using Op = void (C_Editor::*)();
    // One transport command with the record state and the pattern-loop flag expected after it.
    struct Caso {
        Op op;
        bool rec;
        int patronloop;
    } casos[] = {
        {&C_Editor::PlayCancion, false, 0}, {&C_Editor::PlayCancionFromPos, false, 0},
        {&C_Editor::RecCancion, true, 0},   {&C_Editor::PlayPatron, false, 1},
        {&C_Editor::PlayPatronFromPos, false, 1}, {&C_Editor::RecPatron, true, 1},
    };
    for (const Caso& c : casos) {
        // The previous stop left the record state at 0, so this toggle asks for 1. A play command
        // has to bring it back to 0, and a record command has to set it to 1: one that merely
        // toggled would end at 0 and fail.
        ed->CambiaEstadoRec();  // whatever it was, the command sets it
        (ed.get()->*c.op)();
        // The record state is a frame value, so it can be read only after a step.
        ed->Actualiza(1);
        EXPECT_EQ(sp->DamePlay(), 1);
        EXPECT_EQ(sp->DamePlayPatron(), c.patronloop);
        EXPECT_EQ(ed->DameEstadoRec() != 0, c.rec);
        ed->StopCancion();
        ed->Actualiza(1);
        EXPECT_EQ(sp->DamePlay(), 0);
        EXPECT_EQ(ed->DameEstadoRec(), 0);
    }
}

TEST_F(EditorRec, FromPosKeepsTheLine) {
    sp->PonLineaActual(12);
    ed->PlayPatronFromPos();
    EXPECT_EQ(sp->DameLineaActual(), 12);
    ed->StopCancion();
    ed->PlayPatron();
    EXPECT_EQ(sp->DameLineaActual(), 0);
}

TEST_F(EditorRec, StopOrRecTogglesRecordWhileStopped) {
    // While stopped, each call flips the record state: 0 to 1, then back to 0.
    ed->StopOrRecCancion();
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameEstadoRec(), 1);
    ed->StopOrRecCancion();
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameEstadoRec(), 0);
    // This time the song is running and recording, so the same command takes its other path: it
    // stops the song and leaves the record state at 0 instead of toggling it.
    ed->RecCancion();
    ed->StopOrRecCancion();
    ed->Actualiza(1);
    EXPECT_EQ(sp->DamePlay(), 0);
    EXPECT_EQ(ed->DameEstadoRec(), 0);
    ed->StopCancion();  // stopped: record state stays
    // Turned on between two stops of an already stopped song: if StopCancion cleared the state
    // unconditionally, the final check would read 0.
    ed->CambiaEstadoRec();
    ed->StopCancion();
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameEstadoRec(), 1);
}

// ---------------------------------------------------------------------------------------------
// Cell writes and record channels

TEST_F(EditorRec, NotesGoToTheCursorChannelWithTheCurrentInstrument) {
    // No Actualiza before the writes: they use the instrument and channel just requested, although
    // the getters for the pages would still give the old ones. A note played right after a change
    // thus lands in the right place.
    ed->PonSubInstrActual(4);
    ed->PonCanalActual(3);
    sp->PonLineaActual(9);
    int linea = -1;
    // Both flags ask for a record channel, but with none flagged the search falls back to the
    // cursor channel, 3. The line used comes back through linea.
    EXPECT_EQ(ed->GrabaNotaActInsPosActual(48, true, linea, true), 3);  // no record channel flagged
    EXPECT_EQ(linea, 9);
    EXPECT_EQ(Celda(3, 9)->nota, 48);
    EXPECT_EQ(Celda(3, 9)->instrumento, 4);
    // A key-off carries no instrument: the 4 written by the note before is overwritten with 0.
    ed->GrabaNotaActInsPosActual(kNotaKeyOff, false, linea, false);
    EXPECT_EQ(Celda(3, 9)->instrumento, 0);

    // Each of these writers changes only its own column of the cell, so the four values can be
    // checked together afterwards.
    ed->GrabaInstrPosActual(7);
    ed->GrabaEfectoPosActual(0x0A);
    ed->GrabaParmEfPosActual(0x34);
    ed->GrabaVolPosActual(0x40);
    ed->GrabaVolPosActual(0x10, 5, 2);
    ed->GrabaVolPosActual(0x10, 90, 2);   // outside the pattern: ignored
    ed->GrabaVolPosActual(0x10, 5, 900);  // likewise
    EXPECT_EQ(Celda(3, 9)->instrumento, 7);
    EXPECT_EQ(Celda(3, 9)->efecto, 0x0A);
    EXPECT_EQ(Celda(3, 9)->parametro, 0x34);
    EXPECT_EQ(Celda(3, 9)->volumen, 0x40);
    EXPECT_EQ(Celda(5, 2)->volumen, 0x10);
    // The getters for the cell under the cursor return copies taken at the frame step, so they
    // need one after the writes.
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameInstrPosActual(), 7);
    EXPECT_EQ(ed->DameVolPosActual(), 0x40);
    EXPECT_EQ(ed->DameEfectoPosActual(), 0x0A);
    EXPECT_EQ(ed->DameParmEfPosActual(), 0x34);
}

TEST_F(EditorRec, WritingIntoAnEmptyOrderSlotCreatesThePattern) {
    // Position 0 now points to pattern 5, which the song does not have; the ASSERT below confirms
    // it is still missing before the write.
    Cancion()->PonOrdenPatrones(0, 5);
    sp->PonPatronOrden(0);
    ed->Actualiza(1);
    ASSERT_EQ(Cancion()->DamePatron(5), nullptr);
    ed->GrabaNotaPosActual(30);
    ASSERT_NE(Cancion()->DamePatron(5), nullptr);
    EXPECT_EQ(Cancion()->DamePatron(5)->DamePosTrack(0, 0)->nota, 30);
    // Creating the pattern is not enough: the player has to point to it too, or it would go on
    // without the cells just written.
    EXPECT_EQ(sp->DamePatronActual(), Cancion()->DamePatron(5));
}

TEST_F(EditorRec, MultichannelRecordingTakesTurnsAndSkipsMutedChannels) {
    // The last argument of GrabaNotaActInsPosActual picks the flag that counts: true looks at
    // MULTICHANNEL_RECORD, false at MULTICHANNEL_EDIT. Only one is on, so the two paths can be
    // told apart.
    cfg.flags |= CFG_MULTICHANNEL_RECORD;
    cfg.flags &= ~CFG_MULTICHANNEL_EDIT;
    // Channel 7 is never flagged, so a returned 7 can only mean the fallback to the cursor.
    ed->PonCanalActual(7);
    ed->SetRecChannel(5, true);
    ed->SetRecChannel(2, true);
    int linea = 0;
    std::vector<int> canales;
    for (int i = 0; i < 4; i++) canales.push_back(ed->GrabaNotaActInsPosActual(40 + i, true, linea, true));
    EXPECT_EQ(canales, (std::vector<int>{2, 5, 2, 5}));
    // The keyboard follows MULTICHANNEL_EDIT, which is off: the cursor channel.
    EXPECT_EQ(ed->GrabaNotaActInsPosActual(40, true, linea, false), 7);
    // Without the record-channel request the cursor channel too.
    EXPECT_EQ(ed->GrabaNotaActInsPosActual(40, false, linea, true), 7);

    // Flagged are now 2, 5 and 8, with 5 muted. The turns start at 8, skip 5 and alternate between
    // 8 and 2.
    ed->SetRecChannel(8, true);
    sp->PonCanalMute(5, true);
    canales.clear();
    for (int i = 0; i < 4; i++) canales.push_back(ed->GrabaNotaActInsPosActual(40, true, linea, true));
    EXPECT_EQ(canales, (std::vector<int>{8, 2, 8, 2}));  // the newly flagged channel first

    // A flagged channel beyond the song's channel count is not used.
    Cancion()->PonNumCanales(6);
    // With six channels, 0 to 5, channel 8 is out of the song and 5 is still muted, so every turn
    // falls on 2.
    canales.clear();
    for (int i = 0; i < 3; i++) canales.push_back(ed->GrabaNotaActInsPosActual(40, true, linea, true));
    EXPECT_EQ(canales, (std::vector<int>{2, 2, 2}));

    // The same keyboard call that went to cursor channel 7 before now takes the record channel.
    cfg.flags |= CFG_MULTICHANNEL_EDIT;
    EXPECT_EQ(ed->GrabaNotaActInsPosActual(40, true, linea, false), 2);
}

TEST_F(EditorRec, RecordChannelSearch) {
    // -1 stands for no record channel, both at the start and after the last flag is cleared.
    EXPECT_EQ(ed->GetActualRecChannel(), -1);  // nothing flagged
    ed->SetRecChannel(3, true);
    EXPECT_EQ(ed->GetActualRecChannel(), 3);
    ed->SetRecChannel(3, false);
    EXPECT_EQ(ed->GetActualRecChannel(), -1);
    // Valid channels are 0 to 63. The refused calls must leave nothing flagged, which the -1 below
    // shows.
    ed->SetRecChannel(-1, true);  // refused
    ed->SetRecChannel(64, true);
    ed->SetRecChannel(1000, true);
    EXPECT_EQ(ed->GetActualRecChannel(), -1);
    EXPECT_FALSE(ed->DameRecChannel(64));
    ed->SetRecChannel(1, true);
    ed->SetRecChannel(4, true);
    EXPECT_TRUE(ed->EsValidoCanalParaRec(1));
    sp->PonCanalMute(4, true);
    EXPECT_FALSE(ed->EsValidoCanalParaRec(4));
    // Channel 4 was flagged last and then muted, so it cannot remain the actual one; the search
    // moves on to 1.
    ed->Actualiza(1);  // the frame step makes the actual channel valid
    EXPECT_EQ(ed->GetActualRecChannel(), 1);
}

// ---------------------------------------------------------------------------------------------
// Current objects and banks

TEST_F(EditorRec, BanksSelectObjectsOnlyThroughThePosition) {
    // Changing the bank alone leaves the current instrument at 1; it moves only when a position
    // inside the bank is chosen.
    ed->PonBancoInstrActual(2);
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameInstrActual(), 1);
    EXPECT_EQ(ed->DameBancoInstrActual(), 2);
    // Instruments count from 1 with eight to a bank: bank 2, position 3 gives 2 * 8 + 3 = 19.
    // Likewise position 5 gives 21 for the origin instrument below.
    ed->PonSubInstrActual(3);
    EXPECT_EQ(ed->DameInstrActualFrameActual(), 19);  // at once for notes
    EXPECT_EQ(ed->DameInstrActual(), 1);              // next frame for the pages
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameInstrActual(), 19);
    ed->PonSubInstrOrigActual(5);
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameInstrOrigActual(), 21);

    // UI values out of range never name an object past the last slot.
    ed->PonBancoInstrActual(99);
    // Bank and position are limited separately: 99 and 50 become 15 and 8, and 15 * 8 + 8 = 128.
    // For the synth, -3 and 0 become 0 and 1, which gives 1. Effects and samples count from 0, so
    // their limits read 9 and 15.
    ed->PonSubInstrActual(50);
    ed->PonBancoSynthActual(-3);
    ed->PonSubSynthActual(0);
    ed->PonBancoFXActual(7);
    ed->PonSubFXActual(8);
    ed->PonSampleActual(40);
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameInstrActual(), 128);
    EXPECT_EQ(ed->DameSynthActual(), 1);
    EXPECT_EQ(ed->DameActualEffect(), 9);
    EXPECT_EQ(ed->DameSampleActual(), 15);
}

TEST_F(EditorRec, EffectParametersStepWithinZeroToOne) {
    // The slot takes over the effect, but the test keeps the pointer to read its parameters
    // directly. That is valid only while the effect stays installed; the zero count at the end
    // confirms it was never destroyed.
    auto* e = new EfectoPrueba(&muertos, 20);
    ed->SetFXNEW(0, e);
    ed->Actualiza(1);
    ASSERT_EQ(sp->DameMixer()->GetEffect(0), e);
    // Closer to the limit than one step, so the sum has to be cut to exactly 1. The value 0.0005
    // below does the same at the lower end.
    e->params[2] = 0.9995f;
    ed->AumentaParamEffect(2);
    EXPECT_FLOAT_EQ(e->params[2], 1.0f);
    ed->AumentaParamEffect(2);
    EXPECT_FLOAT_EQ(e->params[2], 1.0f);
    e->params[3] = 0.0005f;
    ed->DecrementaParamEffect(3);
    EXPECT_FLOAT_EQ(e->params[3], 0.0f);
    ed->PonParamEffect(1, 0.25f);
    EXPECT_FLOAT_EQ(ed->DameParamEffect(1), 0.25f);
    // Valid indices are 0 to 19. The test plug-in throws on any other, so these calls pass only if
    // the editor stops them first; reading a missing parameter gives 0.
    ed->PonParamEffect(20, 0.5f);  // no such parameter
    ed->AumentaParamEffect(-1);
    EXPECT_FLOAT_EQ(ed->DameParamEffect(99), 0.0f);

    // The list's first row: 20 parameters, 12 rows -> at most 8.
    for (int i = 0; i < 30; i++) ed->AumentaActualParamEffect();
    // The last useful first row is 20 - 12 = 8, so thirty increments stop there and the list never
    // shows empty rows.
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameActualParamEffect(), 8);
    for (int i = 0; i < 30; i++) ed->DecrementaActualParamEffect();
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameActualParamEffect(), 0);

    // An empty slot does nothing.
    ed->PonSubFXActual(2);
    // Position 2 is slot 1, where nothing is installed.
    ed->Actualiza(1);
    ed->AumentaParamEffect(0);
    ed->AumentaActualParamEffect();
    EXPECT_FLOAT_EQ(ed->DameParamEffect(0), 0.0f);
    EXPECT_EQ(muertos, 0);
}

TEST_F(EditorRec, SynthParametersAreReadLimited) {
    auto* s = new SynthPrueba(&muertos, 5);
    ed->SetSynthNEW(0, s);
    ed->Actualiza(1);
    ASSERT_EQ(Cancion()->DameSynth(0), s);
    // A synth may report values outside 0 to 1. The editor limits what it returns: 7 reads as 1
    // and -3 as 0.
    s->params[0] = 7.0f;
    EXPECT_FLOAT_EQ(ed->DameParamSynth(0), 1.0f);
    s->params[1] = -3.0f;
    EXPECT_FLOAT_EQ(ed->DameParamSynth(1), 0.0f);
    s->params[2] = 0.5f;
    // One step is 0.001: 0.5 becomes 0.501.
    ed->AumentaParamSynth(2);
    EXPECT_NEAR(s->params[2], 0.501f, 1e-6);
    for (int i = 0; i < 3; i++) ed->AumentaActualParamSynth();  // fewer than 12: stays at 0
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameActualParamSynth(), 0);
    // The second synth slot is empty, so its parameter reads as 0.
    ed->PonSubSynthActual(2);
    ed->Actualiza(1);
    EXPECT_FLOAT_EQ(ed->DameParamSynth(0), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Hand-over of loaded objects

TEST_F(EditorRec, LoadingASongWhilePlayingKeepsPlayingFromItsStart) {
    sp->PonLineaActual(0);
    ed->PlayPatron();
    for (int i = 0; i < 40; i++) ::HazTick();
    ASSERT_GT(sp->DameLineaActual(), 0);
    // Both solos are switched on only so that the new song can be seen to clear them: they refer
    // to the song that is leaving.
    ed->ActivaDesactivaSolo();
    ed->ActivaDesactivaSoloChan();
    C_Cancion* nueva = NuevaCancion(12);
    // The song is only parked here. The swap happens inside Actualiza, so whoever reads the
    // current song during a frame keeps the same one until it ends.
    ed->SetSongNEW(nueva, "/mods/nueva.vqm", false);
    EXPECT_NE(Cancion(), nueva);  // nothing before the frame
    ed->Actualiza(1);
    EXPECT_EQ(Cancion(), nueva);
    EXPECT_EQ(ed->DameCancion(), nueva);
    EXPECT_EQ(sp->DamePlay(), 1);
    EXPECT_EQ(sp->DamePlayPatron(), 1);  // a pattern loop stays a loop
    EXPECT_EQ(sp->DameLineaActual(), 0);
    // The first position of the new order list holds pattern 1, so this shows the player really
    // follows the new song.
    EXPECT_EQ(ed->DameNumPatronActual(), 1);
    EXPECT_FALSE(ed->DameSolo());
    EXPECT_FALSE(ed->DameSoloChan());
    EXPECT_STREQ(ed->DameNombreUltimaCancion(), "/mods/nueva.vqm");

    // The same swap in song mode: playback goes on and does not turn into a pattern loop.
    ed->PlayCancion();
    ed->SetSongNEW(NuevaCancion(4), "b", false);
    ed->Actualiza(1);
    EXPECT_EQ(sp->DamePlay(), 1);
    EXPECT_EQ(sp->DamePlayPatron(), 0);
}

TEST_F(EditorRec, NewChunksOpenTheAlert) {
    // Static because the hooks are plain function pointers, which a lambda with captures cannot
    // become. They are cleared by hand for the case of the test running more than once in a
    // process.
    static std::string texto;
    static int cerrados = 0;
    texto.clear();
    cerrados = 0;
    C_Editor::alAbrirAlerta = [](const char* t) { texto = t; };
    C_Editor::alCerrarMenu = [] { cerrados++; };
    ed->SetSongNEW(NuevaCancion(4), "x.vqm", true);
    ed->Actualiza(1);
    EXPECT_EQ(texto, "  NEW Chunks Found!!");
    EXPECT_EQ(ed->DameAlertaAbierta(), 1);
    // With no message to show, the call reports 1, closes the menu through the hook and clears the
    // open-alert state.
    EXPECT_EQ(C_Editor::ShowNextLoaderModsError(nullptr), 1);  // no messages: closes
    EXPECT_EQ(cerrados, 1);
    EXPECT_EQ(ed->DameAlertaAbierta(), 0);
    texto.clear();
    ed->SetSongNEW(NuevaCancion(4), "y.vqm", false);
    ed->Actualiza(1);
    EXPECT_EQ(texto, "");
}

TEST_F(EditorRec, ASecondPendingObjectFreesTheFirst) {
    // There is one pending effect for the whole editor, not one per slot, and the editor owns it:
    // a new request destroys the one before, even for another slot. No Actualiza runs in this
    // test, so every count comes from that rule, from a refusal or from the destructor.
    ed->SetFXNEW(1, new EfectoPrueba(&efectos));
    ed->SetFXNEW(1, new EfectoPrueba(&efectos));
    EXPECT_EQ(efectos, 1);
    ed->SetFXNEW(1, nullptr);  // removal request replaces the pending one
    EXPECT_EQ(efectos, 2);
    ed->SetFXNEW(0, new EfectoPrueba(&efectos));
    ed->SetFXNEW(25, new EfectoPrueba(&efectos));  // no such slot: refused and freed, the pending one stays
    EXPECT_EQ(efectos, 3);
    ed->SetSynthNEW(0, new SynthPrueba(&synths));
    ed->SetSynthNEW(0, new SynthPrueba(&synths));
    // Two synths are gone by now: the first, replaced by the second, and this one, refused for its
    // slot. The second is still pending and makes the third when the editor is destroyed.
    ed->SetSynthNEW(500, new SynthPrueba(&synths));
    EXPECT_EQ(synths, 2);
    // Plain objects: only the leak checker sees these, but they must not crash either.
    ed->SetSongNEW(NuevaCancion(4), "a", false);
    ed->SetSongNEW(NuevaCancion(6), "b", false);
    ed->SetInstrumentNEW(0, new C_Instrumento, "i1");
    ed->SetInstrumentNEW(1, new C_Instrumento, "i2");
    ed->SetInstrumentNEW(-4, new C_Instrumento, "bad");
    ed->SetSampleNEW(0, 0, new C_Sample, "s1");
    ed->SetSampleNEW(0, 99, new C_Sample, "bad");
    EXPECT_TRUE(ed->HayObjetosPendientes());
    ed.reset();  // the destructor frees what is still pending
    EXPECT_EQ(efectos, 4);
    EXPECT_EQ(synths, 3);
}

TEST_F(EditorRec, PendingObjectsAreFreedByTheDestructor) {
    ed->SetFXNEW(2, new EfectoPrueba(&efectos));
    ed->SetSynthNEW(2, new SynthPrueba(&synths));
    ed.reset();
    EXPECT_EQ(efectos, 1);
    EXPECT_EQ(synths, 1);
}

TEST_F(EditorRec, SampleIntoSlotZeroOfAnEmptyInstrumentCreatesAndNamesIt) {
    // The sample has no name of its own, so the instrument is named after the file: the folder and
    // only the last extension are dropped, giving Kick.Drum.
    auto* s = new C_Sample;
    ed->SetSampleNEW(6, 0, s, "/samples/Kick.Drum.wav");
    ASSERT_EQ(Cancion()->DameInstrumento(6), nullptr);
    ed->Actualiza(1);
    C_Instrumento* ins = Cancion()->DameInstrumento(6);
    ASSERT_NE(ins, nullptr);
    EXPECT_EQ(ins->DameSample(0), s);
    EXPECT_STREQ(ins->DameNombre(), "Kick.Drum");
    EXPECT_STREQ(ed->DameNombreUltimoSample(), "/samples/Kick.Drum.wav");

    auto* t = new C_Sample;
    // A sample's own name wins over the file name: the instrument becomes snare, not x.
    t->PonNombre("snare.raw");
    ed->SetSampleNEW(6, 0, t, "x");
    ed->Actualiza(1);
    EXPECT_EQ(ins->DameSample(0), t);  // s was destroyed with the swap
    EXPECT_STREQ(ins->DameNombre(), "snare");
    auto* u = new C_Sample;
    ed->SetSampleNEW(6, 3, u, "hat.wav");
    ed->Actualiza(1);
    EXPECT_EQ(ins->DameSample(3), u);
    EXPECT_STREQ(ins->DameNombre(), "snare");  // other slots keep the name

    // Delete-sample request on the current instrument and sample.
    ed->PonBancoInstrActual(0);
    // Slot 6 of the song is position 7 of bank 0, as positions count from 1; the sample number
    // below counts from 0.
    ed->PonSubInstrActual(7);
    ed->PonSampleActual(3);
    ed->Actualiza(1);
    ed->EliminaSampleActual();
    ed->Actualiza(1);
    EXPECT_EQ(ins->DameSample(3), nullptr);
    ed->EliminaSampleActual();  // nothing there: dropped
    ed->Actualiza(1);
    ed->EliminaInstrumentoActual();
    ed->Actualiza(1);
    // Asked of the song and not through ins, which must not be used once the instrument has been
    // removed.
    EXPECT_EQ(Cancion()->DameInstrumento(6), nullptr);
    ed->EliminaInstrumentoActual();
    ed->Actualiza(1);
    // Requests for things that do not exist are consumed as well; if they stayed pending, they
    // could hit an object loaded later.
    EXPECT_FALSE(ed->HayObjetosPendientes());
}

TEST_F(EditorRec, ANewInstrumentTakesOverTheMixerSettings) {
    // The old instrument gets recognisable mixer values. After the swap they are compared as
    // numbers, never through viejo, which the song no longer holds.
    auto* viejo = new C_Instrumento;
    viejo->gain = 0.3f;
    viejo->balance = 0.9f;
    viejo->PonMuted(1);
    viejo->PonWaveOutOn(1);
    viejo->envios[3].on = 1;
    viejo->envios[3].nivel = 0.4f;
    viejo->envios[9].on = 1;  // past the eight effect sends: not taken over
    viejo->subgrupos[2] = 1;
    Cancion()->PonInstrumento(2, viejo);
    auto* nuevo = new C_Instrumento;
    ed->SetInstrumentNEW(2, nuevo, "/ins/piano.vqi");
    ed->Actualiza(1);
    ASSERT_EQ(Cancion()->DameInstrumento(2), nuevo);
    EXPECT_FLOAT_EQ(nuevo->gain, 0.3f);
    EXPECT_FLOAT_EQ(nuevo->balance, 0.9f);
    EXPECT_EQ(nuevo->DameMuted(), 1);
    EXPECT_EQ(nuevo->DameWaveOutOn(), 1);
    EXPECT_EQ(nuevo->envios[3].on, 1);
    EXPECT_FLOAT_EQ(nuevo->envios[3].nivel, 0.4f);
    EXPECT_EQ(nuevo->envios[9].on, 0);
    EXPECT_EQ(nuevo->subgrupos[2], 1);
    EXPECT_STREQ(ed->DameNombreUltimoInstrumento(), "/ins/piano.vqi");
}

TEST_F(EditorRec, SynthHandOverTakesTheStripAndNullRemoves) {
    auto* viejo = new SynthPrueba(&muertos);
    viejo->gain = 0.2f;
    viejo->muted = true;
    viejo->waveout = false;
    viejo->envios[1].on = 1;
    viejo->envios[1].nivel = 0.7f;
    viejo->subgrupos[0] = true;
    Cancion()->PonSynth(4, viejo);
    auto* nuevo = new SynthPrueba(&muertos);
    ed->SetSynthNEW(4, nuevo);
    ed->Actualiza(1);
    // The old synth is destroyed in the same step that installs the new one, after its strip has
    // been copied.
    EXPECT_EQ(muertos, 1);
    ASSERT_EQ(Cancion()->DameSynth(4), nuevo);
    EXPECT_FLOAT_EQ(nuevo->gain, 0.2f);
    EXPECT_TRUE(nuevo->muted);
    EXPECT_FALSE(nuevo->waveout);
    EXPECT_EQ(nuevo->envios[1].on, 1);
    EXPECT_FLOAT_EQ(nuevo->envios[1].nivel, 0.7f);
    EXPECT_TRUE(nuevo->subgrupos[0]);
    // Null is a request of its own, to empty the slot, and it too waits for the frame step.
    ed->SetSynthNEW(4, nullptr);
    ed->Actualiza(1);
    EXPECT_EQ(Cancion()->DameSynth(4), nullptr);
    EXPECT_EQ(muertos, 2);
}

TEST_F(EditorRec, EffectHandOverNamesTheSlotAndDeleteAllClears) {
    ed->SetFXNEW(3, new EfectoPrueba(&muertos, 4, "Flanger"));
    ed->PonActualParamEffect(5);
    ed->Actualiza(1);
    ASSERT_NE(sp->DameMixer()->GetEffect(3), nullptr);
    EXPECT_STREQ(Cancion()->GetFXName(3), "Flanger");
    EXPECT_EQ(Cancion()->DameEfectosVivos()[3], sp->DameMixer()->GetEffect(3));  // the song sees the live slots
    ed->SetFXNEW(3, nullptr);
    // Asking for the removal changes nothing yet, so the list still reads row 5; after the step it
    // is back at 0.
    EXPECT_EQ(ed->DameActualParamEffect(), 5);
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameActualParamEffect(), 0);
    EXPECT_EQ(sp->DameMixer()->GetEffect(3), nullptr);
    EXPECT_EQ(muertos, 1);

    // Counting on from 1: replacing this pending effect makes 2, and the one for slot 1 gets
    // installed. DeleteAllFX then has to dispose of that one and of the pending effect for slot 2,
    // which makes 4.
    ed->SetFXNEW(0, new EfectoPrueba(&muertos));
    ed->SetFXNEW(1, new EfectoPrueba(&muertos));  // frees the first pending one
    ed->Actualiza(1);
    ed->SetFXNEW(2, new EfectoPrueba(&muertos));
    ed->DeleteAllFX();
    ed->Actualiza(1);
    for (int i = 0; i < 10; i++) EXPECT_EQ(sp->DameMixer()->GetEffect(i), nullptr) << i;
    EXPECT_EQ(muertos, 4);
    EXPECT_FALSE(ed->HayObjetosPendientes());
}

// ---------------------------------------------------------------------------------------------
// Frame step

TEST_F(EditorRec, ChannelSoloMutesTheOthersUntilItGoesOff) {
    ed->PonCanalActual(3);
    ed->Actualiza(1);
    ed->ActivaDesactivaSoloChan();
    ed->Actualiza(1);
    EXPECT_TRUE(ed->DameSoloChan());
    // The whole range of 64 channels is muted except the cursor's, not just the channels the song
    // uses.
    for (int ch = 0; ch < 64; ch++) EXPECT_EQ(sp->DameCanalMute(ch), ch != 3) << ch;
    ed->PonCanalActual(5);  // the solo follows the cursor
    // Two steps are run after moving the cursor, before the mutes are read.
    ed->Actualiza(1);
    ed->Actualiza(1);
    EXPECT_FALSE(sp->DameCanalMute(5));
    EXPECT_TRUE(sp->DameCanalMute(3));
    ed->ActivaDesactivaSoloChan();
    ed->Actualiza(1);
    for (int ch = 0; ch < 64; ch++) EXPECT_FALSE(sp->DameCanalMute(ch)) << ch;
}

TEST_F(EditorRec, SynthModeFollowsTheDiskPageUnderTheMixer) {
    static int modo = 0;
    C_Editor::modoDiscoConMixer = [] { return modo; };
    // Mode 3 turns synth mode on and 2 turns it off, while 0 leaves it as it was: that is why 0 is
    // tried after 3, where a reset would show.
    modo = 3;
    ed->Actualiza(1);
    EXPECT_TRUE(ed->DameModoSynth());
    modo = 0;
    ed->Actualiza(1);
    EXPECT_TRUE(ed->DameModoSynth());
    modo = 2;
    ed->Actualiza(1);
    EXPECT_FALSE(ed->DameModoSynth());
}

TEST_F(EditorRec, FrameValuesChangeOnlyAtTheFrameStep) {
    ed->PonMarcaJuego(true);
    ed->PonMidiInDevice(2);
    ed->PonModoNumLinea(1);
    ed->PonConfigState(4);
    ed->PonCanalActual(2);
    ed->CambiaEstadoRec();
    // Until the step the getters return the old values, so everything drawn within one frame
    // agrees.
    EXPECT_EQ(ed->DameMidiInDevice(), 0);
    EXPECT_EQ(ed->DameModoNumLinea(), 0);
    EXPECT_EQ(ed->DameCanalActual(), 0);
    EXPECT_EQ(ed->DameEstadoRec(), 0);
    ed->Actualiza(1);
    // Unlike the other values set above, the mark is not kept: it was set to true and reads false
    // after the step.
    EXPECT_FALSE(ed->DameMarcaJuego());
    EXPECT_EQ(ed->DameMidiInDevice(), 2);
    EXPECT_EQ(ed->DameModoNumLinea(), 1);
    EXPECT_EQ(ed->DameConfigState(), 4);
    EXPECT_EQ(ed->DameCanalActual(), 2);
    EXPECT_EQ(ed->DameEstadoRec(), 1);

    // A cursor left beyond a song that shrank goes back to channel 0.
    Cancion()->PonNumCanales(64);
    // Channel 50 is valid while the song has 64. After it shrinks to 4, the cursor goes to 0, not
    // to the last channel, 3, and the view scrolls back with it.
    ed->PonCanalActual(50);
    ed->Actualiza(1);
    Cancion()->PonNumCanales(4);
    ed->Actualiza(1);
    EXPECT_EQ(ed->DameCanalActual(), 0);
    EXPECT_EQ(ed->DamePrimerCanalVisible(), 0);
}

}  // namespace

namespace {

// A skin whose name the configuration file could not hold is not taken: the configuration
// would otherwise write a line that reads back as another skin or as another setting.
TEST_F(EditorRec, SkinsWhoseNameTheConfigurationCannotHoldAreRefused) {
    // The process number keeps test runs going on at the same time out of each other's folder.
    const std::string dir = "/tmp/vx_skinname_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    // A pack whose first entry is the version entry.
    std::string pack(4 + 38, '\0');
    // The pack starts with a 4-byte entry count, low byte first, followed by 38 bytes per entry.
    // With one entry the directory ends at 4 + 38 = 42, the offset written at byte 30 of the
    // entry. The zero fill ends the name and leaves the length at 0.
    pack[0] = 1;
    std::memcpy(&pack[4], GMain::kEntradaVersionSkin, std::strlen(GMain::kEntradaVersionSkin));
    pack[4 + 30] = 42;  // offset of the (empty) data: the end of the directory
    CSuperFile* previo = GMain::sfSkin;
    // Emptied so that a refused skin can be seen to load nothing.
    GMain::sfSkin = nullptr;
    std::strcpy(cfg.skin, "Default.vqs");

    for (const char* malo : {"/My \"best\".vqs", "/two\nlines.vqs"}) {
        const std::string ruta = dir + malo;
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before LoadSkin opens it.
        std::ofstream(ruta, std::ios::binary) << pack;
        // Cleared on every turn, or the message of the first name would satisfy the check for the
        // second.
        mensajealertastr = nullptr;
        EXPECT_EQ(ed->LoadSkin(ruta.c_str()), 1) << malo;
        EXPECT_STREQ(cfg.skin, "Default.vqs");
        EXPECT_EQ(GMain::sfSkin, nullptr);
        ASSERT_NE(mensajealertastr, nullptr);
        EXPECT_NE(std::string(mensajealertastr).find("double quote or a line break"), std::string::npos);
    }
    const std::string bueno = dir + "/Good one.vqs";
    std::ofstream(bueno, std::ios::binary) << pack;
    // A space is accepted. 0 means the skin was taken, though the configuration gets its full path
    // only at the next step.
    EXPECT_EQ(ed->LoadSkin(bueno.c_str()), 0);
    // A loaded skin takes over at the next frame.
    ed->Actualiza(1);
    EXPECT_EQ(std::string(cfg.skin), bueno);
    EXPECT_NE(GMain::sfSkin, nullptr);

    // The fixture does not look after the skin, so the test deletes the one it loaded before
    // putting the previous one back.
    delete GMain::sfSkin;
    GMain::sfSkin = previo;
    std::filesystem::remove_all(dir);
}

}  // namespace

// Without a song there is no pattern under the cursor: the cell writers write nothing and do not
// fall over, nor does the note writer.
TEST(EditorRecSinCancion, CellWritersWithoutAPatternWriteNothing) {
    FakePlatform::Reset();
    // No fixture here, as its player is always started. The global pointer is swapped by hand,
    // before the editor is built, since the editor receives no player of its own.
    C_SndPlayer* previo = m_pSndPlayer;
    C_SndPlayer sp;  // never started: no active song
    m_pSndPlayer = &sp;
    {
        // The inner block ends the editor's life while the local player is still the global one;
        // only then is the previous pointer restored.
        C_Editor ed;
        ASSERT_EQ(sp.DameCancionActiva(), nullptr);
        ed.GrabaNotaPosActual(48);
        ed.GrabaInstrPosActual(3);
        ed.GrabaEfectoPosActual(0x0A);
        ed.GrabaParmEfPosActual(0x20);
        ed.GrabaVolPosActual(0x40, -1, -1);
        ed.GrabaVolPosActual(0x40, 2, 5);
        int linea = -1;
        ed.GrabaNotaActInsPosActual(48, false, linea, false);
        // A missing pattern is created on writing when there is a song, but a missing song is not.
        EXPECT_EQ(sp.DameCancionActiva(), nullptr);
    }
    m_pSndPlayer = previo;
}
