/*
 * Turns the library path stored in a file into a bare file name, then tries that name in the
 * folders of one process-wide list. PonCarpetasPlugins replaces the whole list; until it is called
 * the list is empty and ResuelvePluginGuardado finds nothing.
 */
#include "plugins/host/rutasplugin.h"

#include <cstdio>
#include <cstring>

namespace {

std::vector<std::string>& Carpetas() {
    static std::vector<std::string> carpetas;
    return carpetas;
}

bool EsSeparador(char c) { return c == '\\' || c == '/'; }

#if defined(_WIN32)
const char kSeparador = '\\';
#else
const char kSeparador = '/';
#endif

}  // namespace

void PonCarpetasPlugins(const std::vector<std::string>& carpetas) { Carpetas() = carpetas; }

const std::vector<std::string>& DameCarpetasPlugins() { return Carpetas(); }

std::string NombrePluginGuardado(const char* guardado) {
    if (!guardado) return "";
    const std::string ruta(guardado);
    // "\\server\share\x.dll", "//server/x.dll", "\\?\UNC\...": never from the network, not
    // even by file name.
    if (ruta.size() >= 2 && EsSeparador(ruta[0]) && EsSeparador(ruta[1])) return "";
    size_t inicio = 0;
    for (size_t i = 0; i < ruta.size(); i++) {
        // The last separator or colon wins: in "C:\fx\eco.dll" inicio goes 2, 3, 6 and leaves
        // "eco.dll". A path ending in a separator leaves an empty name, refused below.
        if (EsSeparador(ruta[i]) || ruta[i] == ':') inicio = i + 1;
    }
    const std::string nombre = ruta.substr(inicio);
    if (nombre.empty() || nombre == "." || nombre == "..") return "";
    return nombre;
}

std::string ResuelvePluginGuardado(const char* guardado) {
    const std::string nombre = NombrePluginGuardado(guardado);
    if (nombre.empty()) return "";
    for (const std::string& carpeta : Carpetas()) {
        if (carpeta.empty()) continue;
        std::string ruta = carpeta;
        if (!EsSeparador(ruta.back())) ruta += kSeparador;
        ruta += nombre;
        // Opening for reading is the existence test.
        if (FILE* f = std::fopen(ruta.c_str(), "rb")) {
            std::fclose(f);
            return ruta;
        }
    }
    return "";
}
