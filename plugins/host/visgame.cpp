#include "plugins/host/visgame.h"

#include <vector>

#include "plugins/host/biblioteca.h"

namespace {

// Objects a load replaced. Nothing may release them (their library's allocator made them and the
// interfaces cannot give them back), so they are only kept where they can be found, to the end
// of the process: the lists themselves are never destroyed.
std::vector<void*>& Dejados() {
    static auto* dejados = new std::vector<void*>;
    return *dejados;
}

// Finds the first export of the list in the library at ruta, loading it for good.
void* Export(const char* ruta, const char* nombre, const char* otro) {
    if (!ruta || !*ruta) return nullptr;
    void* lib = AbreBiblioteca(ruta);
    if (!lib) return nullptr;
    void* f = BuscaSimbolo(lib, nombre);
    if (!f && otro) f = BuscaSimbolo(lib, otro);
    if (!f) CierraBiblioteca(lib);
    return f;
}

}  // namespace

int CargaVisualFX(const char* ruta, CVisualFX*& actual) {
    auto get = reinterpret_cast<GetVisualFXFn>(Export(ruta, "GetVisualFX", nullptr));
    if (!get) return 1;
    CVisualFX* nuevo = get();
    if (!nuevo) return 1;
    // Free before Init: a library may keep library-wide memory that its Free releases as a whole.
    if (actual) {
        actual->Free();
        Dejados().push_back(actual);
    }
    actual = nuevo;
    if (actual->Init() != 0) {
        Dejados().push_back(actual);
        actual = nullptr;
        return 1;
    }
    return 0;
}

int CargaGame(const char* ruta, CGame*& actual) {
    auto get = reinterpret_cast<GetGameFn>(Export(ruta, "GetGame", "_GetGame"));
    if (!get) return 1;
    CGame* nuevo = get();
    if (!nuevo) return 1;
    if (actual) {
        actual->Free();
        Dejados().push_back(actual);
    }
    actual = nuevo;
    if (actual->Init() != 0) {
        Dejados().push_back(actual);
        actual = nullptr;
        return 1;
    }
    actual->Reset();
    return 0;
}
