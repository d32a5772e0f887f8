// Files for the pack and picture tests: a private temporary folder per test, and where the
// build put the generated packs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/bytes.h"

// A fresh folder, removed with its files when the test ends.
class CarpetaTemporal {
public:
    CarpetaTemporal() {
        char plantilla[] = "/tmp/vx_packs_XXXXXX";
        const char* p = mkdtemp(plantilla);
        if (p) ruta = p;
    }
    ~CarpetaTemporal() {
        std::error_code e;
        if (!ruta.empty()) std::filesystem::remove_all(ruta, e);
    }
    CarpetaTemporal(const CarpetaTemporal&) = delete;
    CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;

    std::string Ruta(const std::string& nombre) const { return ruta + "/" + nombre; }
    // Writes the bytes under that name and answers the full path.
    std::string Escribe(const std::string& nombre, const std::vector<uint8_t>& datos) const {
        const std::string p = Ruta(nombre);
        EXPECT_TRUE(GuardaFicheroSeguro(p.c_str(), datos)) << p;
        return p;
    }

private:
    std::string ruta;
};

// The build's run folder (beside the tests folder), where the generator writes the packs.
inline std::string CarpetaRun() {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    exe[n] = '\0';
    std::string p(exe);
    for (int i = 0; i < 2; ++i) {
        const size_t barra = p.rfind('/');
        if (barra == std::string::npos) return "";
        p.erase(barra);
    }
    return p + "/run";
}
