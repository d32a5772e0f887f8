// System over Win32.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "platform/system.h"
#include "platform/win/system_win.h"

namespace {

// A temporary folder with two files of known size and a sub-folder.
class CarpetaTemporal : public ::testing::Test {
protected:
    void SetUp() override {
        char tmp[MAX_PATH];
        ASSERT_GT(GetTempPathA(MAX_PATH, tmp), 0u);
        // A new name for every test: a folder just removed may still be on its way out.
        static int serie = 0;
        carpeta = std::string(tmp) + "vx_system_" + std::to_string(GetCurrentProcessId()) + "_" +
                  std::to_string(++serie);
        ASSERT_TRUE(CreateDirectoryA(carpeta.c_str(), nullptr));
        Escribe("uno.xm", 10);
        Escribe("DOS.XM", 3000);
        Escribe("notas.txt", 0);
        ASSERT_TRUE(CreateDirectoryA((carpeta + "\\sub").c_str(), nullptr));
    }
    void TearDown() override {
        System::FindClose();
        for (const char* f : {"uno.xm", "DOS.XM", "notas.txt"}) DeleteFileA((carpeta + "\\" + f).c_str());
        RemoveDirectoryA((carpeta + "\\sub").c_str());
        RemoveDirectoryA(carpeta.c_str());
    }
    void Escribe(const char* nombre, size_t bytes) {
        FILE* f = std::fopen((carpeta + "\\" + nombre).c_str(), "wb");
        ASSERT_TRUE(f);
        std::string datos(bytes, 'x');
        std::fwrite(datos.data(), 1, datos.size(), f);
        std::fclose(f);
    }
    // Everything the listing hands out: name -> (directory flag, low size word).
    std::map<std::string, std::pair<uint32_t, uint32_t>> Lista(const std::string& patron) {
        std::map<std::string, std::pair<uint32_t, uint32_t>> r;
        CFileAttribs a;
        if (!System::FindFirstFile_(patron.c_str(), &a)) return r;
        do {
            EXPECT_EQ(a.tamalto, 0u);
            r[a.nombre] = {a.directorio, a.tambajo};
        } while (System::FindNextFile_(&a));
        System::FindClose();
        return r;
    }
    std::string carpeta;
};

using Entradas = std::map<std::string, std::pair<uint32_t, uint32_t>>;

}  // namespace

TEST_F(CarpetaTemporal, ListsAFolderWithSizesAndDirectoryFlags) {
    EXPECT_EQ(Lista(carpeta + "\\*.*"), (Entradas{{".", {1, 0}},
                                                  {"..", {1, 0}},
                                                  {"DOS.XM", {0, 3000}},
                                                  {"notas.txt", {0, 0}},
                                                  {"sub", {1, 0}},
                                                  {"uno.xm", {0, 10}}}));
    // Windows matches without regard to case.
    EXPECT_EQ(Lista(carpeta + "\\*.xm"), (Entradas{{"DOS.XM", {0, 3000}}, {"uno.xm", {0, 10}}}));
    CFileAttribs a;
    EXPECT_FALSE(System::FindFirstFile_((carpeta + "\\*.zzz").c_str(), &a));
    EXPECT_FALSE(System::FindNextFile_(&a));
    EXPECT_FALSE(System::FindFirstFile_(nullptr, &a));
}

TEST_F(CarpetaTemporal, RelativePatternsFollowTheCurrentDirectory) {
    char antes[MAX_PATH];
    ASSERT_TRUE(System::GetCurrentDir(sizeof antes, antes));
    System::SetCurrentDir(carpeta.c_str());
    char ahora[MAX_PATH];
    ASSERT_TRUE(System::GetCurrentDir(sizeof ahora, ahora));
    EXPECT_EQ(System::StriCmp(ahora, carpeta.c_str()), 0);
    EXPECT_EQ(Lista("*.txt"), (Entradas{{"notas.txt", {0, 0}}}));
    char corto[4] = "abc";
    EXPECT_FALSE(System::GetCurrentDir(sizeof corto, corto));
    EXPECT_STREQ(corto, "");
    System::SetCurrentDir(antes);
}

namespace {

// Searches opened and not yet closed, counted around the real functions.
int g_abiertas = 0;
HANDLE WINAPI CuentaFirst(LPCSTR patron, LPWIN32_FIND_DATAA d) {
    HANDLE h = BusquedaWinApiSistema().first(patron, d);
    if (h != INVALID_HANDLE_VALUE) ++g_abiertas;
    return h;
}
BOOL WINAPI CuentaClose(HANDLE h) {
    const BOOL r = BusquedaWinApiSistema().close(h);
    if (r) --g_abiertas;
    return r;
}

}  // namespace

TEST_F(CarpetaTemporal, ANewSearchClosesTheOneLeftOpen) {
    const BusquedaWinApi cuenta = {&CuentaFirst, BusquedaWinApiSistema().next, &CuentaClose};
    UsaBusquedaWinApi(&cuenta);
    g_abiertas = 0;
    CFileAttribs a;
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(System::FindFirstFile_((carpeta + "\\*.*").c_str(), &a));
    EXPECT_EQ(g_abiertas, 1);
    // The listing in progress is the newest one.
    int n = 1;
    while (System::FindNextFile_(&a)) ++n;
    EXPECT_EQ(n, 6);
    // A search that finds nothing leaves none open either.
    EXPECT_FALSE(System::FindFirstFile_((carpeta + "\\*.zzz").c_str(), &a));
    EXPECT_EQ(g_abiertas, 0);
    ASSERT_TRUE(System::FindFirstFile_((carpeta + "\\*.*").c_str(), &a));
    System::FindClose();
    System::FindClose();
    EXPECT_EQ(g_abiertas, 0);
    UsaBusquedaWinApi(nullptr);
}

TEST(SystemWin, SmallServices) {
    const uint32_t t0 = System::GetTickCount();
    System::Sleep(30);
    EXPECT_GE(System::GetTickCount() - t0, 25u);
    long v = 41;
    EXPECT_EQ(System::InterlockedIncrement(&v), 42);
    EXPECT_EQ(v, 42);
    EXPECT_EQ(System::InterlockedIncrement(nullptr), 0);
    EXPECT_NE(System::GetLogicalDrives() & (1u << ('C' - 'A')), 0u);
    EXPECT_EQ(System::StriCmp("Skin.VQS", "skin.vqs"), 0);
    EXPECT_LT(System::StriCmp("a", "B"), 0);
    EXPECT_GT(System::StriCmp("b", nullptr), 0);
    EXPECT_GT(System::GetBPPDesktop(), 0);
}

TEST(SystemWin, ExitEndsTheProcessWithCodeOne) {
    EXPECT_EXIT(System::exit(0), ::testing::ExitedWithCode(1), "");
}

// Ending the program waits for none of its other threads, whatever they hold: here one is held
// inside the system's loader (a library whose start never returns), and the process still ends
// at once with its code. Under wine an end that waits for such a thread (one of wine's own,
// stopped while it held the loader's lock) is killed by wine half a second later instead, with
// exit status 137.
TEST(SystemWin, TheProcessEndsWithItsCodeWhateverItsOtherThreadsHold) {
    char exe[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string ayudante(exe, n);
    ayudante = ayudante.substr(0, ayudante.find_last_of("\\/") + 1) + "salidaprueba.exe";
    const struct {
        const char* como;
        DWORD codigo;
    } casos[] = {{"sistema", 1}, {"7", 7}, {"0", 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.como);
        std::string orden = "\"" + ayudante + "\" " + c.como;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessA(nullptr, orden.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            << ayudante;
        const DWORD espera = WaitForSingleObject(pi.hProcess, 20000);
        if (espera != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
        DWORD codigo = 12345;
        GetExitCodeProcess(pi.hProcess, &codigo);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        ASSERT_EQ(espera, WAIT_OBJECT_0) << "the end waited for the thread held in the loader";
        EXPECT_EQ(codigo, c.codigo);
    }
}
