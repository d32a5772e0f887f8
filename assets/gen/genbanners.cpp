// Build-time generator of the configuration utility's and the keyboard viewer's pictures.
//   genbanners <folder>
// writes the banners and icons that their resource scripts include into the folder.
#include <cerrno>
#include <cstdio>
#include <string>

#include <sys/stat.h>

#include "assets/gen/banners.h"
#include "engine/bytes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: genbanners <folder>\n");
        return 2;
    }
    const std::string carpeta = argv[1];
#ifdef _WIN32
    const int r = mkdir(carpeta.c_str());
#else
    const int r = mkdir(carpeta.c_str(), 0755);
#endif
    if (r != 0 && errno != EEXIST) {
        std::fprintf(stderr, "genbanners: can't create %s\n", carpeta.c_str());
        return 1;
    }
    bool ok = true;
    for (const FicheroBanner& f : FicherosBanners()) {
        const std::string path = carpeta + "/" + f.nombre;
        if (f.datos.empty() || !GuardaFicheroSeguro(path.c_str(), f.datos)) {
            std::fprintf(stderr, "genbanners: can't write %s\n", path.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
