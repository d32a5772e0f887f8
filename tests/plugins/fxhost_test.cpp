// The library effect host with the real effect libraries, loaded as the tracker loads them:
// shared objects natively, DLLs under wine.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugins/host/biblioteca.h"
#include "plugins/host/effect_dll.h"
#include "plugins/host/plugin.h"
#include "plugins/host/rutasplugin.h"

#if defined(_WIN32)
#include <direct.h>
#include <windows.h>
// The Windows C runtime spells these calls with a leading underscore, so the path tests below can
// use one spelling on both platforms.
#define chdir _chdir
#define getcwd _getcwd
#else
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
const char kSep = '\\';
const char* const kExt = ".dll";
#else
const char kSep = '/';
const char* const kExt = ".so";
#endif

// Windows cuts the running program's full path at its last backslash, so C:\t\prueba.exe gives
// C:\t\Plugins. Elsewhere the folder is the VX_FX_DIR macro, which has to be defined as a string
// when this file is compiled.
std::string CarpetaPlugins() {
#if defined(_WIN32)
    // The test's libraries sit in "Plugins" beside the test program.
    char exe[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string s(exe, n);
    return s.substr(0, s.find_last_of('\\')) + "\\Plugins";
#else
    return VX_FX_DIR;
#endif
}

// Joins folder, separator, base name and extension without checking that the file exists, so tests
// can also build paths to missing libraries with it.
std::string Ruta(const char* biblioteca) { return CarpetaPlugins() + kSep + biblioteca + kExt; }

struct Borra {
    void operator()(CEffect* e) const {
        if (e) e->UnInit();
        delete e;
    }
};
using Efecto = std::unique_ptr<CEffect, Borra>;

// A refused load gives an empty holder, so test it before use.
Efecto Carga(const char* biblioteca) { return Efecto(LoadEffect(Ruta(biblioteca).c_str(), 44100)); }

// Output for an impulse at value 0 over `valores` values, in mixer blocks of 1024 frames.
std::vector<float> Impulso(CEffect* e, int valores) {
    const int bloque = 1024;
    // The last call starts below `valores` but still handles a full block of 2048 values, so the
    // buffer needs spare room. For 30000 values it covers 28672 to 30719.
    std::vector<float> buf(valores + 2 * bloque, 0.0f);
    buf[0] = 1.0f;
    // Process works in place: the block is the input and is replaced by the output. The effect
    // keeps its state between calls, so an echo can come out in a later block than its impulse.
    for (int hecho = 0; hecho < valores; hecho += 2 * bloque) e->Process(&buf[hecho], bloque, 0);
    buf.resize(valores);
    return buf;
}

// The index counts single interleaved values, not stereo frames, so a delay of 100 frames appears
// at index 200. The comparison with zero is exact and also drops -0.0.
std::vector<std::pair<int, float>> NoCeros(const std::vector<float>& v) {
    std::vector<std::pair<int, float>> r;
    for (size_t i = 0; i < v.size(); i++)
        if (v[i] != 0.0f) r.push_back({static_cast<int>(i), v[i]});
    return r;
}

// `defecto` is the stored parameter value, while `texto` is how the library shows it in its unit:
// a stored 1.0 for the Delay of fx_delay reads 250.000000 ms.
struct Fila {
    const char* nombre;
    const char* unidad;
    float defecto;
    const char* texto;
};

// `fichero` is the base name that Ruta completes. It identifies the row, since `nombre` is the
// same for fx_echo and fx_delay.
struct Libreria {
    const char* fichero;
    const char* nombre;
    std::vector<Fila> filas;
};

TEST(EffectDLL, EachLibraryLoadsWithItsNameAndParameters) {
    const Libreria libs[] = {
        {"fx_flanger",
         "V@xor Simple Flanger",
         {{"LFO Type", "shp", 1.0f, "Triangle"},
          {"LFO Freq.", "hz", 0.02f, "0.200000"},
          {"LFO Depth", "%", 0.8f, "80.000000"},
          {"Feedback", "%", 0.5f, "50.000000"},
          {"Delay", "ms", 0.5f, "2.000000"}}},
        {"fx_chorus",
         "V@xor Simple Chorus",
         {{"LFO Type", "shp", 1.0f, "Triangle"},
          {"LFO Freq.", "hz", 0.02f, "0.200000"},
          {"LFO Depth", "%", 0.5f, "50.000000"},
          {"Wet", "%", 1.0f, "100.000000"},
          {"Delay", "ms", 1.0f, "4.000000"}}},
        {"fx_echo",
         "V@xor Simple Delay",
         {{"Delay 1", "ms", 0.1f, "148.600006"}, {"Delay 2", "ms", 0.2f, "297.200012"}, {"Wet", "%", 0.5f, "50.000000"}}},
        {"fx_delay", "V@xor Simple Delay", {{"Delay", "ms", 1.0f, "250.000000"}, {"Wet", "%", 0.75f, "75.000000"}}},
    };
    for (const Libreria& lib : libs) {
        SCOPED_TRACE(lib.fichero);
        const std::string ruta = Ruta(lib.fichero);
        Efecto e(LoadEffect(ruta.c_str(), 44100));
        ASSERT_TRUE(e);
        EXPECT_STREQ(e->GetName(), lib.nombre);
        EXPECT_STREQ(e->GetPath(), ruta.c_str());
        EXPECT_STREQ(e->GetProgramName(), "");
        EXPECT_TRUE(e->IsStereoIn());
        EXPECT_TRUE(e->IsStereoOut());
        EXPECT_FALSE(e->HasEditor());
        // Switched on by its own Init.
        EXPECT_TRUE(e->on);
        ASSERT_EQ(e->GetNumParams(), static_cast<int>(lib.filas.size()));
        for (size_t i = 0; i < lib.filas.size(); i++) {
            const int n = static_cast<int>(i);
            EXPECT_STREQ(e->GetParamName(n), lib.filas[i].nombre);
            EXPECT_STREQ(e->GetParamLabel(n), lib.filas[i].unidad);
            EXPECT_EQ(e->GetParameter(n), lib.filas[i].defecto);
            EXPECT_STREQ(e->GetParamDisplay(n), lib.filas[i].texto);
        }
    }
}

TEST(EffectDLL, ImpulseResponsesWithDefaultParameters) {
    Efecto delay = Carga("fx_delay");
    ASSERT_TRUE(delay);
    // The ring of 22050 interleaved values is 11025 frames, or 250 ms at 44100 Hz. The output
    // feeds back into it, so the second echo is 0.75 * 0.75 = 0.5625. The length of 44200 is just
    // enough to include it.
    EXPECT_EQ(NoCeros(Impulso(delay.get(), 44200)),
              (std::vector<std::pair<int, float>>{{0, 1.0f}, {22050, 0.75f}, {44100, 0.5625f}}));
    Efecto echo = Carga("fx_echo");
    ASSERT_TRUE(echo);
    // The two taps are separate and not fed back: 148.6 ms is about 13106 values and gives 0.5,
    // 297.2 ms is about 26213 and gives 0.25. A repeat of the first tap would land at 26212
    // instead.
    EXPECT_EQ(NoCeros(Impulso(echo.get(), 30000)),
              (std::vector<std::pair<int, float>>{{0, 1.0f}, {13106, 0.5f}, {26213, 0.25f}}));

    // A flanger without feedback and a chorus without wet signal leave the input as it was.
    std::vector<float> in(2 * 3000);
    for (size_t i = 0; i < in.size(); i++) in[i] = std::sin(0.01f * static_cast<float>(i)) * 0.5f;
    for (const char* lib : {"fx_flanger", "fx_chorus"}) {
        Efecto e = Carga(lib);
        ASSERT_TRUE(e);
        // Parameter 3 is Feedback in the flanger and Wet in the chorus. At zero either effect adds
        // exactly 0 to each value, which is why the buffers can be compared without a tolerance.
        e->SetParameter(3, 0.0f);
        std::vector<float> buf = in;
        e->Process(buf.data(), 3000, 0);
        EXPECT_EQ(buf, in) << lib;
    }
}

TEST(EffectDLL, ClearGivesSilentInputSoTheTailPlaysOut) {
    Efecto e = Carga("fx_delay");
    ASSERT_TRUE(e);
    std::vector<float> salida;
    std::vector<float> buf(2 * 1024, 0.0f);
    buf[0] = 1.0f;
    e->Process(buf.data(), 1024, 0);
    salida.insert(salida.end(), buf.begin(), buf.end());
    // Each pass appends 2048 values, so the loop ends at 45056 and the surplus is cut off below
    // before comparing.
    while (salida.size() < 44200) {
        // Whatever the bus holds, clear means silence in.
        std::fill(buf.begin(), buf.end(), 9.0f);
        // With the last argument at 1 the buffer is output only. If any of the 9.0 values reached
        // the delay line they would show up as extra entries in the list of non-zero values.
        e->Process(buf.data(), 1024, 1);
        salida.insert(salida.end(), buf.begin(), buf.end());
    }
    salida.resize(44200);
    EXPECT_EQ(NoCeros(salida), (std::vector<std::pair<int, float>>{{0, 1.0f}, {22050, 0.75f}, {44100, 0.5625f}}));
}

TEST(EffectDLL, BlocksAboveTheScratchGoInPieces) {
    Efecto e = Carga("fx_delay");
    ASSERT_TRUE(e);
    e->SetParameter(0, 0.3f);  // a ring of 6615 values: echoes inside one long block
    // Three full pieces and a partial one of 100 frames, so both the repeated step and the
    // remainder are exercised.
    const int frames = 3 * CEffectDLL::kMaxFrames + 100;
    std::vector<float> largo(2 * frames, 0.0f);
    largo[0] = 1.0f;
    e->Process(largo.data(), frames, 0);
    Efecto f = Carga("fx_delay");
    f->SetParameter(0, 0.3f);
    std::vector<float> trozos(2 * frames, 0.0f);
    trozos[0] = 1.0f;
    // The same impulse fed in calls of 1000 frames, the last one shorter. The results must match
    // bit for bit, because where a block is split may not affect the delay line.
    for (int hecho = 0; hecho < frames; hecho += 1000) f->Process(&trozos[2 * hecho], std::min(1000, frames - hecho), 0);
    EXPECT_EQ(largo, trozos);
    // 0.3 of the full 22050 values is 6615, where the first echo arrives at the default Wet of
    // 0.75.
    EXPECT_FLOAT_EQ(largo[6615], 0.75f);
}

// The system maps a library file once per process, so static data inside it is shared by both
// slots. Both effects exist before `a` plays, so a shared line would make `b` sound on silent
// input, or make `a` differ from an effect running alone.
TEST(EffectDLL, TwoSlotsWithTheSameEffectKeepTheirOwnLines) {
    for (const char* lib : {"fx_flanger", "fx_chorus", "fx_echo", "fx_delay"}) {
        Efecto a = Carga(lib), b = Carga(lib);
        ASSERT_TRUE(a && b);
        const std::vector<float> ra = Impulso(a.get(), 30000);
        std::vector<float> silencio(2 * 15000, 0.0f);
        b->Process(silencio.data(), 15000, 0);
        EXPECT_TRUE(NoCeros(silencio).empty()) << lib;
        Efecto solo = Carga(lib);
        EXPECT_EQ(ra, Impulso(solo.get(), 30000)) << lib;
    }
}

// The module loader sets the stored values after LoadEffect's Init; the mixer then runs Init
// again when it takes the effect.
TEST(EffectDLL, ASecondInitKeepsParametersAndTheOnFlag) {
    Efecto e = Carga("fx_delay");
    ASSERT_TRUE(e);
    e->SetParameter(0, 0.5f);
    e->SetParameter(1, 0.25f);
    // Loading leaves the effect on, so only an off flag can show that the second Init did not
    // switch it on again.
    e->SetOn(false);
    // The rate differs from the one used at load, yet the echo expected below stays at 0.5 * 22050
    // = 11025 values: the ring length does not follow the rate.
    EXPECT_EQ(e->Init(0, 0, 0, 48000), 0);
    EXPECT_EQ(e->GetParameter(0), 0.5f);
    EXPECT_EQ(e->GetParameter(1), 0.25f);
    EXPECT_FALSE(e->on);
    // Audio state starts again: a fresh impulse response with the stored values.
    EXPECT_EQ(NoCeros(Impulso(e.get(), 11100)), (std::vector<std::pair<int, float>>{{0, 1.0f}, {11025, 0.25f}}));
}

TEST(EffectDLL, EachObjectUnloadsItsLibraryExactlyOnce) {
    // The count covers the whole process, so every check is relative to what was open when the
    // test began.
    const int antes = BibliotecasAbiertas();
    {
        CEffect* e = LoadEffect(Ruta("fx_echo").c_str(), 44100);
        ASSERT_TRUE(e);
        EXPECT_EQ(BibliotecasAbiertas(), antes + 1);
        e->UnInit();
        EXPECT_EQ(BibliotecasAbiertas(), antes);
        // A repeated UnInit, and the delete after it, must not release the library a second time,
        // or the count would fall below `antes`.
        e->UnInit();
        delete e;
        EXPECT_EQ(BibliotecasAbiertas(), antes);
    }
    {
        // Destroyed without UnInit, as a refused slot is.
        CEffect* e = LoadEffect(Ruta("fx_echo").c_str(), 44100);
        ASSERT_TRUE(e);
        delete e;
        EXPECT_EQ(BibliotecasAbiertas(), antes);
    }
    {
        // Loading again into the same object gives the first library back.
        CEffectDLL e;
        ASSERT_TRUE(e.Load(Ruta("fx_echo").c_str()));
        ASSERT_TRUE(e.Load(Ruta("fx_delay").c_str()));
        // One more than at the start, not two: the second Load released fx_echo. Two parameters
        // confirm that fx_delay is the one in place, since fx_echo has three.
        EXPECT_EQ(BibliotecasAbiertas(), antes + 1);
        EXPECT_EQ(e.GetNumParams(), 2);
    }
    EXPECT_EQ(BibliotecasAbiertas(), antes);
}

TEST(EffectDLL, BrokenLibrariesAreRefusedAndUnloaded) {
    const int antes = BibliotecasAbiertas();
    // Every refusal has to return null and also leave the open count unchanged, including when the
    // file could be opened and was rejected afterwards.
    for (const char* lib : {"fxprueba_v2", "fxprueba_sindestroy", "fxprueba_sinobjeto", "no_such_library"}) {
        EXPECT_EQ(LoadEffect(Ruta(lib).c_str(), 44100), nullptr) << lib;
        EXPECT_EQ(BibliotecasAbiertas(), antes) << lib;
    }
    EXPECT_EQ(LoadEffect(nullptr, 44100), nullptr);
    EXPECT_EQ(LoadSynth(nullptr, 44100), nullptr);
    // The broken ones are there: only their contract is wrong.
    void* h = AbreBiblioteca(Ruta("fxprueba_v2").c_str());
    EXPECT_NE(h, nullptr);
    CierraBiblioteca(h);
}

TEST(EffectDLL, CallSequenceAndBufferConvention) {
    // Held open here so that its record outlives the effect.
    void* h = AbreBiblioteca(Ruta("fxprueba").c_str());
    ASSERT_TRUE(h);
    // The symbol lookup carries no type information, so these casts must match the signatures the
    // test library exports.
    auto registro = reinterpret_cast<const char* (*)()>(BuscaSimbolo(h, "PruebaRegistro"));
    auto entrada = reinterpret_cast<const float* (*)()>(BuscaSimbolo(h, "PruebaUltimaEntrada"));
    ASSERT_TRUE(registro && entrada);
    // The library's record only grows, so its text so far is copied and later checks look just at
    // what follows it.
    const std::string inicio = registro();
    CEffect* e = LoadEffect(Ruta("fxprueba").c_str(), 44100);
    ASSERT_TRUE(e);
    // Name before anything else, then exactly one Reset (switched on) before Init.
    EXPECT_EQ(std::string(registro()).substr(inicio.size()), "NRI");
    // The name is kept to 255 characters.
    EXPECT_EQ(std::strlen(e->GetName()), 255u);
    EXPECT_EQ(std::string(e->GetName()).substr(0, 12), "Test effect ");

    float buf[4] = {1, 2, 3, 4};
    EXPECT_EQ(e->Process(buf, 2, 0), 1);
    EXPECT_EQ(std::vector<float>(buf, buf + 4), (std::vector<float>{2, 4, 6, 8}));
    // The buffer still holds 2, 4, 6, 8 from the previous call, so the zeros the library reports
    // can only come from the clear argument.
    EXPECT_EQ(e->Process(buf, 2, 1), 1);
    EXPECT_EQ(std::vector<float>(entrada(), entrada() + 4), (std::vector<float>{0, 0, 0, 0}));
    e->SetOn(false);
    e->SetOn(true);
    e->UnInit();
    delete e;
    // After NRI come two P for the Process calls, one R for the off and on pair, and one D for
    // UnInit. The delete adds nothing.
    EXPECT_EQ(std::string(registro()).substr(inicio.size()), "NRIPPRD");
    CierraBiblioteca(h);
}

// Indexes outside what each call may ask for: song files and the rack page can carry any.
std::vector<int> IndicesFuera(int cuenta) { return {-1, cuenta, cuenta + 1, 1000, INT_MAX, INT_MIN}; }

TEST(EffectDLL, TheLibraryIsAskedOnlyForIndexesBelowItsCount) {
    void* h = AbreBiblioteca(Ruta("fxprueba").c_str());
    ASSERT_TRUE(h);
    auto parametros = reinterpret_cast<const char* (*)()>(BuscaSimbolo(h, "PruebaParametros"));
    ASSERT_TRUE(parametros);
    Efecto e = Carga("fxprueba");
    ASSERT_TRUE(e);
    ASSERT_EQ(e->GetNumParams(), 1);
    e->SetParameter(0, 0.5f);
    for (int i : IndicesFuera(e->GetNumParams())) {
        SCOPED_TRACE(i);
        // The record's length is taken before the calls, so an empty tail afterwards proves that
        // none was passed on. The host itself answers with 0 or an empty text.
        const size_t desde = std::strlen(parametros());
        e->SetParameter(i, 0.75f);
        EXPECT_EQ(e->GetParameter(i), 0.0f);
        EXPECT_STREQ(e->GetParamName(i), "");
        EXPECT_STREQ(e->GetParamDisplay(i), "");
        EXPECT_STREQ(e->GetParamLabel(i), "");
        EXPECT_EQ(std::string(parametros()).substr(desde), "");
    }
    // The one real parameter kept its value and still answers.
    const size_t desde = std::strlen(parametros());
    EXPECT_EQ(e->GetParameter(0), 0.5f);
    EXPECT_STREQ(e->GetParamName(0), "Level");
    EXPECT_STREQ(e->GetParamDisplay(0), "x");
    EXPECT_STREQ(e->GetParamLabel(0), "u");
    // One entry per call in the order made: value, name, text and unit, each with its index.
    EXPECT_EQ(std::string(parametros()).substr(desde), "G0 n0 t0 u0 ");
    e.reset();
    CierraBiblioteca(h);
}

TEST(EffectDLL, ALibraryWithoutTextsShowsEmptyOnes) {
    Efecto e = Carga("fxprueba_textosnulos");
    ASSERT_TRUE(e);
    ASSERT_EQ(e->GetNumParams(), 1);
    // The host has to answer with real empty strings, so that callers can print them without
    // checking for null.
    const char* textos[] = {e->GetParamName(0), e->GetParamDisplay(0), e->GetParamLabel(0)};
    for (const char* t : textos) {
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t, "");
    }
}

#if defined(_WIN32)
// Hosts that bind by number find the same three functions as those that bind by name.
TEST(EffectDLL, ExportsCarryTheNumbersOneTwoThree) {
    for (const char* lib : {"fx_flanger", "fx_chorus", "fx_echo", "fx_delay"}) {
        HMODULE h = LoadLibraryA(Ruta(lib).c_str());
        ASSERT_TRUE(h) << lib;
        const char* const nombres[] = {"GetVexorFXVersion", "CreateVexorFX", "DestroyVexorFX"};
        for (int i = 0; i < 3; i++) {
            FARPROC porNombre = GetProcAddress(h, nombres[i]);
            EXPECT_NE(porNombre, nullptr) << lib << " " << nombres[i];
            // MAKEINTRESOURCEA puts the number where a name pointer would go, which GetProcAddress
            // reads as an ordinal. The order of `nombres` is therefore part of the check: entry 0
            // is number 1.
            EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(i + 1)), porNombre) << lib << " " << nombres[i];
        }
        FreeLibrary(h);
    }
}
#endif

TEST(PluginPaths, LibrariesLoadAfterTheSearchIsNarrowedAtStartUp) {
    PreparaCargaBibliotecas();
    Efecto e = Carga("fx_chorus");
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->GetName(), "V@xor Simple Chorus");
    // A bare name is the current folder's file, as picked, not a search.
    char cwd[4096];
    // The current folder belongs to the whole process, so it is saved here and put back at the end
    // for the tests that follow.
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(CarpetaPlugins().c_str()), 0);
    const std::string nombre = std::string("fx_echo") + kExt;
#if defined(_WIN32)
    Efecto aqui(LoadEffect(nombre.c_str(), 44100));
    EXPECT_TRUE(aqui);
#endif
    EXPECT_EQ(chdir(cwd), 0);
}

// Both slashes and the drive colon end a folder part on every platform, and only what follows the
// last one is kept. Network and device paths are refused whole, even with a good file name at the
// end, and a path without a file name gives an empty string.
TEST(PluginPaths, StoredPathsAreReducedToAFileName) {
    struct Caso {
        const char* guardado;
        const char* nombre;
    };
    const Caso casos[] = {
        {"C:\\Program Files\\V@xor\\Plugins\\fx_delay.dll", "fx_delay.dll"},
        {"fx_delay.dll", "fx_delay.dll"},
        {"C:fx_delay.dll", "fx_delay.dll"},
        {"../../fx_delay.dll", "fx_delay.dll"},
        {"\\\\host\\share\\fx_delay.dll", ""},
        {"//host/share/fx_delay.dll", ""},
        {"\\\\?\\C:\\fx_delay.dll", ""},
        {"C:\\Plugins\\", ""},
        {"..", ""},
        {"", ""},
    };
    for (const Caso& c : casos) EXPECT_EQ(NombrePluginGuardado(c.guardado), c.nombre) << c.guardado;
    EXPECT_EQ(NombrePluginGuardado(nullptr), "");
}

TEST(PluginPaths, SongLibrariesComeOnlyFromTheTrustedFolders) {
    const std::string fichero = std::string("fx_delay") + kExt;
    // The folder list is shared by the process, so it is kept here and restored as the last step.
    const std::vector<std::string> guardadas = DameCarpetasPlugins();

    // The stored path names some other machine's folder: found by name in the plug-in folder.
    PonCarpetasPlugins({CarpetaPlugins() + kSep + "missing", CarpetaPlugins()});
    // A Windows path on every platform, with only the extension following the build. The first
    // folder in the list does not exist, so the lookup has to go on to the second.
    const std::string guardado = std::string("D:\\Music\\Effects\\") + fichero;
    EXPECT_EQ(ResuelvePluginGuardado(guardado.c_str()), CarpetaPlugins() + kSep + fichero);
    Efecto e(LoadEffectGuardado(guardado.c_str(), 44100));
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->GetName(), "V@xor Simple Delay");
    // The same file name that has just loaded is refused when the stored path is a network one, so
    // the prefix alone decides.
    EXPECT_EQ(LoadEffectGuardado((std::string("\\\\host\\share\\") + fichero).c_str(), 44100), nullptr);
    EXPECT_EQ(LoadEffectGuardado("D:\\Music\\no_such_effect.dll", 44100), nullptr);

    // With no trusted folder nothing loads, not even from the current folder.
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(CarpetaPlugins().c_str()), 0);
    PonCarpetasPlugins({});
    // The file is present in the current folder under this very name, so null here shows that only
    // the folder list counts.
    EXPECT_EQ(LoadEffectGuardado(fichero.c_str(), 44100), nullptr);
    EXPECT_EQ(chdir(cwd), 0);
    PonCarpetasPlugins(guardadas);
}

}  // namespace
