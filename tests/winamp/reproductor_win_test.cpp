// A test player of our own for in_vexor.dll: it loads the library as a Winamp 2 player does,
// fills the player's side of the record with recorders and a recording output plug-in, and
// checks what the plug-in asks of them and what it plays.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/sndplayer.h"
#include "tests/winamp/cancion_winamp.h"
#include "winamp/winamp_layer.h"

namespace {

// Gives the folder without a trailing separator, so callers append "\\name" themselves:
// "C:\\t\\prueba.exe" gives "C:\\t".
std::string CarpetaExe() {
    char exe[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string s(exe, n);
    return s.substr(0, s.find_last_of("\\/"));
}

// Everything the plug-in asks of the player, in order.
struct Registro {
    // Guards the three containers below, which the plug-in's decode thread fills while the test
    // thread reads them. The atomics are read and written without it.
    std::mutex cerrojo;
    std::vector<std::string> llamadas;
    std::vector<uint8_t> escrito;
    std::vector<int> sellos;  // SAAddPCMData time stamps
    // Bytes that CanWrite answers. The default, 1048576, is far above a 2304-byte block, so the
    // plug-in does not have to wait for room; 0 holds it back while it is still playing.
    std::atomic<int> libre{1 << 20};
    // What IsPlaying answers. While it is 1 the output claims to have sound left, which keeps the
    // plug-in from reporting the end of the file.
    std::atomic<int> sonando{1};
    std::atomic<int> preguntassonando{0};
    // Counts Write, CanWrite and IsPlaying, the calls too frequent to list in llamadas. A value
    // that stands still shows that the decode thread no longer reaches the output.
    std::atomic<int> llamadassalida{0};
    std::atomic<int> flushes{0};
    std::atomic<int> tiemposalida{0};
    std::atomic<int> tiempoescrito{0};
    // What Open answers. A value of 0 or more comes back in SAVSAInit, and a negative one makes
    // Open a failure. It is not atomic, so set it before Play.
    int latencia = 123;

    void Anota(const std::string& s) {
        std::lock_guard<std::mutex> g(cerrojo);
        llamadas.push_back(s);
    }
    // Hands out a copy made under the lock, as the two getters below do, so a test can walk the
    // result while the decode thread goes on appending.
    std::vector<std::string> Llamadas() {
        std::lock_guard<std::mutex> g(cerrojo);
        return llamadas;
    }
    std::vector<uint8_t> Escrito() {
        std::lock_guard<std::mutex> g(cerrojo);
        return escrito;
    }
    std::vector<int> Sellos() {
        std::lock_guard<std::mutex> g(cerrojo);
        return sellos;
    }
    // Empties the lists only. The counters and the answers keep their values, so a test either
    // resets those itself or compares against a count taken earlier.
    void Limpia() {
        std::lock_guard<std::mutex> g(cerrojo);
        llamadas.clear();
        escrito.clear();
        sellos.clear();
    }
};
// The record's entries are plain functions with no context argument, so they find the running
// test's Registro here. SetUp sets it before the library loads and TearDown clears it after the
// library is freed.
Registro* reg = nullptr;

// Turns a call into one comparable string: Texto("Pause", {1}) gives "Pause(1)", and several
// values are joined by commas without spaces.
std::string Texto(const char* nombre, std::initializer_list<int> v) {
    std::string s = nombre;
    s += "(";
    bool primero = true;
    for (int x : v) {
        if (!primero) s += ",";
        s += std::to_string(x);
        primero = false;
    }
    return s + ")";
}

// The recording output plug-in.
void __cdecl OutNada(HWND) {}
void __cdecl OutVacio() {}
int __cdecl OutOpen(int rate, int canales, int bits, int buf, int pre) {
    reg->Anota(Texto("Open", {rate, canales, bits, buf, pre}));
    return reg->latencia;
}
void __cdecl OutClose() { reg->Anota("Close"); }
// Keeps the bytes in arrival order across calls, so escrito ends up as one continuous stream that
// can be compared with the engine's own mix.
int __cdecl OutWrite(char* datos, int bytes) {
    reg->llamadassalida++;
    std::lock_guard<std::mutex> g(reg->cerrojo);
    reg->escrito.insert(reg->escrito.end(), datos, datos + bytes);
    return 0;
}
int __cdecl OutCanWrite() {
    reg->llamadassalida++;
    return reg->libre.load();
}
int __cdecl OutIsPlaying() {
    reg->llamadassalida++;
    reg->preguntassonando++;
    return reg->sonando.load();
}
int __cdecl OutPause(int p) {
    reg->Anota(Texto("Pause", {p}));
    return 0;
}
void __cdecl OutSetVolume(int v) { reg->Anota(Texto("SetVolume", {v})); }
void __cdecl OutSetPan(int p) { reg->Anota(Texto("SetPan", {p})); }
// The entry is noted before the counter rises, so a test that waits on flushes finds the matching
// "Flush(...)" already in the list.
void __cdecl OutFlush(int t) {
    reg->Anota(Texto("Flush", {t}));
    reg->flushes++;
}
int __cdecl OutGetOutputTime() { return reg->tiemposalida.load(); }
int __cdecl OutGetWrittenTime() { return reg->tiempoescrito.load(); }

// The player's own entries of the input record.
void __cdecl SAVSAInit(int latencia, int rate) { reg->Anota(Texto("SAVSAInit", {latencia, rate})); }
void __cdecl SAVSADeInit() { reg->Anota("SAVSADeInit"); }
void __cdecl SAAddPCMData(void*, int canales, int bits, int sello) {
    std::lock_guard<std::mutex> g(reg->cerrojo);
    // Pushes straight into llamadas because Anota would lock cerrojo again, and a std::mutex must
    // not be locked twice by the same thread.
    if (canales != 2 || bits != 16) reg->llamadas.push_back("SAAddPCMData with a wrong format");
    reg->sellos.push_back(sello);
}
int __cdecl SAGetMode() { return 0; }
void __cdecl SAAdd(void*, int, int) {}
void __cdecl VSAAddPCMData(void*, int canales, int bits, int) {
    if (canales != 2 || bits != 16) reg->Anota("VSAAddPCMData with a wrong format");
}
int __cdecl VSAGetMode(int*, int*) { return 0; }
void __cdecl VSAAdd(void*, int) {}
void __cdecl VSASetInfo(int rate, int canales) { reg->Anota(Texto("VSASetInfo", {rate, canales})); }
int __cdecl DspActivo() { return 0; }
// Returns the frame count unchanged, as a DSP that does nothing would, so the written bytes stay
// equal to the mix.
int __cdecl DspMuestras(short*, int frames, int, int, int) { return frames; }
void __cdecl SetInfo(int a, int b, int c, int d) { reg->Anota(Texto("SetInfo", {a, b, c, d})); }

// The player's main window, which counts the end-of-file messages.
std::atomic<int> finesfichero{0};
// Runs on the thread that created the window, and only while that thread handles its messages.
// finesfichero therefore cannot rise unless the test is inside Espera or Bombea.
LRESULT CALLBACK VentanaProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_WA_MPEG_EOF) {
        finesfichero++;
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

// Counts this process's threads, or gives -1 when no snapshot can be taken. The tests compare
// counts from before and after a call to see whether the decode thread exists.
int HilosDelProceso() {
    HANDLE foto = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (foto == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 t{};
    // Thread32First fails unless dwSize is filled in first.
    t.dwSize = sizeof t;
    int n = 0;
    // The snapshot holds the threads of the whole system, whatever process id is passed, so each
    // entry is matched by its owner.
    for (BOOL ok = Thread32First(foto, &t); ok; ok = Thread32Next(foto, &t))
        if (t.th32OwnerProcessID == GetCurrentProcessId()) n++;
    CloseHandle(foto);
    return n;
}

// The message box a call opens, read and closed from this thread.
struct Caja {
    std::string titulo;
    std::vector<std::string> textos;
};
// Looks for a visible top-level window of this process with class "#32770", the system's dialog
// class, which message boxes use. It stores the handle through l and returns FALSE to stop the
// enumeration; TRUE moves on to the next window.
BOOL CALLBACK BuscaCaja(HWND h, LPARAM l) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    char clase[64] = {};
    GetClassNameA(h, clase, sizeof clase);
    if (pid != GetCurrentProcessId() || std::strcmp(clase, "#32770") != 0 || !IsWindowVisible(h)) return TRUE;
    *reinterpret_cast<HWND*>(l) = h;
    return FALSE;
}
// Collects the text of each child control, so textos holds button captions as well as the message
// itself. Texts longer than 511 characters are cut.
BOOL CALLBACK LeeHijo(HWND hijo, LPARAM l) {
    char t[512] = {};
    GetWindowTextA(hijo, t, sizeof t);
    reinterpret_cast<Caja*>(l)->textos.push_back(t);
    return TRUE;
}
HWND CajaDelProceso() {
    HWND h = nullptr;
    EnumWindows(BuscaCaja, reinterpret_cast<LPARAM>(&h));
    return h;
}
// A message box blocks its caller until it is closed, so abre runs on a thread of its own while
// this one looks for the box, up to 1000 times with 10 ms between tries, about 10 s. If none
// appears, the test is marked failed and an empty Caja comes back.
Caja LeeCaja(const std::function<void()>& abre) {
    std::thread hilo(abre);
    Caja c;
    HWND h = nullptr;
    for (int i = 0; i < 1000 && !h; i++) {
        h = CajaDelProceso();
        if (!h) Sleep(10);
    }
    if (!h) {
        // Joining here could wait forever on a call that does not return, and destroying a thread
        // that is still joinable would terminate the process.
        hilo.detach();
        ADD_FAILURE() << "no message box";
        return c;
    }
    char texto[512] = {};
    GetWindowTextA(h, texto, sizeof texto);
    c.titulo = texto;
    EnumChildWindows(h, LeeHijo, reinterpret_cast<LPARAM>(&c));
    // Has the effect of pressing OK. It is sent only after the title and the texts have been read,
    // since the window is gone afterwards.
    PostMessageA(h, WM_COMMAND, IDOK, 0);
    // Once joined, whatever abre stored, such as the InfoBox answer, can be read by the caller.
    hilo.join();
    return c;
}
bool Contiene(const Caja& c, const std::string& texto) {
    return std::find(c.textos.begin(), c.textos.end(), texto) != c.textos.end();
}

// Plays the part of the host program for one test: SetUp loads the library and gets its record,
// Rellena fills in the player's side, and then the test makes the calls a player would. The order
// is Rellena, Init, any number of Play and Stop, and Quit.
class InVexorPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        reg = &registro;
        finesfichero = 0;
        biblioteca = LoadLibraryA((CarpetaExe() + "\\in_vexor.dll").c_str());
        ASSERT_TRUE(biblioteca) << GetLastError();
        auto dame = reinterpret_cast<winampGetInModule2Fn>(
            reinterpret_cast<void*>(GetProcAddress(biblioteca, "winampGetInModule2")));
        ASSERT_TRUE(dame);
        mod = dame();
        ASSERT_TRUE(mod);

        WNDCLASSA clase{};
        clase.lpfnWndProc = VentanaProc;
        clase.hInstance = GetModuleHandleA(nullptr);
        clase.lpszClassName = "VxReproductorPrueba";
        // The class stays registered between tests, so from the second test on this call fails and
        // CreateWindowA uses the earlier registration. That is why its result is not checked.
        RegisterClassA(&clase);
        ventana = CreateWindowA("VxReproductorPrueba", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, clase.hInstance, nullptr);
        ASSERT_TRUE(ventana);

        carpeta = CarpetaTemporal("vx_inv");
        ruta = carpeta + "\\tune.vqm";
        ASSERT_TRUE(CancionWinamp::Guarda(ruta, "Deep Blue"));
    }
    // Runs even when an ASSERT stopped SetUp halfway, hence the null checks. The library goes
    // first, while the window and reg that its calls use still exist. Files go before folders,
    // because RemoveDirectoryA removes only empty ones.
    void TearDown() override {
        if (biblioteca) FreeLibrary(biblioteca);
        if (ventana) DestroyWindow(ventana);
        for (const std::string& f : borrar) DeleteFileA(f.c_str());
        DeleteFileA(ruta.c_str());
        for (auto c = carpetas.rbegin(); c != carpetas.rend(); ++c) RemoveDirectoryA(c->c_str());
        reg = nullptr;
    }

    // GetTempPathA ends its answer with a backslash, so the name follows directly. The process id
    // keeps simultaneous runs apart: "vx_inv" in process 1234 gives "vx_inv_1234". The folder is
    // remembered for TearDown.
    std::string CarpetaTemporal(const char* nombre) {
        char tmp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, tmp);
        std::string c = std::string(tmp) + nombre + "_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(c.c_str(), nullptr);
        carpetas.push_back(c);
        return c;
    }

    // What a player does before Init: its window, its instance, its output plug-in and its own
    // entries of the record.
    void Rellena() {
        salida = Out_Module{};
        salida.version = OUT_VER;
        salida.Config = OutNada;
        salida.About = OutNada;
        salida.Init = OutVacio;
        salida.Quit = OutVacio;
        salida.Open = OutOpen;
        salida.Close = OutClose;
        salida.Write = OutWrite;
        salida.CanWrite = OutCanWrite;
        salida.IsPlaying = OutIsPlaying;
        salida.Pause = OutPause;
        salida.SetVolume = OutSetVolume;
        salida.SetPan = OutSetPan;
        salida.Flush = OutFlush;
        salida.GetOutputTime = OutGetOutputTime;
        salida.GetWrittenTime = OutGetWrittenTime;
        mod->hMainWindow = ventana;
        mod->hDllInstance = biblioteca;
        mod->SAVSAInit = SAVSAInit;
        mod->SAVSADeInit = SAVSADeInit;
        mod->SAAddPCMData = SAAddPCMData;
        mod->SAGetMode = SAGetMode;
        mod->SAAdd = SAAdd;
        mod->VSAAddPCMData = VSAAddPCMData;
        mod->VSAGetMode = VSAGetMode;
        mod->VSAAdd = VSAAdd;
        mod->VSASetInfo = VSASetInfo;
        mod->dsp_isactive = DspActivo;
        mod->dsp_dosamples = DspMuestras;
        mod->SetInfo = SetInfo;
        // The record keeps a pointer to the fixture's own member, which outlives the library
        // because TearDown frees that before the fixture is destroyed.
        mod->outMod = &salida;
    }

    // Pumps the window's messages until cond holds or 10 s pass.
    bool Espera(const std::function<bool()>& cond) {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < fin) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            // Checked after the pending messages are handled, so an end-of-file message that has
            // just arrived counts in this round.
            if (cond()) return true;
            Sleep(5);
        }
        return false;
    }
    // Lets the full time pass with messages flowing and does not leave early. It serves the checks
    // that something has not happened, which need a waiting period instead of a condition.
    void Bombea(int ms) {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < fin) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            Sleep(5);
        }
    }
    // Plays the file to its end and until the output has played it all; the bytes written.
    std::vector<uint8_t> HastaElFinal(const std::string& fichero) {
        // Everything is reset before Play, since the decode thread may start using these values at
        // once. With sonando still 0 from an earlier run, the end could be reported before the
        // test has checked that it is held back.
        registro.Limpia();
        registro.sonando = 1;
        registro.preguntassonando = 0;
        finesfichero = 0;
        EXPECT_EQ(mod->Play(fichero.c_str()), 0);
        // The output is asked whether it still plays only once the song has ended.
        EXPECT_TRUE(Espera([&] { return registro.preguntassonando.load() > 2; }));
        Bombea(50);
        EXPECT_EQ(finesfichero.load(), 0) << "the end comes only after the output has played everything";
        // Now the output claims to have finished, which lets the plug-in report the end. The
        // pumping after the first message would reveal a second one.
        registro.sonando = 0;
        EXPECT_TRUE(Espera([&] { return finesfichero.load() > 0; }));
        Bombea(100);
        EXPECT_EQ(finesfichero.load(), 1);
        mod->Stop();
        return registro.Escrito();
    }

    // The same file as the engine mixes it by itself in this process, as 16-bit bytes.
    std::vector<uint8_t> MezclaPropia(const std::string& fichero) {
        C_SndPlayer propio;
        EXPECT_EQ(propio.Init(nullptr, 2, 0, nullptr, 44100), 0);
        const std::vector<int16_t> v = CancionWinamp::MezclaPropia(&propio, fichero);
        propio.UnInit();
        std::vector<uint8_t> b(v.size() * 2);
        // Copies the samples in memory order, the same layout that Write receives. One block is
        // 576 frames x 2 channels x 2 bytes = 2304 bytes.
        std::memcpy(b.data(), v.data(), b.size());
        return b;
    }

    Registro registro;
    HMODULE biblioteca = nullptr;
    In_Module* mod = nullptr;
    Out_Module salida{};
    HWND ventana = nullptr;
    std::string carpeta, ruta;
    std::vector<std::string> carpetas, borrar;
};

// Deliberately calls neither Rellena nor Init: it checks the record as the library hands it out,
// with the plug-in's entries filled in and the player's still null.
TEST_F(InVexorPlayer, TheRecordCarriesThePluginsFields) {
    EXPECT_EQ(mod->version, 0x100);
    EXPECT_STREQ(mod->description, "V@xor Tracker Winamp plugin v0.76 ");
    EXPECT_EQ(mod->hMainWindow, nullptr);
    EXPECT_EQ(mod->hDllInstance, nullptr);
    // The literal ends in an explicit zero plus the implicit one, and sizeof counts both, so the
    // comparison also covers the double zero that closes the list.
    const char extensiones[] = "VQM\0Vexor Module (*.VQM)\0";
    EXPECT_EQ(std::memcmp(mod->FileExtensions, extensiones, sizeof extensiones), 0);
    EXPECT_EQ(mod->is_seekable, 1);
    EXPECT_EQ(mod->UsesOutputPlug, 1);
    const void* propias[] = {reinterpret_cast<void*>(mod->Config),      reinterpret_cast<void*>(mod->About),
                             reinterpret_cast<void*>(mod->Init),        reinterpret_cast<void*>(mod->Quit),
                             reinterpret_cast<void*>(mod->GetFileInfo), reinterpret_cast<void*>(mod->InfoBox),
                             reinterpret_cast<void*>(mod->IsOurFile),   reinterpret_cast<void*>(mod->Play),
                             reinterpret_cast<void*>(mod->Pause),       reinterpret_cast<void*>(mod->UnPause),
                             reinterpret_cast<void*>(mod->IsPaused),    reinterpret_cast<void*>(mod->Stop),
                             reinterpret_cast<void*>(mod->GetLength),   reinterpret_cast<void*>(mod->GetOutputTime),
                             reinterpret_cast<void*>(mod->SetOutputTime), reinterpret_cast<void*>(mod->SetVolume),
                             reinterpret_cast<void*>(mod->SetPan),      reinterpret_cast<void*>(mod->EQSet)};
    for (size_t i = 0; i < sizeof propias / sizeof propias[0]; i++) EXPECT_NE(propias[i], nullptr) << i;
    const void* delreproductor[] = {
        reinterpret_cast<void*>(mod->SAVSAInit),     reinterpret_cast<void*>(mod->SAVSADeInit),
        reinterpret_cast<void*>(mod->SAAddPCMData),  reinterpret_cast<void*>(mod->SAGetMode),
        reinterpret_cast<void*>(mod->SAAdd),         reinterpret_cast<void*>(mod->VSAAddPCMData),
        reinterpret_cast<void*>(mod->VSAGetMode),    reinterpret_cast<void*>(mod->VSAAdd),
        reinterpret_cast<void*>(mod->VSASetInfo),    reinterpret_cast<void*>(mod->dsp_isactive),
        reinterpret_cast<void*>(mod->dsp_dosamples), reinterpret_cast<void*>(mod->SetInfo),
        reinterpret_cast<void*>(mod->outMod)};
    for (size_t i = 0; i < sizeof delreproductor / sizeof delreproductor[0]; i++)
        EXPECT_EQ(delreproductor[i], nullptr) << i;
    EXPECT_EQ(mod->IsOurFile("C:\\Music\\tune.vqm"), 0);
}

TEST_F(InVexorPlayer, InitStartsTheEngineWithNoFileAndTouchesNoOutput) {
    Rellena();
    mod->Init();
    EXPECT_EQ(mod->GetLength(), 0);
    // Title and length start with values the call should replace, so the checks below prove that
    // GetFileInfo wrote both.
    char titulo[300] = "x";
    int ms = -1;
    mod->GetFileInfo(nullptr, titulo, &ms);
    EXPECT_STREQ(titulo, "");
    EXPECT_EQ(ms, 0);
    EXPECT_EQ(mod->GetOutputTime(), 0);
    EXPECT_EQ(mod->IsPaused(), 0);
    EXPECT_TRUE(registro.Llamadas().empty());
    EXPECT_EQ(registro.llamadassalida.load(), 0);
    mod->Quit();
}

TEST_F(InVexorPlayer, ConfigurationAndInformationBoxes) {
    Rellena();
    mod->Init();
    Caja c = LeeCaja([&] { mod->Config(nullptr); });
    EXPECT_EQ(c.titulo, "Configuration");
    EXPECT_TRUE(Contiene(c, "No configuration."));
    int respuesta = -1;
    c = LeeCaja([&] { respuesta = mod->InfoBox(ruta.c_str(), nullptr); });
    EXPECT_EQ(respuesta, 0);
    EXPECT_EQ(c.titulo, "VEXOR TRACKER Winamp plugin");
    EXPECT_TRUE(Contiene(c, "Vexor Tracker Winamp plugin"));
    c = LeeCaja([&] { mod->About(nullptr); });
    bool nombra = false;
    // Searches inside each text instead of using Contiene, which needs a whole text to match.
    for (const std::string& t : c.textos) nombra = nombra || t.find("V@xor Tracker Winamp plugin") != std::string::npos;
    EXPECT_TRUE(nombra);
    mod->Quit();
}

TEST_F(InVexorPlayer, PlaysTheEnginesOwnMixAndEndsOnceTheOutputHasPlayedIt) {
    Rellena();
    mod->Init();
    // Taken after Init, so threads that starting the engine may have created belong to the
    // baseline and only those Play adds make a difference.
    const int hilosantes = HilosDelProceso();
    ASSERT_GT(hilosantes, 0);
    const std::vector<uint8_t> escrito = HastaElFinal(ruta);

    const std::vector<std::string> llamadas = registro.Llamadas();
    // SetInfo gets kilobits and kilohertz: 44100 x 2 x 16 / 1000 = 1411.2, cut to 1411, and 44100
    // / 1000 cut to 44. The 123 in SAVSAInit is the latency that Open answered.
    const std::vector<std::string> inicio = {"Open(44100,2,16,-1,-1)", "SetInfo(1411,44,2,1)", "SAVSAInit(123,44100)",
                                             "VSASetInfo(44100,2)", "SetVolume(-666)"};
    ASSERT_GE(llamadas.size(), inicio.size() + 2);
    EXPECT_EQ(std::vector<std::string>(llamadas.begin(), llamadas.begin() + 5), inicio);
    EXPECT_EQ(std::vector<std::string>(llamadas.end() - 2, llamadas.end()),
              (std::vector<std::string>{"Close", "SAVSADeInit"}));
    // 2 patterns x 8 rows x 60 ms a row.
    EXPECT_EQ(mod->GetLength(), 960);

    // Bit for bit what the engine mixes, 576 frames a block.
    const std::vector<uint8_t> propia = MezclaPropia(ruta);
    // Keeps two empty or very short mixes from passing as equal. 60 blocks are about 784 ms, below
    // the song's 960 ms, so a complete mix exceeds this.
    ASSERT_GT(propia.size(), 2304u * 60);
    EXPECT_EQ(escrito.size() % 2304, 0u);
    EXPECT_TRUE(escrito == propia) << escrito.size() << " bytes played, " << propia.size() << " mixed";
    const std::vector<int> sellos = registro.Sellos();
    ASSERT_EQ(sellos.size(), escrito.size() / 2304);
    // Stamps come from the total frame count, not from adding a rounded block time: block 50 is
    // stamped 28800000 / 44100 = 653, where 50 x 13 would give 650.
    for (size_t i = 0; i < sellos.size(); i++) EXPECT_EQ(sellos[i], static_cast<int>(i * 576 * 1000 / 44100)) << i;

    // Stopped: the decode thread is gone and the output hears nothing more.
    const int llamadassalida = registro.llamadassalida.load();
    Sleep(100);
    EXPECT_EQ(registro.llamadassalida.load(), llamadassalida);
    EXPECT_EQ(HilosDelProceso(), hilosantes);
    mod->Quit();
    // At most, not equal: Quit may also end threads that were already running when the baseline
    // was taken.
    EXPECT_LE(HilosDelProceso(), hilosantes);
}

TEST_F(InVexorPlayer, TheSameFileTwiceRestartsFromTheStart) {
    Rellena();
    mod->Init();
    const std::vector<uint8_t> primera = HastaElFinal(ruta);
    std::string otra = ruta;
    // Windows file names ignore case, so this spelling names the same file while the string
    // differs.
    otra.replace(otra.rfind(".vqm"), 4, ".VQM");
    const std::vector<uint8_t> segunda = HastaElFinal(otra);
    EXPECT_TRUE(primera == segunda) << primera.size() << " and " << segunda.size() << " bytes";
    // HastaElFinal clears the lists at its start, so these stamps and calls belong to the second
    // play alone. A first stamp of 0 and a Flush(0) show that it went back to the beginning.
    const std::vector<int> sellos = registro.Sellos();
    ASSERT_FALSE(sellos.empty());
    EXPECT_EQ(sellos.front(), 0);
    const std::vector<std::string> llamadas = registro.Llamadas();
    EXPECT_NE(std::find(llamadas.begin(), llamadas.end(), "Flush(0)"), llamadas.end());
    mod->Quit();
}

TEST_F(InVexorPlayer, ASeekLandsOnTheStartOfThePatternHoldingTheTime) {
    Rellena();
    mod->Init();
    ASSERT_EQ(mod->Play(ruta.c_str()), 0);
    // Ten blocks are about 130 ms of sound, enough to know that decoding is under way before the
    // seek is requested.
    ASSERT_TRUE(Espera([&] { return registro.Escrito().size() >= 10 * 2304; }));
    // A full output keeps the position still while it is read.
    registro.libre = 0;
    // Gives a block already in progress time to finish, so the position no longer moves when it is
    // read.
    Sleep(50);
    // Play may flush as well, so the wait below looks for a rise over this count instead of a
    // fixed number.
    const int flushes = registro.flushes.load();
    mod->SetOutputTime(700);  // the second pattern plays from 480 ms
    ASSERT_TRUE(Espera([&] { return registro.flushes.load() > flushes; }));
    // Exactly the pattern's start: no block can be written while libre is 0, and both output times
    // are still 0, so nothing is subtracted.
    EXPECT_EQ(mod->GetOutputTime(), 480);
    // What the output has been given but not yet played is not heard yet.
    registro.tiemposalida = 100;
    registro.tiempoescrito = 250;
    // 250 ms given less 100 ms played leaves 150 ms unheard, and 480 - 150 = 330.
    EXPECT_EQ(mod->GetOutputTime(), 330);
    registro.libre = 1 << 20;
    // The first block after the seek is stamped 480 itself, so a later stamp shows that playing
    // has gone on from there.
    ASSERT_TRUE(Espera([&] { return registro.Sellos().size() > 0 && registro.Sellos().back() > 480; }));
    mod->Stop();
    mod->Quit();
}

TEST_F(InVexorPlayer, AFileThatCannotBeLoadedIsNotFoundAndWhatPlayedStays) {
    Rellena();
    mod->Init();
    // Nothing has loaded yet: nothing to play.
    EXPECT_EQ(mod->Play((carpeta + "\\missing.vqm").c_str()), -1);
    const std::string roto = carpeta + "\\broken.vqm";
    borrar.push_back(roto);
    HANDLE h = CreateFileA(roto.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(h, "not a module", 12, &n, nullptr);
    CloseHandle(h);
    EXPECT_EQ(mod->Play(roto.c_str()), -1);
    EXPECT_TRUE(registro.Llamadas().empty()) << "the output is never opened";
    EXPECT_EQ(mod->GetLength(), 0);

    ASSERT_EQ(mod->Play(ruta.c_str()), 0);
    mod->Stop();
    EXPECT_EQ(mod->Play(roto.c_str()), -1);
    // Larger than the 255 characters and end marker that a title can take.
    char titulo[300];
    int ms = 0;
    // A null name asks about the current song, as an empty one does below. The failed Play has
    // left the earlier song's title and length in place.
    mod->GetFileInfo(nullptr, titulo, &ms);
    EXPECT_STREQ(titulo, "Deep Blue (tune.vqm)");
    EXPECT_EQ(ms, 960);
    mod->GetFileInfo("", titulo, &ms);
    EXPECT_STREQ(titulo, "Deep Blue (tune.vqm)");
    // Other entries of the playlist are not opened.
    mod->GetFileInfo(roto.c_str(), titulo, &ms);
    EXPECT_STREQ(titulo, "broken.vqm");
    // Neither 0 nor the loaded song's 960: a file other than the current one gets this fixed
    // length along with its bare file name.
    EXPECT_EQ(ms, 1000);
    mod->Quit();
}

TEST_F(InVexorPlayer, PauseVolumeAndPanGoToTheOutput) {
    Rellena();
    mod->Init();
    ASSERT_EQ(mod->Play(ruta.c_str()), 0);
    // Drops what Play itself sent, such as Open and its SetVolume(-666), so the list below can be
    // compared whole.
    registro.Limpia();
    EXPECT_EQ(mod->IsPaused(), 0);
    mod->Pause();
    EXPECT_EQ(mod->IsPaused(), 1);
    mod->UnPause();
    EXPECT_EQ(mod->IsPaused(), 0);
    mod->SetVolume(200);
    mod->SetPan(-20);
    EXPECT_EQ(registro.Llamadas(), (std::vector<std::string>{"Pause(1)", "Pause(0)", "SetVolume(200)", "SetPan(-20)"}));
    mod->Stop();
    mod->Quit();
}

TEST_F(InVexorPlayer, PlayWithoutStopLeavesOneDecodeThread) {
    Rellena();
    mod->Init();
    const int hilos = HilosDelProceso();
    ASSERT_EQ(mod->Play(ruta.c_str()), 0);
    EXPECT_EQ(HilosDelProceso(), hilos + 1);
    // A second Play must end the first one's thread before starting its own, or the count would
    // reach hilos + 2.
    ASSERT_EQ(mod->Play(ruta.c_str()), 0);
    EXPECT_EQ(HilosDelProceso(), hilos + 1);
    // Quit without Stop ends the thread too.
    mod->Quit();
    EXPECT_LE(HilosDelProceso(), hilos);
}

TEST_F(InVexorPlayer, AnOutputThatDoesNotOpenIsAnError) {
    Rellena();
    registro.latencia = -1;
    mod->Init();
    // Different from the -1 given for a file that cannot be loaded: here the song is fine and the
    // output is what failed.
    EXPECT_EQ(mod->Play(ruta.c_str()), 1);
    mod->Quit();
}

// The library a module names comes from the plug-in's trusted folder ("Plugins" beside it),
// never from the module's own folder or the network, whatever path the module stores.
TEST_F(InVexorPlayer, EffectLibrariesAModuleNamesComeOnlyFromTheTrustedFolder) {
    Rellena();
    mod->Init();
    const std::string deconfianza = CarpetaExe() + "\\Plugins\\fxprueba.dll";
    ASSERT_NE(GetFileAttributesA(deconfianza.c_str()), INVALID_FILE_ATTRIBUTES);
    // A library beside the module, named by its plain name, its full path and a network path.
    const std::string extrana = carpeta + "\\fxextrana.dll";
    ASSERT_TRUE(CopyFileA(deconfianza.c_str(), extrana.c_str(), FALSE));
    borrar.push_back(extrana);
    // The three forms a stored path can take here: a bare name, a full local path and a network
    // path. The copied library really exists in the module's folder, so a lookup there would find
    // it.
    const std::string guardados[] = {"fxextrana.dll", extrana, "\\\\localhost\\share\\fxextrana.dll"};
    for (const std::string& g : guardados) {
        const std::string modulo = carpeta + "\\nombra.vqm";
        // Noted before the file is written, so TearDown removes it even if a later ASSERT ends the
        // test. The same name is added in every round, and the repeated deletions simply fail.
        borrar.push_back(modulo);
        ASSERT_TRUE(CancionWinamp::Guarda(modulo, "", g.c_str()));
        // Play still answers 0: a library that is not found does not keep the song from playing.
        ASSERT_EQ(mod->Play(modulo.c_str()), 0) << g;
        mod->Stop();
        // GetModuleHandleA finds only libraries already loaded in this process and loads nothing
        // itself, so null means that the stored path brought nothing in.
        EXPECT_EQ(GetModuleHandleA("fxextrana.dll"), nullptr) << g;
        // Another file, so that the next one loads again.
        ASSERT_EQ(mod->Play(ruta.c_str()), 0);
        mod->Stop();
    }
    // The trusted folder's copy loads, whatever folder the module names.
    ASSERT_EQ(GetModuleHandleA("fxprueba.dll"), nullptr);
    const std::string modulo = carpeta + "\\confia.vqm";
    borrar.push_back(modulo);
    // Only the file name of the stored path matters: this one leads to fxprueba.dll in the Plugins
    // folder beside the test program. The null check before it ensures that the handle found
    // afterwards comes from this Play.
    ASSERT_TRUE(CancionWinamp::Guarda(modulo, "", "D:\\Elsewhere\\fxprueba.dll"));
    ASSERT_EQ(mod->Play(modulo.c_str()), 0);
    mod->Stop();
    EXPECT_NE(GetModuleHandleA("fxprueba.dll"), nullptr);
    mod->Quit();
}

}  // namespace
