// A song with a VST effect in a mixer slot and a VST instrument as a song synth played by an
// instrument, saved in the native format and loaded again: both come back from the trusted
// plug-in folders with their stored settings, and the synth is heard.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/bytes.h"
#include "engine/cancion.h"
#include "engine/m3loader.h"
#include "engine/m3saver.h"
#include "engine/render.h"
#include "engine/sndplayer.h"
#include "plugins/host/biblioteca.h"
#include "plugins/host/plugin.h"
#include "plugins/host/rutasplugin.h"
#include "tests/platform/fake/fake_platform.h"
#include "tests/plugins/vst_prueba.h"

namespace {

constexpr int kRate = 44100;

VxPruebaEstado* Estado(void* biblioteca) {
    auto dame = reinterpret_cast<VxPruebaEstadoFn>(BuscaSimbolo(biblioteca, "VxPruebaDameEstado"));
    return dame ? dame() : nullptr;
}

class CancionConVST : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatform::Reset();
        sp = std::make_unique<C_SndPlayer>();
        ASSERT_EQ(sp->Init(nullptr, 2, 0, nullptr, kRate), 0);
        carpetas = DameCarpetasPlugins();
        tmp = "/tmp/vxvstsong" + std::to_string(getpid());
        mkdir(tmp.c_str(), 0700);
        rutaEfecto = std::string(VX_FX_DIR) + "/vstprueba.so";
        rutaSynth = tmp + "/Test.Synth.so";
        // The synth is a copy of its own: the two plug-ins keep separate parameters.
        std::ifstream in(rutaEfecto, std::ios::binary);
        std::ofstream out(rutaSynth, std::ios::binary);
        out << in.rdbuf();
        out.close();
        libEfecto = AbreBiblioteca(rutaEfecto.c_str());
        libSynth = AbreBiblioteca(rutaSynth.c_str());
        ASSERT_TRUE(libEfecto && libSynth);
        efecto = Estado(libEfecto);
        synth = Estado(libSynth);
        ASSERT_TRUE(efecto && synth);
        for (VxPruebaEstado* e : {efecto, synth}) {
            e->numInputs = 2;
            e->numOutputs = 2;
            e->magic = 0x56737450;
            e->devuelveNulo = 0;
            e->soloReplacing = 0;
            e->soloConNotas = 1;
            e->notas = 0;
            e->numParams = 4;
            e->numLlamadas = 0;
        }
        efecto->categoria = 1;
        synth->categoria = 2;
    }
    void TearDown() override {
        sp->UnInit();
        sp.reset();
        PonCarpetasPlugins(carpetas);
        CierraBiblioteca(libEfecto);
        CierraBiblioteca(libSynth);
        std::remove(rutaSynth.c_str());
        rmdir(tmp.c_str());
        FakePlatform::Reset();
    }

    // An instrument without samples that sends its notes to song synth 0, one note at row 0.
    C_Cancion* Cancion() {
        auto* c = new C_Cancion;
        c->PonBPM(125);
        c->PonTempo(6);
        c->PonNumCanales(4);
        auto* p = new C_Patron;
        p->PonNumLineas(16);
        c->AnyadePatron(p);
        c->PonOrdenPatrones(0, 0);
        c->PonTamOrdenPatrones(1);
        c->PonRestart(0);
        auto* ins = new C_Instrumento;
        ins->DameMIDI()->on = 1;
        ins->DameMIDI()->synth = 0;
        ins->synthdevice = 1;
        c->PonInstrumento(0, ins);
        C_PosTrack* celda = p->DamePosTrack(0, 0);
        celda->nota = 48;
        celda->instrumento = 1;
        return c;
    }

    std::vector<int> Renderiza() {
        CSaverSongWAV saver;
        CSaverSongWAV::TData d;
        d.rate = kRate;
        d.bits = 16;
        std::vector<uint8_t> fichero;
        EXPECT_EQ(saver.Renderiza(nullptr, &d, fichero), 0);
        CLectorBytes r(fichero);
        r.Ve(44);
        std::vector<int> v((fichero.size() - 44) / 2);
        for (int& x : v) x = r.I16();
        return v;
    }

    static int Pico(const std::vector<int>& v) {
        int m = 0;
        for (int x : v) m = std::max(m, std::abs(x));
        return m;
    }

    std::unique_ptr<C_SndPlayer> sp;
    std::vector<std::string> carpetas;
    std::string tmp, rutaEfecto, rutaSynth;
    void* libEfecto = nullptr;
    void* libSynth = nullptr;
    VxPruebaEstado* efecto = nullptr;
    VxPruebaEstado* synth = nullptr;
};

TEST_F(CancionConVST, SavedAndLoadedAgainBothComeBackWithTheirSettingsAndTheSynthIsHeard) {
    C_Cancion* c = Cancion();
    CEffect* e = LoadEffect(rutaEfecto.c_str(), kRate);
    ASSERT_TRUE(e);
    e->SetParameter(0, 0.6f);
    e->SetParameter(1, 0.3f);
    c->PonEfecto(0, e);
    CSynth* s = LoadSynth(rutaSynth.c_str(), kRate);
    ASSERT_TRUE(s);
    s->SetParameter(2, 0.7f);
    c->PonSynth(0, s);
    sp->ActivaCancion(c);
    e->SetOn(false);
    const std::vector<int> antes = Renderiza();
    EXPECT_GT(Pico(antes), 1000) << "the instrument's note sounds through the synth";

    const std::vector<uint8_t> imagen = CM3Saver::ImagenCancion(c);
    ASSERT_FALSE(imagen.empty());

    // Loaded on a machine whose plug-ins are only in the trusted folders.
    PonCarpetasPlugins({VX_FX_DIR, tmp});
    C_LoaderM3 loader;
    TLoaderModsError errores;
    C_Cancion* cargada = loader.LoadDesdeMemoria(imagen.data(), imagen.size(), &errores);
    ASSERT_TRUE(cargada);
    EXPECT_EQ(errores.count, 0);
    CEffect* vuelto = cargada->DameEfecto(0);
    sp->ActivaCancion(cargada);

    CEffect* ev = sp->DameMixer()->GetEffect(0);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev, vuelto);
    EXPECT_EQ(std::string(ev->GetPath()), rutaEfecto);
    EXPECT_STREQ(ev->GetName(), "vstprueba");
    EXPECT_FALSE(ev->on);
    // The loader's Init and the mixer's second one kept what the file stored.
    EXPECT_FLOAT_EQ(ev->GetParameter(0), 0.6f);
    EXPECT_FLOAT_EQ(ev->GetParameter(1), 0.3f);

    CSynth* sv = cargada->DameSynth(0);
    ASSERT_TRUE(sv);
    EXPECT_EQ(std::string(sv->GetPath()), tmp + "/Test.Synth");
    EXPECT_STREQ(sv->GetName(), "Test.Synth");
    EXPECT_FLOAT_EQ(sv->GetParameter(2), 0.7f);

    const std::vector<int> despues = Renderiza();
    EXPECT_EQ(despues, antes);

    // The same song where nothing is trusted: the slots stay empty, the song is still there.
    PonCarpetasPlugins({});
    TLoaderModsError errores2;
    std::unique_ptr<C_Cancion> sinPlugins(loader.LoadDesdeMemoria(imagen.data(), imagen.size(), &errores2));
    ASSERT_TRUE(sinPlugins);
    EXPECT_EQ(sinPlugins->DameEfecto(0), nullptr);
    EXPECT_EQ(sinPlugins->DameSynth(0), nullptr);
    EXPECT_GT(errores2.count, 0);
}

}  // namespace
