// The keyboard file from arbitrary bytes: a table that loads holds only key codes and flags,
// and saves and loads again to the same table.
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "shell/cfgtracker.h"
#include "tests/fuzz/fuzz_comun.h"

using fuzzcomun::Comprueba;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tam) {
    static const std::string path = fuzzcomun::Ruta(".keyb");
    static const std::string otro = fuzzcomun::Ruta("-2.keyb");
    if (!fuzzcomun::Escribe(path, datos, tam)) return 0;
    CCfgTracker a;
    if (a.LoadKeybFile(path.c_str()) != 0) return 0;
    for (int i = 0; i < kNumShortcuts; i++) {
        const TShortcutData* d = a.shortcuts.GetShortcut(i);
        Comprueba(d != nullptr && d->key <= 99);
    }
    Comprueba(a.SaveKeybFile(otro.c_str()) == 0);
    std::vector<uint8_t> primero, segundo;
    Comprueba(LeeFicheroEntero(otro.c_str(), primero));
    CCfgTracker b;
    Comprueba(b.LoadKeybFile(otro.c_str()) == 0);
    Comprueba(b.SaveKeybFile(otro.c_str()) == 0);
    Comprueba(LeeFicheroEntero(otro.c_str(), segundo));
    Comprueba(primero == segundo);
    return 0;
}
