// The XI instrument reader on arbitrary bytes, then the repair the replayer runs after it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/instrumento.h"
#include "engine/samplefiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tam) {
    C_LoaderXI loader;
    std::unique_ptr<C_Instrumento> ins(loader.CargaDeMemoria(datos, tam));
    if (ins) {
        ins->Revisar();
        for (int i = 0; i < ins->DameNumSamples(); i++) {
            C_Sample* s = ins->DameSample(i);
            if (!s || !s->DameMuestra()) continue;
            // Touch every value and the loop the repair left, as the mixer would.
            volatile float suma = 0.0f;
            for (uint32_t k = 0; k < s->DameTamMuestra(); k++) suma = suma + s->DameMuestra()[k];
            if (s->DameLoopFin() > s->DameTamMuestra()) __builtin_trap();
        }
    }
    return 0;
}
