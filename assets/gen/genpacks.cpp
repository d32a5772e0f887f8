// Build-time generator of the data pack and the default skin.
//   genpacks <run directory>
// writes "<run directory>/V@xor.dat" and "<run directory>/Skins/Default.vqs".
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "assets/gen/contenido.h"
#include "engine/bytes.h"

namespace {

// Only the last component of the path is created, so the parent must already exist. A path that is
// already there counts as success, which lets the generator run again over its own output.
bool CreaCarpeta(const std::string& path) {
#ifdef _WIN32
    const int r = mkdir(path.c_str());
#else
    const int r = mkdir(path.c_str(), 0755);
#endif
    return r == 0 || errno == EEXIST;
}

bool Guarda(const std::string& path, const std::vector<uint8_t>& datos) {
    // A built pack holds at least its four-byte entry count, so no bytes at all means failure.
    if (datos.empty()) {
        std::fprintf(stderr, "genpacks: %s: an entry was refused\n", path.c_str());
        return false;
    }
    if (!GuardaFicheroSeguro(path.c_str(), datos)) {
        std::fprintf(stderr, "genpacks: can't write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: genpacks <run directory>\n");
        return 2;
    }
    const std::string run = argv[1];
    // The run directory comes first because mkdir does not create parents.
    if (!CreaCarpeta(run) || !CreaCarpeta(run + "/Skins")) {
        std::fprintf(stderr, "genpacks: can't create %s/Skins\n", run.c_str());
        return 1;
    }
    bool ok = Guarda(run + "/V@xor.dat", ConstruyePackDatos());
    // Guarda stands left of && so the skin is still attempted after the data pack fails.
    ok = Guarda(run + "/Skins/Default.vqs", ConstruyePackSkin()) && ok;
    return ok ? 0 : 1;
}
