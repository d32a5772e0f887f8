// The VST 2 host against the project's own test plug-in, which logs every call: the host
// callback, loading, the start-up sequences, routing of channels and notes. Native as a shared
// object, under wine as a DLL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "plugins/host/biblioteca.h"
#include "plugins/host/plugin.h"
#include "plugins/host/rutasplugin.h"
#include "plugins/host/vsthost.h"
#include "tests/plugins/vst_prueba.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace vst;

namespace {

#if defined(_WIN32)
const char kSep = '\\';
const char* const kExt = ".dll";
#else
// The suffix and separator differ by platform but the library names do not, so Ruta("vstprueba")
// gives VX_FX_DIR + "/vstprueba.so" here and "...\Plugins\vstprueba.dll" on Windows.
const char kSep = '/';
const char* const kExt = ".so";
#endif

std::string CarpetaPlugins() {
#if defined(_WIN32)
    char exe[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // The returned length bounds the string. Cutting at the last backslash drops the program's own
    // name, so "C:\t\vst.exe" becomes "C:\t\Plugins".
    std::string s(exe, n);
    return s.substr(0, s.find_last_of('\\')) + "\\Plugins";
#else
    return VX_FX_DIR;
#endif
}

std::string Ruta(const char* biblioteca) { return CarpetaPlugins() + kSep + biblioteca + kExt; }

// The process id in the name keeps two test runs at the same time from writing into each other's
// folder. A failed creation is not reported here; it shows up when Copia cannot write.
std::string CarpetaTemporal() {
#if defined(_WIN32)
    char t[MAX_PATH];
    GetTempPathA(MAX_PATH, t);
    std::string s = std::string(t) + "vxvst" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(s.c_str(), nullptr);
#else
    std::string s = "/tmp/vxvst" + std::to_string(getpid());
    mkdir(s.c_str(), 0700);
#endif
    return s;
}

bool Copia(const std::string& de, const std::string& a) {
    std::ifstream in(de, std::ios::binary);
    std::ofstream out(a, std::ios::binary);
    // Streams the whole file through the read buffer. An empty source inserts no characters, which
    // sets the fail bit on the output, so the result is false for it as well as for a file that
    // could not be opened.
    out << in.rdbuf();
    return in.good() && out.good();
}

// Closes the plug-in explicitly before the object goes, the order an owner normally follows. Tests
// that have already called UnInit rely on a second call sending nothing.
struct BorraEfecto {
    void operator()(CEffect* e) const {
        if (e) e->UnInit();
        delete e;
    }
};
using Efecto = std::unique_ptr<CEffect, BorraEfecto>;
using Synth = std::unique_ptr<CSynth>;

// Keeps one library open for the test and sets up its plug-in's state.
class Prueba {
public:
    // Opening the same path as the host is what makes this work: the host's load has to reach the
    // same library image, so that values set here are what its "main" reads. With no library or no
    // export, estado stays null and SetUp stops the test.
    explicit Prueba(const std::string& ruta) : ruta(ruta) {
        biblioteca = AbreBiblioteca(ruta.c_str());
        auto dame = biblioteca ? reinterpret_cast<VxPruebaEstadoFn>(BuscaSimbolo(biblioteca, "VxPruebaDameEstado"))
                               : nullptr;
        estado = dame ? dame() : nullptr;
        if (estado) Reinicia();
    }
    // The handle has to outlive the plug-ins under test, because estado points into the library
    // and is still read after they are closed.
    ~Prueba() { CierraBiblioteca(biblioteca); }

    // Restores the values the struct starts with, so that one open library can serve many rounds
    // of a loop. Call it before loading, since "main" takes its answers from here, and after the
    // previous plug-in is gone, since it also zeroes the count in vivos.
    void Reinicia() {
        estado->numInputs = 2;
        estado->numOutputs = 2;
        estado->categoria = 1;
        estado->magic = kMagic;
        estado->flags = 0;
        estado->numParams = 4;
        estado->devuelveNulo = 0;
        estado->soloReplacing = 0;
        estado->largoPrograma = 10;
        estado->soloConNotas = 0;
        estado->notas = 0;
        estado->programa = 0;
        for (float& p : estado->params) p = 0.0f;
        estado->vivos = 0;
        estado->numLlamadas = 0;
    }
    // Empties the log by its count alone. Parameters, program and vivos stay as they are, so it
    // can be called while a plug-in is loaded to look at just the calls that follow.
    void Olvida() { estado->numLlamadas = 0; }

    // The log in words: one entry per host call that carries meaning for the sequences.
    std::vector<std::string> Registro() const {
        std::vector<std::string> r;
        char t[96];
        // Entries stay in call order, which is what the sequence tests compare. A note sent
        // through the dispatcher shows as one "event" line, because its dispatcher entry is
        // dropped and the event's own entry is kept.
        for (int i = 0; i < estado->numLlamadas; i++) {
            const VxPruebaLlamada& l = estado->llamadas[i];
            switch (l.tipo) {
                case kLlamadaMain: r.push_back("main"); break;
                case kLlamadaProcess: r.push_back("process " + std::to_string(l.frames)); break;
                case kLlamadaSetParameter: r.push_back("param " + std::to_string(l.index)); break;
                case kLlamadaEvento:
                    // The fourth MIDI byte and the detune are left out of the text; the note event
                    // test reads those from the record itself. Note 60 at velocity 100 gives
                    // "event 90 3c 64".
                    std::snprintf(t, sizeof t, "event %02x %02x %02x", l.midi[0], l.midi[1], l.midi[2]);
                    r.push_back(t);
                    break;
                case kLlamadaDispatcher:
                    switch (l.opcode) {
                        case effOpen: r.push_back("open"); break;
                        case effClose: r.push_back("close"); break;
                        case effSetProgram: r.push_back("setprogram " + std::to_string(l.value)); break;
                        case effGetProgram: r.push_back("getprogram"); break;
                        case effSetSampleRate: r.push_back("rate " + std::to_string(static_cast<int>(l.opt))); break;
                        case effSetBlockSize: r.push_back("block " + std::to_string(l.value)); break;
                        case effMainsChanged: r.push_back("mains " + std::to_string(l.value)); break;
                        case effEditOpen: r.push_back(std::string("editopen ") + (l.conPtr ? "window" : "null")); break;
                        case effEditClose: r.push_back("editclose"); break;
                        case effEditIdle: r.push_back("editidle"); break;
                        case effGetPlugCategory: r.push_back("category"); break;
                        case effProcessEvents: break;  // its events follow
                        // An opcode without a word of its own still gets a line, so an unexpected
                        // host call makes a sequence comparison fail instead of passing unseen.
                        default: r.push_back("opcode " + std::to_string(l.opcode)); break;
                    }
                    break;
            }
        }
        return r;
    }
    // The pointers lead into the log array itself. Olvida leaves them readable, but the next
    // logged calls overwrite the same entries, so take the list again after new calls.
    std::vector<const VxPruebaLlamada*> De(int32_t tipo) const {
        std::vector<const VxPruebaLlamada*> r;
        for (int i = 0; i < estado->numLlamadas; i++)
            if (estado->llamadas[i].tipo == tipo) r.push_back(&estado->llamadas[i]);
        return r;
    }

    std::string ruta;
    void* biblioteca = nullptr;
    VxPruebaEstado* estado = nullptr;
};

// The plug-ins a test loads are locals of its body and are destroyed before this fixture, so p
// keeps the library and its state available until they have closed.
class VstHost : public ::testing::Test {
protected:
    void SetUp() override {
        // The rate of the last effect is kept outside the effect objects, so it would carry over
        // from an earlier test. The time information test needs it forgotten to see 0.0 before its
        // first load.
        OlvidaRateVST();
        p = std::make_unique<Prueba>(Ruta("vstprueba"));
        ASSERT_NE(p->estado, nullptr) << p->ruta;
        // Counted after Prueba has opened its own handle, so a return to this number means the
        // host gave back what it took while the test's handle is still open.
        abiertasAntes = BibliotecasAbiertas();
    }
    Efecto CargaEfecto(int rate = 44100) { return Efecto(LoadEffect(p->ruta.c_str(), rate)); }
    Synth CargaSynth(int rate = 44100) {
        // The category has to be set before the load, which asks for it right after "main". It
        // stays at 2 until Reinicia, so a later CargaEfecto without a reset would be refused.
        p->estado->categoria = 2;
        return Synth(LoadSynth(p->ruta.c_str(), rate));
    }
    std::unique_ptr<Prueba> p;
    int abiertasAntes = 0;
};

// The pair the host sends before switching mains. The block size does not follow the rate: the
// second Init test expects 1378 at 48000 as well.
const std::vector<std::string> kRegistroRate = {"rate 44100", "block 1378"};

// Joins the parts in the order given, so the repeated rate and block pair can be named inside an
// expected sequence instead of being spelled out.
std::vector<std::string> Une(std::initializer_list<std::vector<std::string>> partes) {
    std::vector<std::string> r;
    for (const auto& parte : partes) r.insert(r.end(), parte.begin(), parte.end());
    return r;
}

// ---------------------------------------------------------------------------------------------

TEST_F(VstHost, TheHostCallbackAnswersItsOpcodesAndNothingElse) {
    struct Caso {
        int32_t opcode;
        IntPtr respuesta;
    };
    // The tempo answer is the 125 of the time information times 10000. The bare numbers at the
    // end, including a negative one and one far out of range, must all fall through to 0.
    const Caso casos[] = {{audioMasterAutomate, 0}, {audioMasterVersion, 7}, {audioMasterWantMidi, 0},
                          {audioMasterTempoAt, 1250000}, {audioMasterNeedIdle, 0}, {2, 0}, {13, 0},
                          {23, 0}, {-1, 0}, {1000, 0}};
    for (const Caso& c : casos)
        EXPECT_EQ(AudioMasterCallback(nullptr, c.opcode, 5, 9, nullptr, 1.5f), c.respuesta) << "opcode " << c.opcode;
    // The plug-in asks for the version from its "main" and gets the same answer.
    Efecto e = CargaEfecto();
    ASSERT_TRUE(e);
    auto mains = p->De(kLlamadaMain);
    ASSERT_EQ(mains.size(), 1u);
    EXPECT_EQ(mains[0]->versionHost, 7);
}

TEST_F(VstHost, TheTimeInformationIsFixedAndCarriesTheLastEffectRate) {
    // The callback hands the record's address back as an integer, so it is cast to a pointer. The
    // pointer stays valid between calls, which is why t can be read again later without asking
    // anew.
    auto tiempo = [] {
        return reinterpret_cast<const TimeInfo*>(AudioMasterCallback(nullptr, audioMasterGetTime, 0, 0, nullptr, 0));
    };
    const TimeInfo* t = tiempo();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->sampleRate, 0.0) << "no VST effect was initialised yet";
    EXPECT_EQ(t->samplePos, 0.0);
    EXPECT_EQ(t->ppqPos, 1.0);
    EXPECT_EQ(t->tempo, 125.0);
    EXPECT_EQ(t->barStartPos, 1.0);
    EXPECT_EQ(t->cycleStartPos, 2.0);
    EXPECT_EQ(t->cycleEndPos, 2.0);
    EXPECT_EQ(t->timeSigNumerator, 0);
    EXPECT_EQ(t->timeSigDenominator, 0);
    EXPECT_EQ(t->smpteOffset, 0);
    EXPECT_EQ(t->smpteFrameRate, 0);
    EXPECT_EQ(t->samplesToNextClock, 1380);
    EXPECT_EQ(t->flags, 0);
    // Milliseconds of the system counter, as an unsigned 32-bit number.
    const double antes = t->nanoSeconds;
    EXPECT_GE(antes, 0.0);
    EXPECT_LT(antes, 4294967296.0);
    EXPECT_EQ(antes, std::floor(antes));

    Efecto e = CargaEfecto(48000);
    ASSERT_TRUE(e);
    EXPECT_EQ(tiempo(), t) << "one record, refilled on every call";
    EXPECT_EQ(t->sampleRate, 48000.0);
    // A synth's rate does not reach the time information.
    p->estado->categoria = 2;
    Synth s(LoadSynth(p->ruta.c_str(), 22050));
    ASSERT_TRUE(s);
    EXPECT_EQ(tiempo()->sampleRate, 48000.0);
    EXPECT_GE(tiempo()->nanoSeconds, antes);
}

TEST_F(VstHost, EachKindRefusesTheOtherCategoryAndGivesTheLibraryBack) {
    struct Caso {
        bool synth;
        int32_t categoria;
        bool carga;
    };
    // The rule is not symmetrical. An effect load refuses category 2 and accepts the others tried,
    // even 0 and 5, while a synth load accepts 2 and refuses 0 and 1.
    const Caso casos[] = {{false, 1, true}, {false, 0, true}, {false, 5, true}, {false, 2, false},
                          {true, 2, true},  {true, 1, false}, {true, 0, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.synth ? "synth" : "effect") + " category " + std::to_string(c.categoria));
        p->Reinicia();
        p->estado->categoria = c.categoria;
        bool cargado;
        // The loaded plug-in lives in this inner scope, so by the checks below it is closed
        // whether it was accepted or refused. That lets both outcomes share the same expectations.
        if (c.synth) {
            Synth s(LoadSynth(p->ruta.c_str(), 44100));
            cargado = s != nullptr;
        } else {
            Efecto e(LoadEffect(p->ruta.c_str(), 44100));
            cargado = e != nullptr;
        }
        EXPECT_EQ(cargado, c.carga);
        EXPECT_EQ(p->estado->vivos, 0) << "the plug-in was closed";
        EXPECT_EQ(BibliotecasAbiertas(), abiertasAntes) << "the library was given back";
        const auto r = p->Registro();
        ASSERT_GE(r.size(), 2u);
        EXPECT_EQ(r[0], "main");
        // The category is asked before "open", so a plug-in of the wrong kind is turned away
        // without being started. It still gets its "close", as the last entry shows.
        EXPECT_EQ(r[1], "category");
        EXPECT_EQ(r.back(), "close");
    }
}

TEST_F(VstHost, ALibraryThatIsNoPluginOfTheInterfaceLoadsAsNothing) {
    struct Caso {
        const char* que;
        int32_t magic;
        int32_t devuelveNulo;
        int32_t entradas;
        int32_t salidas;
    };
    const Caso casos[] = {{"wrong magic number", 0x12345678, 0, 2, 2},
                          {"no record from main", kMagic, 1, 2, 2},
                          {"negative channel count", kMagic, 0, -1, 2},
                          {"absurd channel count", kMagic, 0, 2, 100000}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // Each fault is tried as effect and as synth category, so that for both loaders there is a
        // round where the category would have been accepted and the refusal must come from the
        // fault itself.
        for (int32_t categoria : {1, 2}) {
            p->Reinicia();
            p->estado->magic = c.magic;
            p->estado->devuelveNulo = c.devuelveNulo;
            p->estado->numInputs = c.entradas;
            p->estado->numOutputs = c.salidas;
            p->estado->categoria = categoria;
            Efecto e(LoadEffect(p->ruta.c_str(), 44100));
            Synth s(LoadSynth(p->ruta.c_str(), 44100));
            EXPECT_FALSE(e);
            EXPECT_FALSE(s);
            EXPECT_EQ(BibliotecasAbiertas(), abiertasAntes);
            // Nothing of a record with the wrong number is called.
            if (c.magic != kMagic) {
                // Both loaders have run by now, so "main" may stand here more than once. Any other
                // line would mean that the host used function pointers from a record it had not
                // recognised.
                for (const auto& linea : p->Registro()) EXPECT_EQ(linea, "main");
            }
        }
    }
    // A library without "main" (nor our own effect exports).
    Efecto e(LoadEffect(Ruta("vstprueba_sinmain").c_str(), 44100));
    Synth s(LoadSynth(Ruta("vstprueba_sinmain").c_str(), 44100));
    EXPECT_FALSE(e);
    EXPECT_FALSE(s);
    EXPECT_EQ(BibliotecasAbiertas(), abiertasAntes);
    EXPECT_FALSE(LoadEffect(nullptr, 44100));
    EXPECT_FALSE(LoadSynth(nullptr, 44100));
}

TEST(VstNombres, AnEffectIsNamedByItsFileWithoutTheLastExtension) {
    struct Caso {
        const char* ruta;
        const char* nombre;
    };
    // The extension starts at the last dot after the last separator of either kind. The dot in
    // "Plug.ins" belongs to a folder and is ignored, and a dot that opens the name, as in
    // ".hidden", does not start an extension.
    const Caso casos[] = {{"C:\\Plugins\\Reverb.dll", "Reverb"},
                          {"C:\\Plugins\\My.Reverb.v2.dll", "My.Reverb.v2"},
                          {"C:\\Plug.ins\\Reverb", "Reverb"},
                          {"C:\\Plugins\\.hidden", ".hidden"},
                          {"Reverb.dll", "Reverb"},
                          {"/usr/lib/vst/MaFreeverb-vst.so", "MaFreeverb-vst"},
                          {"", ""}};
    for (const Caso& c : casos) {
        char nombre[256];
        NombreEfectoVST(c.ruta, nombre, sizeof nombre);
        EXPECT_STREQ(nombre, c.nombre) << c.ruta;
    }
    // Cut to the buffer, never past it.
    const std::string largo = "C:\\" + std::string(600, 'x') + ".dll";
    char nombre[256];
    NombreEfectoVST(largo.c_str(), nombre, sizeof nombre);
    // 600 letters into 256 bytes leave 255 and the terminator.
    EXPECT_EQ(std::strlen(nombre), 255u);
}

TEST(VstNombres, ASynthKeepsItsPathWithoutTheLastExtension) {
    struct Caso {
        const char* ruta;
        const char* sin;
        const char* nombre;
    };
    // The same extension rule gives two results: the path that a song stores and the bare name.
    // "C:\Syn.ths\Piano" comes back whole, since its only dot is in the folder.
    const Caso casos[] = {{"C:\\Synths\\Piano.dll", "C:\\Synths\\Piano", "Piano"},
                          {"C:\\Synths\\Grand.Piano.dll", "C:\\Synths\\Grand.Piano", "Grand.Piano"},
                          {"C:\\Syn.ths\\Piano", "C:\\Syn.ths\\Piano", "Piano"},
                          {"Piano.dll", "Piano", "Piano"}};
    for (const Caso& c : casos) {
        char sin[256];
        char nombre[256];
        const std::string copia = c.ruta;
        ASSERT_TRUE(RutaSynthVST(copia.c_str(), sin, nombre, 256)) << c.ruta;
        EXPECT_STREQ(sin, c.sin);
        EXPECT_STREQ(nombre, c.nombre);
        EXPECT_EQ(copia, c.ruta) << "the caller's text is not written into";
    }
    // A path that does not fit the stored buffers is refused, not cut.
    const std::string largo = "C:\\" + std::string(300, 'x') + ".dll";
    char sin[256];
    char nombre[256];
    EXPECT_FALSE(RutaSynthVST(largo.c_str(), sin, nombre, 256));
}

TEST_F(VstHost, LoadedPluginsTakeTheirNamesAndPathsFromTheFile) {
    const std::string carpeta = CarpetaTemporal();
    const std::string efecto = carpeta + kSep + "My.Echo" + kExt;
    const std::string synth = carpeta + kSep + "Grand.Piano" + kExt;
    // Two files give two separate library images, each with its own state. That lets one be an
    // effect and the other a synth at the same time, which a single shared state could not.
    ASSERT_TRUE(Copia(p->ruta, efecto));
    ASSERT_TRUE(Copia(p->ruta, synth));
    {
        // These come first in the scope so that they are destroyed last, after the plug-ins below.
        // The whole scope has to end before the copies are removed, because Windows does not
        // delete a library that is loaded.
        Prueba pe(efecto);
        Prueba ps(synth);
        ASSERT_TRUE(pe.estado && ps.estado);
        ps.estado->categoria = 2;

        const std::string texto = efecto;
        Efecto e(LoadEffect(const_cast<char*>(texto.c_str()), 44100));
        ASSERT_TRUE(e);
        EXPECT_STREQ(e->GetName(), "My.Echo");
        EXPECT_EQ(std::string(e->GetPath()), efecto);
        EXPECT_EQ(texto, efecto);

        const std::string textoSynth = synth;
        Synth s(LoadSynth(textoSynth.c_str(), 44100));
        ASSERT_TRUE(s);
        EXPECT_STREQ(s->GetName(), "Grand.Piano");
        EXPECT_EQ(std::string(s->GetPath()), carpeta + kSep + "Grand.Piano");
        EXPECT_EQ(textoSynth, synth) << "the caller's text is not written into";

        // A song stores the path without extension; loading it back finds the library, also
        // through the trusted folders when the song came from another machine.
        Synth otra(LoadSynth(s->GetPath(), 44100));
        EXPECT_TRUE(otra);
        // The folder in the stored path does not exist here, so the load has to take the file name
        // and look for it in this list, adding the extension the song left out.
        PonCarpetasPlugins({carpeta});
        Synth guardada(LoadSynthGuardado("D:\\elsewhere\\Grand.Piano", 44100));
        EXPECT_TRUE(guardada);
        // This stored name keeps its ".dll". The load is required to succeed just on Windows,
        // because elsewhere the copy ends in ".so".
        Efecto efectoGuardado(LoadEffectGuardado("D:\\elsewhere\\My.Echo.dll", 44100));
#if defined(_WIN32)
        EXPECT_TRUE(efectoGuardado);
#endif
        // The list is shared by the whole process. Emptying it serves the check below and also
        // keeps this test's folder out of later ones.
        PonCarpetasPlugins({});
        Synth fuera(LoadSynthGuardado("D:\\elsewhere\\Grand.Piano", 44100));
        EXPECT_FALSE(fuera) << "only the trusted folders count";

        const std::string largo = carpeta + kSep + std::string(300, 'x') + kExt;
        EXPECT_FALSE(LoadSynth(largo.c_str(), 44100));
        e->SetName(std::string(1000, 'n').c_str());
        EXPECT_EQ(std::strlen(e->GetName()), 255u);
        s->SetName(std::string(1000, 'n').c_str());
        EXPECT_EQ(std::strlen(s->GetName()), 255u);
    }
    std::remove(efecto.c_str());
    std::remove(synth.c_str());
#if defined(_WIN32)
    RemoveDirectoryA(carpeta.c_str());
#else
    rmdir(carpeta.c_str());
#endif
}

TEST_F(VstHost, AnEffectStartsWithOpenAMainsCycleAndProgramZero) {
    Efecto e = CargaEfecto();
    ASSERT_TRUE(e);
    // The category comes before "open", and the rate and block size are sent again ahead of each
    // mains change. Program 0 is selected last, once the plug-in is running.
    const auto esperado = Une({{"main", "category", "open"},
                               kRegistroRate, {"mains 0"},
                               kRegistroRate, {"mains 0"},
                               kRegistroRate, {"mains 1"},
                               {"getprogram", "setprogram 0"}});
    EXPECT_EQ(p->Registro(), esperado);
    EXPECT_TRUE(e->on);
    EXPECT_EQ(DameRateVST(), 44100);

    // Switching resends rate and block size before mains; panic only switches mains off.
    p->Olvida();
    e->SetOn(false);
    e->Panic();
    e->TempoChanged();
    e->SetOn(true);
    // By call: SetOn(false) sends rate, block and "mains 0"; Panic adds the second "mains 0";
    // TempoChanged sends nothing; SetOn(true) sends rate, block and "mains 1".
    EXPECT_EQ(p->Registro(), Une({kRegistroRate, {"mains 0", "mains 0"}, kRegistroRate, {"mains 1"}}));

    p->Olvida();
    e->UnInit();
    EXPECT_EQ(p->Registro(), std::vector<std::string>{"close"});
    EXPECT_EQ(BibliotecasAbiertas(), abiertasAntes);
    e->Panic();
    e->UnInit();
    // The log still holds the single "close" from the first UnInit. A second one would mean a call
    // into a library that has already been given back.
    EXPECT_EQ(p->Registro(), std::vector<std::string>{"close"}) << "nothing is sent to a closed plug-in";
}

TEST_F(VstHost, AnInstrumentStartsWithItsOwnSequenceAndIsBoundToItsMidiAdapter) {
    Synth s = CargaSynth();
    ASSERT_TRUE(s);
    // Unlike an effect, an instrument gets an "editidle" after "open", and two "b0 7b 00"
    // messages, MIDI's all notes off, before mains goes on.
    const auto esperado = Une({{"main", "category", "open", "editidle"},
                               kRegistroRate, {"mains 0"},
                               kRegistroRate, {"mains 0"},
                               kRegistroRate,
                               {"event b0 7b 00", "event b0 7b 00", "mains 1", "getprogram", "setprogram 0"}});
    EXPECT_EQ(p->Registro(), esperado);
    EXPECT_TRUE(s->mains);
    EXPECT_EQ(s->DameMIDIOut()->DameSynth(), s.get());

    p->Olvida();
    s->DameMIDIOut()->PlayNoteInTail(60, 3, 100, 0);
    s->DameMIDIOut()->StopNoteInTail(60, 3, 0);
    s->SetMainsOn(false);
    s->SetMainsOn(true);
    // 60 is 3c and 100 is 64 in hexadecimal. The 3 passed to the adapter does not reach the status
    // byte, which stays 90 and 80. Switching an instrument's mains sends no rate or block size,
    // unlike an effect's SetOn.
    EXPECT_EQ(p->Registro(), (std::vector<std::string>{"event 90 3c 64", "event 80 3c 00", "mains 0", "mains 1"}));

    p->Olvida();
    s.reset();
    EXPECT_EQ(p->Registro(), std::vector<std::string>{"close"});
    EXPECT_EQ(BibliotecasAbiertas(), abiertasAntes);
}

TEST_F(VstHost, ASecondInitKeepsProgramParametersAndTheOnFlag) {
    Efecto e = CargaEfecto();
    Synth s;
    ASSERT_TRUE(e);
    e->SetParameter(1, 0.75f);
    // Switched off on purpose: a second Init that simply turned everything on would end with
    // "mains 1" below.
    e->SetOn(false);
    p->Olvida();
    EXPECT_EQ(e->Init(0, 0, 0, 48000), 0);
    // No "open" and no "setprogram", either of which could lose the parameter set above. The
    // plug-in is stopped, told the new rate and put back as it was, here off.
    EXPECT_EQ(p->Registro(), (std::vector<std::string>{"mains 0", "rate 48000", "block 1378", "mains 0"}));
    EXPECT_FLOAT_EQ(e->GetParameter(1), 0.75f);
    EXPECT_FALSE(e->on);
    EXPECT_EQ(DameRateVST(), 48000);
    // The effect has to be closed before Reinicia zeroes the state that it still counts itself in.
    e.reset();

    p->Reinicia();
    s = CargaSynth();
    ASSERT_TRUE(s);
    s->SetParameter(2, 0.5f);
    p->Olvida();
    EXPECT_EQ(s->Init(0, 0, 0, 48000), 0);
    // The same restart, but mains was on before, so it ends with "mains 1".
    EXPECT_EQ(p->Registro(), (std::vector<std::string>{"mains 0", "rate 48000", "block 1378", "mains 1"}));
    EXPECT_FLOAT_EQ(s->GetParameter(2), 0.5f);
    EXPECT_EQ(s->DameMIDIOut()->DameSynth(), s.get());
}

TEST_F(VstHost, NoteEventsGoThroughTheDispatcherAtOnceWithTheFullRecord) {
    Synth s = CargaSynth();
    ASSERT_TRUE(s);
    struct Caso {
        bool on;
        uint8_t nota, velocidad, detune;
        uint8_t midi[4];
        int8_t detuneEsperado, offVelocity;
    };
    // A note on repeats its velocity in offVelocity and carries the detune in its own field, not
    // in the MIDI bytes. A note off is a real 0x80 message with velocity 0, not a note on with
    // velocity 0.
    const Caso casos[] = {{true, 60, 100, 0, {0x90, 60, 100, 0}, 0, 100},
                          {true, 127, 1, 7, {0x90, 127, 1, 0}, 7, 1},
                          {false, 60, 0, 0, {0x80, 60, 0, 0}, 0, 0},
                          {false, 0, 0, 0, {0x80, 0, 0, 0}, 0, 0}};
    for (const Caso& c : casos) {
        p->Olvida();
        if (c.on)
            s->NoteOn(c.nota, c.velocidad, c.detune);
        else
            s->NoteOff(c.nota);
        // No Process has run in between, so the note was sent inside the call itself and not
        // queued for the next block. The plug-in logs the dispatcher call first and then the event
        // in it.
        ASSERT_EQ(p->estado->numLlamadas, 2) << "one dispatcher call, one event";
        const VxPruebaLlamada& d = p->estado->llamadas[0];
        EXPECT_EQ(d.tipo, kLlamadaDispatcher);
        EXPECT_EQ(d.opcode, effProcessEvents);
        const VxPruebaLlamada& ev = p->estado->llamadas[1];
        ASSERT_EQ(ev.tipo, kLlamadaEvento);
        EXPECT_EQ(ev.numEventos, 1);
        EXPECT_EQ(ev.value, 0) << "reserved";
        EXPECT_EQ(ev.ev[0], kEventMidi);
        EXPECT_EQ(ev.ev[1], 24);
        // The rest of the event header must be zero and not left over from an earlier note, since
        // a plug-in may act on it.
        for (int k = 2; k < 6; k++) EXPECT_EQ(ev.ev[k], 0) << k;
        for (int k = 0; k < 4; k++) EXPECT_EQ(ev.midi[k], c.midi[k]) << k;
        EXPECT_EQ(ev.detune, c.detuneEsperado);
        EXPECT_EQ(ev.offVelocity, c.offVelocity);
        EXPECT_EQ(ev.reservado1, 0);
        EXPECT_EQ(ev.reservado2, 0);
    }
}

// What an effect leaves in buf, in the words of the routing rules: a stereo output (two or more
// channels, the first two left and right) is interleaved over buf; a single output after silence
// or after a stereo input lands in the first `frames` floats and the rest keeps the input; a
// single output after a mono input is added onto that input in place.
std::vector<float> EsperadoEfecto(int nIn, int nOut, int clear, const std::vector<float>& buf, int frames) {
    // Reads from buf, the untouched input, and not from the result, so writing a stereo output
    // over it cannot disturb later frames. With a mono input both outputs hear that one channel:
    // for buf = {1, 2, ...} frame 0 gives 1001 and 2001, frame 1 gives 1002 and 2002.
    auto entrada = [&](int c, int i) -> float {
        if (nIn == 0 || clear == 1) return 0.0f;
        const int canal = c < nIn ? c : nIn - 1;
        if (nIn >= 2) return canal == 0 ? buf[2 * i] : canal == 1 ? buf[2 * i + 1] : 0.0f;
        return buf[i];
    };
    auto salida = [&](int c, int i) { return VxPruebaSalida(c, entrada(c, i)); };
    std::vector<float> r = buf;
    if (nOut >= 2) {
        for (int i = 0; i < frames; i++) {
            r[2 * i] = salida(0, i);
            r[2 * i + 1] = salida(1, i);
        }
    } else if (clear == 1 || nIn >= 2) {
        // Without any output channel the first floats become silence in this branch. With no
        // output, at most one input and clear 0, no branch applies and buf is left as it was.
        for (int i = 0; i < frames; i++) r[i] = nOut == 1 ? salida(0, i) : 0.0f;
    } else if (nOut == 1) {
        // The plug-in's output already contains the input, so a mono input counts twice: 1 becomes
        // 1 + (1 + 1000) = 1002. With no inputs it hears silence and the result is 1001.
        for (int i = 0; i < frames; i++) r[i] = buf[i] + salida(0, i);
    }
    return r;
}

TEST_F(VstHost, EffectChannelsAreRoutedForEveryCountOfInputsAndOutputs) {
    const int frames = 8;
    for (int nIn : {0, 1, 2, 4}) {
        for (int nOut : {0, 1, 2, 4}) {
            for (int clear : {0, 1}) {
                for (int replacing : {0, 1}) {
                    SCOPED_TRACE("inputs " + std::to_string(nIn) + " outputs " + std::to_string(nOut) + " clear " +
                                 std::to_string(clear) + " replacing " + std::to_string(replacing));
                    p->Reinicia();
                    p->estado->numInputs = nIn;
                    p->estado->numOutputs = nOut;
                    p->estado->soloReplacing = replacing;
                    // Made inside the innermost loop so that it is closed before the next
                    // Reinicia. The channel counts are also read at load, so they have to be set
                    // first.
                    Efecto e = CargaEfecto();
                    ASSERT_TRUE(e);
                    EXPECT_EQ(e->IsStereoIn(), nIn >= 2);
                    EXPECT_EQ(e->IsStereoOut(), nOut >= 2);
                    // Guard values past the block show that nothing is written beyond it.
                    std::vector<float> buf(2 * frames + 4);
                    for (size_t k = 0; k < buf.size(); k++) buf[k] = static_cast<float>(k + 1);
                    std::vector<float> esperado = EsperadoEfecto(nIn, nOut, clear, buf, frames);
                    p->Olvida();
                    EXPECT_EQ(e->Process(buf.data(), frames, clear), 1);
                    // Exact comparison works because the values are small whole numbers, which a
                    // float holds exactly. It covers the four guard values too.
                    EXPECT_EQ(buf, esperado);
                    const auto procesos = p->De(kLlamadaProcess);
                    ASSERT_EQ(procesos.size(), 1u);
                    EXPECT_EQ(procesos[0]->frames, frames);
                    // The log's value tells which process entry was called: 1 when the plug-in
                    // offers just the overwriting one. The expected buffer is the same either way,
                    // so the host has to hide the difference.
                    EXPECT_EQ(procesos[0]->value, replacing);
                    EXPECT_EQ(procesos[0]->sumaEntradasExtra, 0.0);
                    if (nOut >= 2) {
                        // If left and right shared one buffer, the second channel would be written
                        // over the first.
                        EXPECT_FALSE(procesos[0]->salidasIguales);
                    }
                }
            }
        }
    }
}

TEST_F(VstHost, AStereoInMonoOutEffectLeavesItsOutputFirstAndTheInputAfter) {
    p->estado->numInputs = 2;
    p->estado->numOutputs = 1;
    Efecto e = CargaEfecto();
    ASSERT_TRUE(e);
    float buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // L R L R ...
    e->Process(buf, 4, 0);
    // The left channel is 1, 3, 5, 7, and the plug-in adds 1000. Its four results are packed at
    // the front, while the last four floats keep the old interleaved input.
    const float esperado[8] = {1001, 1003, 1005, 1007, 5, 6, 7, 8};
    for (int i = 0; i < 8; i++) EXPECT_EQ(buf[i], esperado[i]) << i;
}

TEST_F(VstHost, InstrumentChannelsHearSilenceAndSkipOrClearDoNotCallThePlugin) {
    const int frames = 8;
    for (int nIn : {0, 1, 2, 4}) {
        for (int nOut : {0, 1, 2, 4}) {
            for (int clear : {0, 1}) {
                SCOPED_TRACE("inputs " + std::to_string(nIn) + " outputs " + std::to_string(nOut) + " clear " +
                             std::to_string(clear));
                p->Reinicia();
                p->estado->numInputs = nIn;
                p->estado->numOutputs = nOut;
                Synth s = CargaSynth();
                ASSERT_TRUE(s);
                std::vector<float> buf(2 * frames + 4);
                for (size_t k = 0; k < buf.size(); k++) buf[k] = static_cast<float>(k + 1);
                std::vector<float> esperado = buf;
                // With fewer than two outputs an instrument fills just the first 8 floats, even
                // when clearing. With no outputs and clear 0 nothing changes at all.
                const int valores = nOut >= 2 ? 2 * frames : frames;
                for (int k = 0; k < valores; k++) {
                    const int canal = nOut >= 2 ? k % 2 : 0;
                    if (clear == 1)
                        esperado[k] = 0.0f;
                    else if (nOut >= 2)
                        esperado[k] = VxPruebaSalida(canal, 0.0f);
                    else if (nOut == 1)
                        esperado[k] = buf[k] + VxPruebaSalida(0, 0.0f);
                }
                p->Olvida();
                EXPECT_EQ(s->Process(buf.data(), frames, clear), 1);
                EXPECT_EQ(buf, esperado);
                const auto procesos = p->De(kLlamadaProcess);
                // Clearing writes the silence without asking the instrument. An effect is still
                // called in that case, with silent inputs, so that its tail can go on.
                ASSERT_EQ(procesos.size(), clear == 1 ? 0u : 1u);
                if (clear == 0) {
                    EXPECT_EQ(procesos[0]->sumaEntradasExtra, 0.0);
                }

                // The skip flag: nothing rendered, nothing called, 0 returned.
                s->SetOn(true);
                std::vector<float> antes = buf;
                p->Olvida();
                EXPECT_EQ(s->Process(buf.data(), frames, 0), 0);
                EXPECT_EQ(buf, antes);
                EXPECT_TRUE(p->De(kLlamadaProcess).empty());
            }
        }
    }
}

TEST_F(VstHost, ABlockLongerThanTheChannelsIsCutToThem) {
    Efecto e = CargaEfecto();
    Synth s;
    ASSERT_TRUE(e);
    std::vector<float> buf(2 * 30000, 0.5f);
    p->Olvida();
    EXPECT_EQ(e->Process(buf.data(), 30000, 0), 1);
    ASSERT_EQ(p->De(kLlamadaProcess).size(), 1u);
    EXPECT_EQ(p->De(kLlamadaProcess)[0]->frames, CanalesVST::kMaxFrames);
    // This is the left sample of frame 25000, past the cut, so it must still hold the input. The
    // call returns 1 all the same, and the caller is not told that the block was shortened.
    EXPECT_EQ(buf[2 * 25000], 0.5f);
    e.reset();
    p->Reinicia();
    s = CargaSynth();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Process(buf.data(), 30000, 0), 1);
    // A block with no frames or no buffer returns 0, the same answer as a skipped instrument.
    EXPECT_EQ(s->Process(buf.data(), 0, 0), 0);
    EXPECT_EQ(s->Process(nullptr, 100, 0), 0);
}

TEST_F(VstHost, TextsParametersAndTheEditorGoToThePluginWithinBounds) {
    p->estado->largoPrograma = 200;
    p->estado->flags = kFlagHasEditor;
    Efecto e = CargaEfecto();
    ASSERT_TRUE(e);
    // Longer than the 50 bytes a plug-in is nominally allowed: still read whole.
    EXPECT_EQ(std::string(e->GetProgramName()), std::string(200, 'P'));
    EXPECT_EQ(e->GetNumParams(), 4);
    EXPECT_STREQ(e->GetParamName(3), "Param 3");
    e->SetParameter(3, 0.5f);
    EXPECT_STREQ(e->GetParamDisplay(3), "0.50");
    EXPECT_STREQ(e->GetParamLabel(3), "dB");
    EXPECT_FLOAT_EQ(e->GetParameter(3), 0.5f);
    // Indexes the plug-in does not have (a song may name more) never reach it.
    p->Olvida();
    // The plug-in reports 4 parameters, so 3 is the last valid index. The index just past the end
    // and negative ones are stopped in the host, with 0.0 or an empty text as the answer.
    e->SetParameter(4, 1.0f);
    e->SetParameter(-1, 1.0f);
    EXPECT_EQ(e->GetParameter(9), 0.0f);
    EXPECT_STREQ(e->GetParamName(4), "");
    EXPECT_STREQ(e->GetParamDisplay(-2), "");
    EXPECT_EQ(p->estado->numLlamadas, 0);

    EXPECT_TRUE(e->HasEditor());
    // The address of a local is enough for a window, because the log keeps just whether the
    // pointer was null.
    int ventana = 0;
    e->EditOpen(&ventana);
    e->EditIdle();
    e->EditClose();
    EXPECT_EQ(p->Registro(), (std::vector<std::string>{"editopen window", "editidle", "editclose"}));
    e.reset();

    p->Reinicia();
    // The longest name tried, 255 characters and a terminator. It has to be set after Reinicia,
    // which puts the length back to 10 and also clears the editor flag that is checked below.
    p->estado->largoPrograma = 255;
    Synth s = CargaSynth();
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->HasEditor());
    EXPECT_EQ(std::string(s->GetProgramName()), std::string(255, 'P'));
    EXPECT_STREQ(s->GetParamName(0), "Param 0");
    EXPECT_STREQ(s->GetParamLabel(0), "dB");
    EXPECT_EQ(s->GetNumParams(), 4);
    EXPECT_TRUE(s->IsStereoIn());
    EXPECT_TRUE(s->IsStereoOut());
}

TEST_F(VstHost, AnOwnerThatDestroysWithoutUnInitStillClosesThePlugin) {
    // A plain pointer is used because BorraEfecto would call UnInit first and hide what this test
    // looks at: the destructor alone must close the plug-in and give its library back.
    CEffect* e = LoadEffect(p->ruta.c_str(), 44100);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(p->estado->vivos, 1);
    delete e;
    EXPECT_EQ(p->estado->vivos, 0);
    EXPECT_EQ(BibliotecasAbiertas(), abiertasAntes);
}

}  // namespace
