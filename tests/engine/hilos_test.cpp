// Interface operations that change what the mixing thread reads, each run over and over while
// another thread keeps running mix passes. Under ThreadSanitizer (the tsan preset) any access
// that is neither under the engine lock nor published with release/acquire is reported; in the
// other builds the tests check that passes ran and the operations took effect.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/sndplayer.h"
#include "tests/platform/fake/fake_platform.h"

namespace {

// An instrument whose sample 0 holds a short looped wave, so notes really render.
C_Instrumento* InstrumentoSonoro() {
    auto* ins = new C_Instrumento;
    auto* s = new C_Sample;
    constexpr uint32_t kLargo = 512;
    float* valores = new float[kLargo];
    for (uint32_t i = 0; i < kLargo; i++) valores[i] = (i % 64 < 32) ? 8000.0f : -8000.0f;
    s->PonMuestra(valores, kLargo, 1, true);
    s->PonLoopIni(0);
    s->PonLoopFin(kLargo);
    s->PonTipoLoop(1);
    delete ins->PonSample(0, s, false);
    return ins;
}

// Patterns 0 (two rows) and 1 (four rows) in the order 0, 1, 0, 1..., with notes of
// instruments 1 and 2 on every row of all eight channels.
C_Cancion* CancionSonora() {
    auto* c = new C_Cancion;
    c->PonBPM(255);
    c->PonTempo(1);
    c->PonNumCanales(8);
    for (int lineas : {2, 4}) {
        auto* p = new C_Patron;
        p->PonNumLineas(lineas);
        for (int l = 0; l < lineas; l++)
            for (int ch = 0; ch < 8; ch++) {
                C_PosTrack* celda = p->DamePosTrack(ch, l);
                celda->nota = static_cast<uint8_t>(36 + ch * 3 + l);
                celda->instrumento = static_cast<uint8_t>(1 + (ch & 1));
            }
        c->AnyadePatron(p);
    }
    for (int i = 0; i < 8; i++) c->PonOrdenPatrones(static_cast<unsigned short>(i), static_cast<unsigned short>(i & 1));
    c->PonTamOrdenPatrones(8);
    c->PonInstrumento(0, InstrumentoSonoro());
    c->PonInstrumento(1, InstrumentoSonoro());
    return c;
}

class HilosMezcla : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatform::Reset();
        sp = std::make_unique<C_SndPlayer>();
        ASSERT_EQ(sp->Init(nullptr, 2, 0, nullptr, 44100), 0);
        drv = static_cast<CFakeDriverSnd*>(sp->DameMixer()->DameDriver());
        ASSERT_NE(drv, nullptr);
        sp->SetMixerEngine(false);
        cancion = CancionSonora();
        sp->ActivaCancion(cancion);
        sp->Play(0);
        sp->SetMixerEngine(true);
    }
    void TearDown() override {
        Para();
        sp->UnInit();
    }

    // The mixing thread: the device plays a little, then a pass mixes what it played.
    void Arranca() {
        mezclador = std::thread([this] {
            while (!terminado.load()) {
                sp->DameMixer()->ConMotor([this] { drv->Avanza(1024); });
                sp->DameMixer()->Actualiza();
                pasadas.fetch_add(1);
                for (int k = 0; k < 4; k++) std::this_thread::yield();
            }
        });
    }
    void Para() {
        terminado = true;
        if (mezclador.joinable()) mezclador.join();
    }
    // Waits until the mixing thread has run n more whole passes, so each operation meets live
    // passes. The pass under way when the wait begins may have mixed before the operation, and
    // its count arrives after it: it does not count as one of the n.
    void EsperaPasadas(int n) {
        const int objetivo = pasadas.load() + n + 1;
        while (pasadas.load() < objetivo) std::this_thread::yield();
    }

    std::unique_ptr<C_SndPlayer> sp;
    CFakeDriverSnd* drv = nullptr;
    C_Cancion* cancion = nullptr;
    std::thread mezclador;
    std::atomic<bool> terminado{false};
    std::atomic<int> pasadas{0};
};

struct Operacion {
    const char* nombre;
    std::function<void(C_SndPlayer*, C_Cancion*, int)> hacer;
};

class OperacionContraMezcla : public HilosMezcla, public ::testing::WithParamInterface<Operacion> {};

TEST_P(OperacionContraMezcla, RunsSafelyAgainstPassesOnAnotherThread) {
    Arranca();
    for (int i = 0; i < 150; i++) {
        GetParam().hacer(sp.get(), cancion, i);
        EsperaPasadas(1);
    }
    Para();
    EXPECT_GE(pasadas.load(), 150);
    EXPECT_EQ(renderizandosonido.load(), 0);
}

// The structural edits that free something stay bracketed as the pages do it (mixing off and
// every voice stopped); only the publication of a new object into an empty slot runs while
// passes run.
void VaciaConMotorParado(C_SndPlayer* sp, const std::function<void()>& f) {
    sp->SetMixerEngine(false);
    sp->Stop(true, 1);
    f();
    sp->SetMixerEngine(true);
}

INSTANTIATE_TEST_SUITE_P(
    Hilos, OperacionContraMezcla,
    ::testing::Values(
        Operacion{"PlayWhilePlaying", [](C_SndPlayer* sp, C_Cancion*, int i) { sp->Play(static_cast<uint8_t>(i % 4)); }},
        Operacion{"SoftStop",
                  [](C_SndPlayer* sp, C_Cancion*, int i) {
                      sp->Stop(i % 2 == 0, 0);
                      if (!sp->DamePlay()) sp->Play(0);
                  }},
        Operacion{"HardStopAndPanic",
                  [](C_SndPlayer* sp, C_Cancion*, int i) {
                      if (i % 2) sp->Panic();
                      else sp->Stop(false, 1);
                      sp->Play(0);
                  }},
        Operacion{"RemoveAndAddChannels",
                  [](C_SndPlayer* sp, C_Cancion* c, int i) {
                      sp->PonNumCanales(i % 2 ? c->DameNumCanales() + 2 : c->DameNumCanales() - 2);
                  }},
        Operacion{"NewPatternInAnEmptySlot",
                  [](C_SndPlayer* sp, C_Cancion* c, int) {
                      VaciaConMotorParado(sp, [c] { c->SetPattern(1, nullptr); });
                      auto* p = new C_Patron;
                      p->PonNumLineas(3);
                      p->DamePosTrack(0, 0)->nota = 50;
                      p->DamePosTrack(0, 0)->instrumento = 1;
                      c->SetPattern(1, p);  // published while passes run
                  }},
        Operacion{"NewInstrumentInAnEmptySlot",
                  [](C_SndPlayer* sp, C_Cancion* c, int i) {
                      VaciaConMotorParado(sp, [c] { c->PonInstrumento(1, nullptr); });
                      c->PonInstrumento(1, InstrumentoSonoro());  // published while passes run
                      sp->PlayInsEspera(static_cast<uint8_t>(40 + i % 20), 1, 255);
                  }}),
    [](const ::testing::TestParamInfo<Operacion>& info) { return std::string(info.param.nombre); });

// What the operations must leave behind, checked once the passes have stopped.
TEST_F(HilosMezcla, OperationsTakeEffectWhilePassesRun) {
    Arranca();
    EsperaPasadas(20);
    sp->PonNumCanales(4);
    EsperaPasadas(2);
    EXPECT_EQ(cancion->DameNumCanales(), 4);
    sp->Stop(false, 0);
    EsperaPasadas(2);
    EXPECT_EQ(sp->DamePlay(), 0);
    sp->Play(1);
    // A pass mixes 256 frames and a tick is 432 (BPM 255): the first row sounds within two passes.
    EsperaPasadas(2);
    EXPECT_EQ(sp->DamePlay(), 1);
    EXPECT_EQ(sp->DamePlayPatron(), 1);
    Para();
    // Channels past the count were stopped and are no longer played.
    for (int ch = 0; ch < 4; ch++) EXPECT_TRUE(sp->DameMixer()->DameCanal(ch)->activo) << ch;
    for (int ch = 4; ch < kNumVoces; ch++) EXPECT_FALSE(sp->DameMixer()->DameCanal(ch)->activo) << ch;
}

}  // namespace
