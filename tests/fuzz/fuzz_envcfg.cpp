// "Env.cfg" from arbitrary bytes: every envelope memory comes out repaired (the envelope code
// may index its points with it) and the stores save and load again unchanged.
#include <vector>

#include "shell/cfgtracker.h"
#include "shell/editor.h"
#include "tests/fuzz/fuzz_comun.h"

using fuzzcomun::Comprueba;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tam) {
    static CCfgTracker cfg;
    g_pCfgTracker = &cfg;
    static C_Editor* a = new C_Editor();
    static C_Editor* b = new C_Editor();
    // Fresh stores each run: what one input left must not hide a fault of the next.
    static const std::vector<uint8_t> inicial = [] {
        std::vector<uint8_t> d(C_Editor::kTamEnvCfg);
        C_Editor limpio;
        limpio.SerializaEnvMemorias(d.data());
        return d;
    }();
    a->DeserializaEnvMemorias(inicial.data(), inicial.size());
    a->DeserializaEnvMemorias(datos, tam);
    for (int tipo = 0; tipo < ENV_TIPOS; tipo++) {
        for (int n = 0; n < C_Editor::kMemoriasPorTipo; n++) {
            const C_Enveloppe* e = a->DameMemoriaEnv(tipo, n);
            Comprueba(e != nullptr);
            const int puntos = e->DameNumPuntos();
            Comprueba(puntos >= 1 && puntos <= kMaxPuntosEnv);
            Comprueba(e->DamePuntoSustain() < puntos && e->DamePuntoIniLoop() <= e->DamePuntoFinLoop() &&
                      e->DamePuntoFinLoop() < puntos);
            for (int i = 1; i < puntos; i++) Comprueba(e->DamePunto(i)->x >= e->DamePunto(i - 1)->x);
        }
    }
    std::vector<uint8_t> uno(C_Editor::kTamEnvCfg), dos(C_Editor::kTamEnvCfg);
    a->SerializaEnvMemorias(uno.data());
    b->DeserializaEnvMemorias(uno.data(), uno.size());
    b->SerializaEnvMemorias(dos.data());
    Comprueba(uno == dos);
    return 0;
}
