// The VST 2 host against plug-ins nobody here wrote: Debian's Linux builds of a reverb and a
// synth, loaded through the POSIX body of the library seam. They check the record layout and the
// calling sequence from the other side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "plugins/host/biblioteca.h"
#include "plugins/host/plugin.h"
#include "plugins/host/vsthost.h"

namespace {

std::string Ruta(const char* so) {
    const char* dir = std::getenv("VX_VST_PEERS_DIR");
    return std::string(dir ? dir : "") + "/" + so;
}

struct BorraEfecto {
    void operator()(CEffect* e) const {
        if (e) e->UnInit();
        delete e;
    }
};

struct Medida {
    bool finita = true;
    double energia = 0.0;
};

Medida Mide(const float* v, int n) {
    Medida m;
    for (int i = 0; i < n; i++) {
        if (!std::isfinite(v[i])) m.finita = false;
        m.energia += static_cast<double>(v[i]) * v[i];
    }
    return m;
}

const int kRate = 44100;
const int kBloque = 1024;

TEST(VstReal, TheReverbProcessesAudioAndRingsOnAfterIt) {
    if (!std::getenv("VX_VST_PEERS_DIR")) GTEST_SKIP() << "VX_VST_PEERS_DIR is not set";
    const int abiertas = BibliotecasAbiertas();
    {
        std::unique_ptr<CEffect, BorraEfecto> e(LoadEffect(Ruta("MaFreeverb-vst.so").c_str(), kRate));
        ASSERT_TRUE(e);
        EXPECT_STREQ(e->GetName(), "MaFreeverb-vst");
        // A mono reverb: the mixer hands it one channel in the first frames of the bus and reads
        // one back from there.
        EXPECT_FALSE(e->IsStereoIn());
        EXPECT_FALSE(e->IsStereoOut());
        ASSERT_GT(e->GetNumParams(), 0);
        EXPECT_STRNE(e->GetParamName(0), "");
        EXPECT_EQ(DameRateVST(), kRate);
        e->SetParameter(0, e->GetParameter(0));

        // A decaying tone for a quarter of a second, then silence: the reverb must give finite
        // sound while fed and keep ringing after the input has stopped.
        std::vector<float> buf(2 * kBloque);
        Medida conEntrada, cola;
        int t = 0;
        double energiaEntrada = 0.0;
        double diferencia = 0.0;
        for (int b = 0; b < 11; b++) {
            std::vector<float> entrada(kBloque);
            for (int i = 0; i < kBloque; i++, t++) {
                entrada[i] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * t / kRate) * std::exp(-t / 4000.0f);
                buf[i] = entrada[i];
                energiaEntrada += static_cast<double>(entrada[i]) * entrada[i];
            }
            ASSERT_EQ(e->Process(buf.data(), kBloque, 0), 1);
            const Medida m = Mide(buf.data(), kBloque);
            conEntrada.finita = conEntrada.finita && m.finita;
            conEntrada.energia += m.energia;
            for (int i = 0; i < kBloque; i++) diferencia += std::fabs(buf[i] - entrada[i]);
        }
        for (int b = 0; b < 11; b++) {
            ASSERT_EQ(e->Process(buf.data(), kBloque, 1), 1);
            const Medida m = Mide(buf.data(), kBloque);
            cola.finita = cola.finita && m.finita;
            cola.energia += m.energia;
        }
        EXPECT_TRUE(conEntrada.finita);
        EXPECT_TRUE(cola.finita);
        EXPECT_GT(conEntrada.energia, 1e-3);
        EXPECT_GT(diferencia, 1e-2) << "the plug-in added its own sound";
        EXPECT_GT(cola.energia, 1e-6) << "a reverb rings on after its input";

        // Switching off and on, a panic and a second start keep it working.
        e->SetOn(false);
        e->Panic();
        e->SetOn(true);
        EXPECT_EQ(e->Init(0, 0, 0, 48000), 0);
        for (float& v : buf) v = 0.25f;
        ASSERT_EQ(e->Process(buf.data(), kBloque, 0), 1);
        EXPECT_TRUE(Mide(buf.data(), kBloque).finita);
    }
    EXPECT_EQ(BibliotecasAbiertas(), abiertas);
}

TEST(VstReal, TheSynthPlaysNotesItIsSent) {
    if (!std::getenv("VX_VST_PEERS_DIR")) GTEST_SKIP() << "VX_VST_PEERS_DIR is not set";
    const int abiertas = BibliotecasAbiertas();
    {
        std::unique_ptr<CSynth> s(LoadSynth(Ruta("Kars-vst.so").c_str(), kRate));
        ASSERT_TRUE(s);
        EXPECT_STREQ(s->GetName(), "Kars-vst");
        EXPECT_EQ(std::string(s->GetPath()), Ruta("Kars-vst"));

        std::vector<float> buf(2 * kBloque);
        auto rinde = [&](int bloques) {
            Medida total;
            for (int b = 0; b < bloques; b++) {
                std::fill(buf.begin(), buf.end(), 0.0f);
                EXPECT_EQ(s->Process(buf.data(), kBloque, 0), 1);
                const Medida m = Mide(buf.data(), s->IsStereoOut() ? 2 * kBloque : kBloque);
                total.finita = total.finita && m.finita;
                total.energia += m.energia;
            }
            return total;
        };
        const Medida antes = rinde(4);
        EXPECT_TRUE(antes.finita);
        EXPECT_EQ(antes.energia, 0.0) << "no note, no sound";

        // Notes reach it as the replayer sends them: through the synth's MIDI adapter.
        s->DameMIDIOut()->PlayNoteInTail(60, 0, 110, 0);
        s->DameMIDIOut()->PlayNoteInTail(64, 0, 110, 0);
        const Medida nota = rinde(8);
        EXPECT_TRUE(nota.finita);
        EXPECT_GT(nota.energia, 1e-3);
        s->DameMIDIOut()->StopNoteInTail(60, 0, 0);
        s->DameMIDIOut()->StopNoteInTail(64, 0, 0);
        EXPECT_TRUE(rinde(4).finita);

        // Skip flag: nothing rendered.
        s->SetOn(true);
        EXPECT_EQ(s->Process(buf.data(), kBloque, 0), 0);
        s->SetOn(false);
        s->SetMainsOn(false);
        s->SetMainsOn(true);
        s->NoteOn(67, 100, 0);
        EXPECT_GT(rinde(4).energia, 1e-3);
    }
    EXPECT_EQ(BibliotecasAbiertas(), abiertas);
}

TEST(VstReal, EachKindRefusesTheOtherRealPlugin) {
    if (!std::getenv("VX_VST_PEERS_DIR")) GTEST_SKIP() << "VX_VST_PEERS_DIR is not set";
    const int abiertas = BibliotecasAbiertas();
    std::unique_ptr<CEffect, BorraEfecto> e(LoadEffect(Ruta("Kars-vst.so").c_str(), kRate));
    std::unique_ptr<CSynth> s(LoadSynth(Ruta("MaFreeverb-vst.so").c_str(), kRate));
    EXPECT_FALSE(e);
    EXPECT_FALSE(s);
    EXPECT_EQ(BibliotecasAbiertas(), abiertas);
}

}  // namespace
