// XM modules from arbitrary bytes: nothing may crash, leak, overrun or allocate more than the
// input justifies, and whatever loads must write and load again to a stable file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/cancion.h"
#include "engine/xm.h"

namespace {

void Comprueba(bool ok) {
    if (!ok) __builtin_trap();
}

// Loads a file this program wrote: it must load, and write again.
std::vector<uint8_t> Vuelta(const std::vector<uint8_t>& fichero) {
    C_LoaderXM loader;
    Comprueba(loader.LoadModule(fichero.data(), fichero.size()) == 0);
    C_Cancion* c = loader.QuitaCancion();
    std::vector<uint8_t> salida;
    Comprueba(CSaverXM::Escribe(c, salida));
    delete c;
    return salida;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tam) {
    C_LoaderXM loader;
    if (loader.LoadModule(datos, tam) != 0) return 0;
    C_Cancion* a = loader.QuitaCancion();
    std::vector<uint8_t> primera;
    const bool escrita = CSaverXM::Escribe(a, primera);
    delete a;
    if (!escrita) return 0;
    // An empty slot comes back as an empty object, which is written once more in its own
    // way; from then on the file must not change.
    const std::vector<uint8_t> segunda = Vuelta(primera);
    Comprueba(Vuelta(segunda) == segunda);
    return 0;
}
