// The configuration text from arbitrary bytes: whatever it reads must save and read back to the
// same record and the same text, so no value can change or inject a setting on the way.
#include <string>

#include "shell/cfgtracker.h"
#include "tests/fuzz/fuzz_comun.h"

using fuzzcomun::Comprueba;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tam) {
    static const std::string path = fuzzcomun::Ruta(".cfg");
    static const std::string otro = fuzzcomun::Ruta("-2.cfg");
    if (!fuzzcomun::Escribe(path, datos, tam)) return 0;
    CCfgTracker a;
    if (a.LoadConfigFile(path.c_str()) != 0) return 0;
    for (int d = 0; d < kNumDirectorios; d++) Comprueba(CCfgTracker::TextoGuardable(a.directories[d]));
    Comprueba(CCfgTracker::TextoGuardable(a.skin));
    const std::string texto = a.TextoConfig();
    Comprueba(a.SaveConfigFile(otro.c_str()) == 0);
    CCfgTracker b;
    Comprueba(b.LoadConfigFile(otro.c_str()) == 0);
    Comprueba(b.TextoConfig() == texto);
    return 0;
}
