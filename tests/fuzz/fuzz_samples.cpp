// The WAV and raw sample readers on arbitrary bytes, and the WAV writer on what they read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sample.h"
#include "engine/samplefiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tam) {
    C_LoaderWAV wav;
    std::unique_ptr<C_Sample> s(wav.CargaDeMemoria(datos, tam));
    if (s) {
        s->Revisar();
        const uint32_t n = s->DameTamMuestra();
        if (n && (!s->DameMuestra() || (s->DameMonoStereo() == 2 && (n & 1)))) __builtin_trap();
        int8_t rel = 0, ft = 0;
        if (AfinacionDeFrecuencia(wav.GetFreq(), rel, ft)) {
            s->PonRelNota(rel);
            s->PonFineTune(ft);
        }
        CSampleSaver saver;
        std::vector<uint8_t> fichero;
        if (saver.Construye(s.get(), fichero)) {
            C_LoaderWAV otra;
            std::unique_ptr<C_Sample> vuelta(otra.CargaDeMemoria(fichero.data(), fichero.size()));
            if (!vuelta || vuelta->DameTamMuestra() != n) __builtin_trap();
        }
    }
    // Small inputs only: the raw reader copies every byte.
    if (tam < 4096) {
        C_LoaderSMP smp;
        std::unique_ptr<C_Sample> r(smp.CargaDeMemoria(datos, tam));
        if (!r || r->DameTamMuestra() != tam) __builtin_trap();
    }
    return 0;
}
