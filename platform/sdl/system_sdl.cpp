// System on Linux, over SDL and POSIX.
#include "platform/system.h"
#include "platform/sdl/manejofallos.h"

#include <SDL.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct EntradaDir {
    std::string nombre;
    unsigned char tipo;  // d_type
};

// The one listing in progress: every entry of the working directory, the matching ones moved to
// the front.
std::vector<EntradaDir> dirnamelist;
int idirnames = 0;        // entries read
int iConExtension = 0;    // of them matching, at the front
int idirnamesactual = 0;  // the entry handed out last
bool listando = false;

// The file-name part of a pattern; the listing is always of the working directory.
std::string ParteNombre(const char* patron) {
    std::string p(patron);
    const size_t barra = p.find_last_of("/\\");
    return barra == std::string::npos ? p : p.substr(barra + 1);
}

// "*.*" takes every name. A leading '*' takes the names that contain the rest (case matters, so
// "*.xm" does not take "SONG.XM"). A pattern without one names a file exactly.
bool Coincide(const std::string& nombre, const std::string& patron) {
    if (patron.empty()) return false;
    if (patron == "*.*") return true;
    if (patron[0] == '*') return nombre.find(patron.c_str() + 1) != std::string::npos;
    return nombre == patron;
}

bool EsDirectorio(const EntradaDir& e) {
    if (e.tipo == DT_DIR) return true;
    if (e.tipo != DT_UNKNOWN) return false;
    // Some file systems do not tell the type in the listing.
    DIR* d = opendir(e.nombre.c_str());
    if (!d) return false;
    closedir(d);
    return true;
}

void Rellena(const EntradaDir& e, CFileAttribs* out) {
    out->directorio = EsDirectorio(e) ? 1 : 0;
    out->tamalto = 0;
    out->tambajo = 0;
    struct stat st;
    if (!out->directorio && stat(e.nombre.c_str(), &st) == 0)
        out->tambajo = static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) & 0xFFFFFFFFu);
    // Longer names are cut; the last byte always ends the string.
    std::strncpy(out->nombre, e.nombre.c_str(), sizeof out->nombre - 1);
    out->nombre[sizeof out->nombre - 1] = '\0';
}

}  // namespace

uint32_t System::GetTickCount() { return SDL_GetTicks(); }

// The emergency save ends the process from the mixing thread too, while the main loop may still
// be running: the static destructors that exit() would run could pull the song, the devices or
// SDL out from under it. Only the buffered output is written first.
void System::exit(int) {
    std::fflush(nullptr);
    _exit(1);
}

void System::SetCurrentDir(const char* path) {
    if (!path) return;
    if (chdir(path) != 0) {
        // The caller reads the directory back and shows where it really is.
    }
}

bool System::GetCurrentDir(int size, char* buffer) {
    if (!buffer || size <= 0) return false;
    if (getcwd(buffer, static_cast<size_t>(size))) return true;
    buffer[0] = '\0';
    return false;
}

bool System::FindFirstFile_(const char* patron, CFileAttribs* out) {
    FindClose();
    if (!patron || !out) return false;
    const std::string nombrepatron = ParteNombre(patron);
    if (nombrepatron.empty()) return false;

    DIR* d = opendir(".");
    if (!d) return false;
    while (const dirent* e = readdir(d)) dirnamelist.push_back({e->d_name, e->d_type});
    closedir(d);
    idirnames = static_cast<int>(dirnamelist.size());

    // Swapping each match to the front keeps the matches in the order the directory gave them.
    for (int i = 0; i < idirnames; ++i)
        if (Coincide(dirnamelist[i].nombre, nombrepatron)) std::swap(dirnamelist[i], dirnamelist[iConExtension++]);

    if (iConExtension == 0) {
        FindClose();
        return false;
    }
    listando = true;
    idirnamesactual = 0;
    Rellena(dirnamelist[0], out);
    return true;
}

bool System::FindNextFile_(CFileAttribs* out) {
    if (!listando || !out || idirnamesactual + 1 >= iConExtension) return false;
    ++idirnamesactual;
    Rellena(dirnamelist[idirnamesactual], out);
    return true;
}

void System::FindClose() {
    std::vector<EntradaDir>().swap(dirnamelist);
    idirnames = 0;
    iConExtension = 0;
    idirnamesactual = 0;
    listando = false;
}

uint32_t System::GetLogicalDrives() { return 0; }

void System::Sleep(uint32_t ms) { SDL_Delay(ms); }

long System::InterlockedIncrement(long volatile* valor) {
    // Its one caller guards the emergency save; a guard that never counts would not guard.
    if (!valor) return 0;
    return __atomic_add_fetch(valor, 1L, __ATOMIC_SEQ_CST);
}

int System::GetBPPDesktop() { return 16; }

void System::MessageBox_(const char* texto) {
    std::fputs(texto ? texto : "", stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int System::StriCmp(const char* a, const char* b) {
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    return std::strcmp(a, b);
}

void System::WaitMessage() {}

bool System::EmpiezaEmergencia() { return EmpiezaSalvado(); }

void System::EmergenciaGuardada(bool guardado) { SalvadoHecho(guardado); }
