// Operating-system services the portable code needs. Each build links one implementation.
#pragma once

#include <cstdint>

// winnt.h makes InterlockedIncrement a macro, which would rename the member below.
#ifdef InterlockedIncrement
#undef InterlockedIncrement
#endif

struct CFileAttribs {
    uint32_t directorio = 0;  // 1 for a directory
    uint32_t tamalto = 0;     // file size, high 32 bits
    uint32_t tambajo = 0;     // file size, low 32 bits
    char nombre[260] = {};
};

class System {
public:
    static uint32_t GetTickCount();
    [[noreturn]] static void exit(int codigo);
    static void SetCurrentDir(const char* path);
    // True when the whole path fitted; otherwise buffer holds an empty string.
    static bool GetCurrentDir(int size, char* buffer);
    static bool FindFirstFile_(const char* patron, CFileAttribs* out);
    static bool FindNextFile_(CFileAttribs* out);
    static void FindClose();
    static uint32_t GetLogicalDrives();
    static void Sleep(uint32_t ms);
    static long InterlockedIncrement(long volatile* valor);
    static int GetBPPDesktop();
    static void MessageBox_(const char* texto);
    static int StriCmp(const char* a, const char* b);
    static void WaitMessage();
    // The emergency save's once-guard, whatever leads there (a fault, a request to end from
    // outside, a sound device that failed): true for the first caller only, which from then on
    // is the thread saving. On Windows a fault on that thread ends the process at once instead
    // of entering the save again.
    static bool EmpiezaEmergencia();
    // The save's outcome: a fault after it, in what is left of the emergency path, says whether
    // the backup was written.
    static void EmergenciaGuardada(bool guardado);
};
