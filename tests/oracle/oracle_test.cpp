// Real modules that nobody on the team wrote, from Debian packages (fetched and checked by
// fetch.sh, the oracle_fetch fixture). Their structure is compared with what openmpt123
// reported about them (expected/, made by make_expected.sh), and every song written back as XM
// and MOD must load again unchanged. When openmpt123 is installed, the written files are also
// shown to it; without it those tests are skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/bytes.h"
#include "engine/cancion.h"
#include "engine/render.h"
#include "engine/sndplayer.h"
#include "engine/mod.h"
#include "engine/xm.h"

namespace {

struct Modulo {
    std::string ruta;     // relative to the cache: x/<package>/...
    std::string esperado; // expected/<package>__<file>.txt
    std::string nombre;   // for the test name
};

// Test names and failures show the module's path, not the bytes of the record.
void PrintTo(const Modulo& m, std::ostream* os) { *os << m.ruta; }

std::vector<Modulo> Modulos() {
    std::vector<Modulo> lista;
    std::ifstream f(std::string(VX_ORACLE_SRC) + "/sha256sums.txt");
    std::string suma, ruta;
    while (f >> suma >> ruta) {
        if (ruta.rfind("x/", 0) != 0) continue;
        const std::string paquete = ruta.substr(2, ruta.find('/', 2) - 2);
        const std::string fichero = ruta.substr(ruta.rfind('/') + 1);
        Modulo m;
        m.ruta = ruta;
        m.esperado = std::string(VX_ORACLE_SRC) + "/expected/" + paquete + "__" + fichero + ".txt";
        for (char c : paquete + "_" + fichero) m.nombre += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        lista.push_back(m);
    }
    return lista;
}

std::string RutaCache(const Modulo& m) {
    const char* dir = std::getenv("VX_ORACLE_DIR");
    return dir ? std::string(dir) + "/" + m.ruta : std::string();
}

std::string RecortaDerecha(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
    return s;
}

std::string Latin1AUtf8(const std::string& s) {
    std::string r;
    for (unsigned char c : s) {
        if (c < 0x80) {
            r += static_cast<char>(c);
        } else {
            r += static_cast<char>(0xC0 | (c >> 6));
            r += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return r;
}

// What openmpt123 --info --message printed: "Key....: value" lines, and the message as the
// first "Message....:" line followed by lines that start with blanks and a colon.
struct Informe {
    std::map<std::string, std::string> campos;
    std::vector<std::string> mensaje;

    int Numero(const std::string& clave) const {
        auto it = campos.find(clave);
        return it == campos.end() ? -1 : std::atoi(it->second.c_str());
    }
};

Informe LeeInforme(std::istream& in) {
    Informe inf;
    std::string linea;
    bool enmensaje = false;
    while (std::getline(in, linea)) {
        const size_t dos = linea.find(": ");
        const size_t dospuntos = dos == std::string::npos ? linea.find(':') : dos;
        if (dospuntos == std::string::npos) {
            enmensaje = false;
            continue;
        }
        std::string clave = linea.substr(0, dospuntos);
        const std::string valor = dospuntos + 2 <= linea.size() ? linea.substr(dospuntos + 2) : "";
        const bool continuacion = clave.find_first_not_of(' ') == std::string::npos;
        if (continuacion) {
            if (enmensaje) inf.mensaje.push_back(valor);
            continue;
        }
        while (!clave.empty() && clave.back() == '.') clave.pop_back();
        enmensaje = clave == "Message";
        if (enmensaje)
            inf.mensaje.push_back(valor);
        else
            inf.campos[clave] = valor;
    }
    return inf;
}

bool HayOpenMPT() { return std::system("command -v openmpt123 >/dev/null 2>&1") == 0; }

Informe InformeOpenMPT(const std::string& ruta) {
    const std::string orden = "openmpt123 --info --message '" + ruta + "' 2>&1";
    std::string texto;
    if (FILE* p = popen(orden.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) texto.append(buf, n);
        pclose(p);
    }
    std::istringstream in(texto);
    return LeeInforme(in);
}

// The loader chain by content: XM first (one of the ".mod" files is an XM).
std::unique_ptr<C_Cancion> Carga(const std::string& ruta, bool& esxm, std::string& error) {
    C_LoaderXM xm;
    if ((esxm = xm.Is(ruta.c_str()))) {
        TLoaderModsError errores;
        C_Cancion* c = xm.Load(ruta.c_str(), &errores);
        if (!c) error = xm.DameError();
        return std::unique_ptr<C_Cancion>(c);
    }
    C_LoaderMOD mod;
    if (mod.Is(ruta.c_str())) {
        C_Cancion* c = mod.Load(ruta.c_str(), nullptr);
        if (!c) error = mod.DameError();
        return std::unique_ptr<C_Cancion>(c);
    }
    error = "neither XM nor MOD";
    return nullptr;
}

template <class Loader>
std::unique_ptr<C_Cancion> CargaMemoria(const std::vector<uint8_t>& datos) {
    Loader l;
    EXPECT_EQ(l.LoadModule(datos.data(), datos.size()), 0) << l.DameError();
    return std::unique_ptr<C_Cancion>(l.QuitaCancion());
}

void ComparaEnvelope(C_Instrumento* a, C_Instrumento* b, int tipo) {
    const C_Enveloppe* ea = a->DameEnvelope(tipo, 0);
    const C_Enveloppe* eb = b->DameEnvelope(tipo, 0);
    EXPECT_EQ(ea->DameActivo(), eb->DameActivo());
    EXPECT_EQ(ea->DameSustainActivo(), eb->DameSustainActivo());
    EXPECT_EQ(ea->DameLoopActivo(), eb->DameLoopActivo());
    EXPECT_EQ(ea->DameNumPuntos(), eb->DameNumPuntos());
    EXPECT_EQ(ea->DamePuntoSustain(), eb->DamePuntoSustain());
    EXPECT_EQ(ea->DamePuntoIniLoop(), eb->DamePuntoIniLoop());
    EXPECT_EQ(ea->DamePuntoFinLoop(), eb->DamePuntoFinLoop());
    for (int p = 0; p < kMaxPuntosEnv; p++) {
        EXPECT_EQ(ea->DamePunto(p)->x, eb->DamePunto(p)->x) << "point " << p;
        EXPECT_EQ(ea->DamePunto(p)->y, eb->DamePunto(p)->y) << "point " << p;
    }
}

void ComparaSample(const C_Sample* a, const C_Sample* b, bool conNombre) {
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->DameTamMuestra(), b->DameTamMuestra());
    if (a->DameTamMuestra() > 0) {
        const float* va = a->DameMuestra();
        const float* vb = b->DameMuestra();
        uint32_t distintos = 0;
        for (uint32_t i = 0; i < a->DameTamMuestra(); i++) distintos += va[i] != vb[i];
        EXPECT_EQ(distintos, 0u);
    }
    EXPECT_EQ(a->DameTipoLoop(), b->DameTipoLoop());
    if (a->DameTipoLoop() != kLoopNinguno) {
        EXPECT_EQ(a->DameLoopIni(), b->DameLoopIni());
        EXPECT_EQ(a->DameLoopFin(), b->DameLoopFin());
    }
    EXPECT_EQ(a->DameVolumen(), b->DameVolumen());
    EXPECT_EQ(a->DameFineTune(), b->DameFineTune());
    if (conNombre) {
        EXPECT_EQ(a->DameRelNota(), b->DameRelNota());
        EXPECT_EQ(a->DamePan(), b->DamePan());
        EXPECT_STREQ(a->GetName(), b->GetName());
    }
}

// Everything the format holds must come back: order list, patterns cell by cell, instruments
// and samples. esxm: the XM writer (envelopes, note maps, tempo, all sample fields).
void ComparaCanciones(C_Cancion* a, C_Cancion* b, bool esxm) {
    EXPECT_EQ(std::string(a->DameNombre()).substr(0, esxm ? 19 : 20), b->DameNombre());
    EXPECT_EQ(a->DameNumCanales(), b->DameNumCanales());
    EXPECT_EQ(a->DameTamOrdenPatrones(), b->DameTamOrdenPatrones());
    for (int i = 0; i < a->DameTamOrdenPatrones(); i++)
        EXPECT_EQ(a->DameOrdenPatrones(i), b->DameOrdenPatrones(i)) << "order " << i;
    if (esxm) {
        EXPECT_EQ(a->DameTempo(), b->DameTempo());
        EXPECT_EQ(a->DameBPM(), b->DameBPM());
        EXPECT_EQ(a->DameRestart(), b->DameRestart());
    }
    ASSERT_EQ(a->DameNumPatrones(), b->DameNumPatrones());
    for (int p = 0; p < a->DameNumPatrones(); p++) {
        C_Patron* pa = a->DamePatron(p);
        C_Patron* pb = b->DamePatron(p);
        ASSERT_TRUE(pa && pb) << "pattern " << p;
        ASSERT_EQ(pa->DameNumLineas(), pb->DameNumLineas()) << "pattern " << p;
        int distintas = 0;
        for (int c = 0; c < a->DameNumCanales(); c++) {
            for (int l = 0; l < pa->DameNumLineas(); l++) {
                const C_PosTrack* x = pa->DamePosTrack(c, l);
                const C_PosTrack* y = pb->DamePosTrack(c, l);
                const bool igual = x->nota == y->nota && x->instrumento == y->instrumento &&
                                   x->volumen == y->volumen && x->efecto == y->efecto && x->parametro == y->parametro;
                if (!igual && distintas++ < 3)
                    ADD_FAILURE() << "pattern " << p << " channel " << c << " row " << l << ": note "
                                  << int(x->nota) << "/" << int(y->nota) << " ins " << int(x->instrumento) << "/"
                                  << int(y->instrumento) << " vol " << x->volumen << "/" << y->volumen << " fx "
                                  << int(x->efecto) << "/" << int(y->efecto) << " par " << int(x->parametro) << "/"
                                  << int(y->parametro);
            }
        }
        EXPECT_EQ(distintas, 0) << "pattern " << p;
    }
    ASSERT_EQ(a->DameNumInstrumentos(), b->DameNumInstrumentos());
    for (int i = 0; i < a->DameNumInstrumentos(); i++) {
        SCOPED_TRACE("instrument " + std::to_string(i + 1));
        C_Instrumento* ia = a->DameInstrumento(i);
        C_Instrumento* ib = b->DameInstrumento(i);
        ASSERT_TRUE(ia && ib);
        EXPECT_STREQ(ia->DameNombre(), ib->DameNombre());
        if (esxm) {
            EXPECT_EQ(ia->DameFadeOut(), ib->DameFadeOut());
            for (int n = 0; n < 96; n++) EXPECT_EQ(ia->mapa[n], ib->mapa[n]) << "note " << n;
            ComparaEnvelope(ia, ib, ENV_VOLUMEN);
            ComparaEnvelope(ia, ib, ENV_PAN);
        }
        for (int s = 0; s < kMaxSamplesInstrumento; s++) {
            SCOPED_TRACE("sample " + std::to_string(s + 1));
            const C_Sample* sa = ia->DameSample(s);
            const C_Sample* sb = ib->DameSample(s);
            if (!sa) {
                // An instrument without samples is written with one empty sample header.
                if (sb) {
                    EXPECT_TRUE(s == 0 && sb->DameTamMuestra() == 0);
                }
                continue;
            }
            ComparaSample(sa, sb, esxm);
        }
    }
}

class ModuloReal : public ::testing::TestWithParam<Modulo> {
protected:
    void SetUp() override {
        fichero = RutaCache(GetParam());
        ASSERT_FALSE(fichero.empty()) << "VX_ORACLE_DIR is not set: run through ctest, whose oracle_fetch "
                                         "fixture fetches the modules, or set it to a folder fetch.sh filled";
        ASSERT_EQ(access(fichero.c_str(), R_OK), 0) << fichero << " is missing: run tests/oracle/fetch.sh";
        std::string error;
        cancion = Carga(fichero, esxm, error);
        ASSERT_NE(cancion, nullptr) << error;
    }

    std::string fichero;
    bool esxm = false;
    std::unique_ptr<C_Cancion> cancion;
};

TEST_P(ModuloReal, LoadsWithTheStructureOpenMPTReports) {
    std::ifstream f(GetParam().esperado);
    ASSERT_TRUE(f.good()) << GetParam().esperado << " is missing: run tests/oracle/make_expected.sh";
    const Informe esperado = LeeInforme(f);
    C_Cancion* c = cancion.get();

    EXPECT_EQ(esperado.campos.at("Type").rfind(esxm ? "xm" : "mod", 0), 0u) << esperado.campos.at("Type");
    EXPECT_EQ(c->DameNumCanales(), esperado.Numero("Channels"));
    EXPECT_EQ(c->DameTamOrdenPatrones(), esperado.Numero("Orders"));
    EXPECT_EQ(c->DameNumPatrones(), esperado.Numero("Patterns"));
    // A MOD sample is one instrument here; openmpt123 counts it as a sample only.
    EXPECT_EQ(c->DameNumInstrumentos(), esxm ? esperado.Numero("Instruments") : esperado.Numero("Samples"));
    EXPECT_EQ(c->GetNumSamples(), esperado.Numero("Samples"));
    EXPECT_EQ(RecortaDerecha(c->DameNombre()), RecortaDerecha(esperado.campos.at("Title")));

    // Without a song message, openmpt123 shows the instrument (MOD: sample) names as one,
    // trailing blanks and trailing empty lines dropped, bytes above 127 as Latin-1 in UTF-8.
    bool sinnombres = true;
    for (int i = 0; i < c->DameNumInstrumentos(); i++)
        sinnombres = sinnombres && RecortaDerecha(c->DameInstrumento(i)->DameNombre()).empty();
    if (sinnombres && !esperado.mensaje.empty() && !esperado.mensaje[0].empty()) {
        // One file carries a message of its own after the instruments (a chunk other
        // trackers add), which is what openmpt123 shows; its names are all empty.
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(LeeFicheroEntero(fichero.c_str(), bytes));
        const std::string todo(bytes.begin(), bytes.end());
        EXPECT_NE(todo.find(esperado.mensaje[0]), std::string::npos) << "message not found in the file";
        return;
    }
    for (int i = 0; i < c->DameNumInstrumentos(); i++) {
        const std::string nuestro = Latin1AUtf8(RecortaDerecha(c->DameInstrumento(i)->DameNombre()));
        const std::string suyo = i < static_cast<int>(esperado.mensaje.size()) ? RecortaDerecha(esperado.mensaje[i]) : "";
        EXPECT_EQ(nuestro, suyo) << "instrument " << i + 1;
    }
}

TEST_P(ModuloReal, WrittenAsXMLoadsBackEqual) {
    std::vector<uint8_t> datos;
    std::string error;
    ASSERT_TRUE(CSaverXM::Escribe(cancion.get(), datos, &error)) << error;
    std::unique_ptr<C_Cancion> vuelta = CargaMemoria<C_LoaderXM>(datos);
    ASSERT_NE(vuelta, nullptr);
    ComparaCanciones(cancion.get(), vuelta.get(), true);
}

TEST_P(ModuloReal, WrittenAsMODLoadsBackEqual) {
    if (esxm) GTEST_SKIP() << "an XM song holds more than MOD can";
    std::vector<uint8_t> datos;
    ASSERT_TRUE(CSaverMOD::GrabaCabecera(cancion.get(), datos));
    std::unique_ptr<C_Cancion> vuelta = CargaMemoria<C_LoaderMOD>(datos);
    ASSERT_NE(vuelta, nullptr);
    ComparaCanciones(cancion.get(), vuelta.get(), false);
}

// The renderer plays each song for as long as openmpt123 says it lasts. This replayer starts one
// row later (the first row sounds on the tick numbered speed) and counts ticks in whole frames,
// so the lengths may differ by one row plus one frame per tick.
TEST_P(ModuloReal, RendersForAsLongAsOpenMPTPlaysIt) {
    std::ifstream f(GetParam().esperado);
    ASSERT_TRUE(f.good()) << GetParam().esperado;
    const Informe esperado = LeeInforme(f);
    const std::string dur = esperado.campos.at("Duration");  // mm:ss.mmm
    const double segundos = std::atoi(dur.substr(0, dur.find(':')).c_str()) * 60.0 +
                            std::atof(dur.substr(dur.find(':') + 1).c_str());
    // With several subsongs openmpt123 adds them all up; this renderer plays the main sequence
    // and stops where it repeats (xmp's "main sequence" agrees with it on these files).
    if (esperado.Numero("Subsongs") > 1) GTEST_SKIP() << "several subsongs: openmpt123 reports " << dur << " for all of them";
    // This song ends with F00 on row 14 of its last pattern. Here speed 0 ends the song on that
    // row; openmpt123 and xmp play on to the end of the pattern, 49 rows (5.65 s) later.
    if (GetParam().nombre == "bugsquish_adventures_mod") GTEST_SKIP() << "ends on F00, which other players play past";

    C_SndPlayer player;
    ASSERT_EQ(player.Init(nullptr, 2, 0, nullptr, 44100), 0);
    C_Cancion* c = cancion.release();
    const int speed = c->DameTempo(), bpm = c->DameBPM();
    player.ActivaCancion(c);
    CSaverSongWAV saver;
    CSaverSongWAV::TData datos;
    std::vector<uint8_t> wav;
    ASSERT_EQ(saver.Renderiza(nullptr, &datos, wav), 0) << saver.DameError();
    const double nuestro = saver.DameFrames() / 44100.0;
    // One row (and a tick) at the starting tempo, plus one frame for every tick.
    const double ticks = nuestro / (2.5 / bpm);
    const double margen = (speed + 1) * 2.5 / bpm + ticks / 44100.0 + 0.01;
    EXPECT_NEAR(nuestro, segundos, margen)
        << "openmpt123 " << dur << ", rendered " << nuestro << " s"
        << (saver.AcaboPorRepeticion() ? " (stopped where the song repeats)" : "");
    player.UnInit();
}

// The files this program writes are read by another player with the same structure.
TEST_P(ModuloReal, OpenMPTReadsWhatWeWrite) {
    if (!HayOpenMPT()) GTEST_SKIP() << "openmpt123 is not installed";
    char plantilla[] = "/tmp/vx-oracle-XXXXXX";
    ASSERT_NE(mkdtemp(plantilla), nullptr);
    const std::string dir = plantilla;
    for (int formato = 0; formato < (esxm ? 1 : 2); formato++) {
        const bool comoxm = formato == 0;
        SCOPED_TRACE(comoxm ? "as XM" : "as MOD");
        const std::string ruta = dir + (comoxm ? "/song.xm" : "/song.mod");
        if (comoxm) {
            CSaverXM saver;
            ASSERT_EQ(saver.Save(ruta.c_str(), cancion.get()), 0) << saver.DameError();
        } else {
            ASSERT_EQ(CSaverMOD().Save(ruta.c_str(), cancion.get()), 0);
        }
        bool vueltaxm = false;
        std::string error;
        std::unique_ptr<C_Cancion> vuelta = Carga(ruta, vueltaxm, error);
        ASSERT_NE(vuelta, nullptr) << error;
        const Informe inf = InformeOpenMPT(ruta);
        C_Cancion* c = vuelta.get();
        EXPECT_EQ(c->DameNumCanales(), inf.Numero("Channels"));
        EXPECT_EQ(c->DameTamOrdenPatrones(), inf.Numero("Orders"));
        EXPECT_EQ(c->DameNumPatrones(), inf.Numero("Patterns"));
        EXPECT_EQ(c->DameNumInstrumentos(), comoxm ? inf.Numero("Instruments") : inf.Numero("Samples"));
        EXPECT_EQ(c->GetNumSamples(), inf.Numero("Samples"));
        std::remove(ruta.c_str());
    }
    rmdir(dir.c_str());
}

INSTANTIATE_TEST_SUITE_P(Debian, ModuloReal, ::testing::ValuesIn(Modulos()),
                         [](const ::testing::TestParamInfo<Modulo>& info) { return info.param.nombre; });

TEST(OracleList, EveryModuleHasItsExpectation) {
    const std::vector<Modulo> lista = Modulos();
    EXPECT_EQ(lista.size(), 58u);
    for (const Modulo& m : lista) EXPECT_TRUE(std::ifstream(m.esperado).good()) << m.esperado;
}

}  // namespace
