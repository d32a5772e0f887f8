// What the targets that read through a path share: the input goes to a private scratch file.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzzcomun {

inline void Comprueba(bool ok) {
    if (!ok) __builtin_trap();
}

// A path of this process's own in the temporary folder, with the given ending.
inline std::string Ruta(const char* final) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/vx_fuzz_" + std::to_string(::getpid()) + final;
}

inline bool Escribe(const std::string& path, const uint8_t* datos, size_t tam) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = (tam == 0 || std::fwrite(datos, 1, tam, f) == tam) && std::fclose(f) == 0;
    if (!ok) std::remove(path.c_str());
    return ok;
}

}  // namespace fuzzcomun
