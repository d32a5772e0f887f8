// The library entry of vis_beams: the beams effect behind the shared visual effect header.
#include <cstring>
#include <new>

#include "plugins/vis/beams/beams.h"
#include "plugins/vis/visframe.h"

namespace {

class CVisualFXBeams : public CVisualFX {
public:
    int Init() override {
        // The header keeps copies: the texts stay valid whatever the effect does with its own.
        Copia(nombre_, sizeof nombre_, beams_.Name());
        Copia(autor_, sizeof autor_, beams_.Author());
        name = nombre_;
        author = autor_;
        return beams_.Init();
    }
    void Free() override { beams_.Free(); }
    const uint32_t* Render(int reservado, const float* muestras) override { return beams_.Render(reservado, muestras); }
    void Notify(int) override {}

private:
    static void Copia(char* destino, std::size_t tam, const char* origen) {
        std::strncpy(destino, origen, tam - 1);
        destino[tam - 1] = '\0';
    }
    CBeams beams_;
    char nombre_[32] = {};
    char autor_[64] = {};
};

}  // namespace

CVisualFX* NuevoVisualFX() { return new (std::nothrow) CVisualFXBeams(); }
