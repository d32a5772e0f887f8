// A song with a library effect in a mixer slot, saved in the native format, loaded again and
// rendered: the effect comes back from the plug-in folder with its stored settings and is heard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

namespace {

constexpr int kRate = 44100;

class CancionConEfecto : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatform::Reset();
        sp = std::make_unique<C_SndPlayer>();
        ASSERT_EQ(sp->Init(nullptr, 2, 0, nullptr, kRate), 0);
        carpetas = DameCarpetasPlugins();
        PonCarpetasPlugins({VX_FX_DIR});
    }
    void TearDown() override {
        PonCarpetasPlugins(carpetas);
        sp->UnInit();
        sp.reset();
        FakePlatform::Reset();
    }

    // One looped sine note on channel 0 for a 16-row pattern.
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
        std::vector<float> seno(64);
        for (int i = 0; i < 64; i++) seno[i] = 12000.0f * std::sin(6.2831853f * static_cast<float>(i) / 64.0f);
        auto* s = new C_Sample;
        EXPECT_TRUE(s->PonMuestra(seno.data(), 64, 1, false));
        s->PonVolumen(128);
        s->PonTipoLoop(kLoopNormal);
        s->PonLoopIni(0);
        s->PonLoopFin(64);
        s->Revisar();
        auto* ins = new C_Instrumento;
        ins->AnyadeSample(s);
        c->PonInstrumento(0, ins);
        C_PosTrack* celda = p->DamePosTrack(0, 0);
        celda->nota = 48;
        celda->instrumento = 1;
        return c;
    }

    // The 16-bit values of a render of the active song.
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

    std::unique_ptr<C_SndPlayer> sp;
    std::vector<std::string> carpetas;
};

TEST_F(CancionConEfecto, SavedAndLoadedAgainTheDelayIsHeardWithItsStoredSettings) {
    sp->ActivaCancion(Cancion());
    const std::vector<int> seco = Renderiza();
    ASSERT_GT(seco.size(), 60000u);

    // A master insert holding the delay, with a stored path from another machine's folder.
    const std::string ruta = std::string(VX_FX_DIR) + "/fx_delay.so";
    C_Cancion* c = Cancion();
    CEffect* e = LoadEffect(ruta.c_str(), kRate);
    ASSERT_TRUE(e);
    e->SetParameter(0, 0.5f);   // a ring of 11025 values
    e->SetParameter(1, 0.25f);  // echoes at a quarter
    c->PonEfecto(8, e);
    sp->ActivaCancion(c);
    const std::vector<uint8_t> imagen = CM3Saver::ImagenCancion(c);
    ASSERT_FALSE(imagen.empty());

    C_LoaderM3 loader;
    TLoaderModsError errores;
    C_Cancion* cargada = loader.LoadDesdeMemoria(imagen.data(), imagen.size(), &errores);
    ASSERT_TRUE(cargada);
    EXPECT_EQ(errores.count, 0);
    CEffect* vuelto = cargada->DameEfecto(8);
    ASSERT_TRUE(vuelto);
    EXPECT_STREQ(vuelto->GetPath(), (std::string(VX_FX_DIR) + "/fx_delay.so").c_str());
    sp->ActivaCancion(cargada);
    // The mixer's own Init kept what the file stored.
    CEffect* vivo = sp->DameMixer()->GetEffect(8);
    ASSERT_EQ(vivo, vuelto);
    EXPECT_TRUE(vivo->on);
    EXPECT_EQ(vivo->GetParameter(0), 0.5f);
    EXPECT_EQ(vivo->GetParameter(1), 0.25f);

    const std::vector<int> mojado = Renderiza();
    ASSERT_EQ(mojado.size(), seco.size());
    // y[n] = x[n] + 0.25 y[n - 11025], within the rounding of the two renders.
    int distintos = 0;
    for (size_t n = 0; n < seco.size(); n++) {
        const double esperado = seco[n] + (n >= 11025 ? 0.25 * mojado[n - 11025] : 0.0);
        ASSERT_NEAR(mojado[n], esperado, 2.0) << n;
        if (mojado[n] != seco[n]) distintos++;
    }
    EXPECT_GT(distintos, 10000);
}

// Stands in for an effect whose song keeps more values than the library now has (a library
// replaced by one with fewer parameters, or a file made by hand): the saver writes what it is
// given.
class ValoresDeMas : public CEffect {
public:
    ValoresDeMas(std::string ruta, std::vector<float> valores) : ruta(std::move(ruta)), valores(std::move(valores)) {
        on = true;
    }
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    void UnInit() override {}
    const char* GetPath() override { return ruta.c_str(); }
    int GetNumParams() override { return static_cast<int>(valores.size()); }
    float GetParameter(int i) override { return valores.at(static_cast<size_t>(i)); }

private:
    std::string ruta;
    std::vector<float> valores;
};

TEST_F(CancionConEfecto, StoredValuesBeyondTheLibrarysParametersNeverReachIt) {
    // Held open here so that its record outlives the song's effect.
    const std::string ruta = std::string(VX_FX_DIR) + "/fxprueba.so";
    void* h = AbreBiblioteca(ruta.c_str());
    ASSERT_TRUE(h);
    auto parametros = reinterpret_cast<const char* (*)()>(BuscaSimbolo(h, "PruebaParametros"));
    ASSERT_TRUE(parametros);

    // The library has one parameter; the song stores two values for it.
    C_Cancion* c = Cancion();
    c->PonEfecto(8, new ValoresDeMas(ruta, {0.5f, 0.75f}));
    const std::vector<uint8_t> imagen = CM3Saver::ImagenCancion(c);
    delete c;
    ASSERT_FALSE(imagen.empty());

    const size_t desde = std::strlen(parametros());
    C_LoaderM3 loader;
    TLoaderModsError errores;
    C_Cancion* cargada = loader.LoadDesdeMemoria(imagen.data(), imagen.size(), &errores);
    ASSERT_TRUE(cargada);
    EXPECT_EQ(errores.count, 0);
    CEffect* e = cargada->DameEfecto(8);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->GetNumParams(), 1);
    // Every parameter call the library saw while the song loaded, as "S0 G0 ...".
    const std::string pedidos = std::string(parametros()).substr(desde);
    EXPECT_EQ(pedidos, "S0 ");
    EXPECT_EQ(e->GetParameter(0), 0.5f);
    EXPECT_TRUE(e->on);

    delete cargada;
    CierraBiblioteca(h);
}

}  // namespace
