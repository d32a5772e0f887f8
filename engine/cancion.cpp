#include "engine/cancion.h"

#include <algorithm>
#include <cstring>

#include "plugins/host/plugin.h"

namespace {

// A chain of clone numbers visits every sample slot at most once before it must repeat.
constexpr int kMaxPasosClon = kMaxInstrumentos * kMaxSamplesInstrumento + 1;

void CopiaTexto(char* destino, size_t capacidad, const char* texto) {
    destino[0] = '\0';
    if (!texto) return;
    size_t i = 0;
    for (; i + 1 < capacidad && texto[i]; i++) destino[i] = texto[i];
    destino[i] = '\0';
}

void LiberaEfecto(CEffect* efecto) {
    if (!efecto) return;
    efecto->UnInit();
    delete efecto;
}

}  // namespace

C_Cancion::C_Cancion() {
    // Effects may only feed effects after them, so the chain of sends always ends.
    for (int i = 0; i < kNumEfectosEnvio; i++) {
        for (int j = 0; j < kNumRutas; j++) {
            const int destino = i + 1 + j;
            rutas[i].destino[j] = destino < kNumEfectosEnvio ? destino : -1;
            rutas[i].nivel[j] = 1.0f;
            rutas[i].on[j] = 0;
        }
    }
}

C_Cancion::~C_Cancion() {
    // Clones are unlinked first so that freeing their sources does not hand each of them a copy
    // of values that are about to be freed as well.
    for (int i = 0; i < kMaxInstrumentos; i++) {
        for (int s = 0; s < kMaxSamplesInstrumento; s++) {
            C_Sample* sample = DameSampleDe(i, s);
            if (sample && sample->GetSampleType() == kSampleClon) sample->DameSampleData()->Desenlaza();
        }
    }
    for (auto& ins : instrumentos) delete ins.exchange(nullptr);
    for (auto& p : patrones) delete p.exchange(nullptr);
    delete[] comments;
    for (char*& n : fxnames) {
        delete[] n;
        n = nullptr;
    }
    for (CSynth*& s : synths) {
        delete s;
        s = nullptr;
    }
    // Only the effects that came with a loaded song and never reached the mixer are ours; the
    // live slots belong to the mixer.
    for (CEffect*& e : efectos) {
        LiberaEfecto(e);
        e = nullptr;
    }
}

void C_Cancion::PonNombre(const char* texto) { CopiaTexto(nombre, sizeof(nombre), texto); }

void C_Cancion::SetGfxEffectDLLName(const char* name) { CopiaTexto(gfxeffect, sizeof(gfxeffect), name); }

int C_Cancion::DameOrdenPatrones(int pos) const {
    if (pos < 0 || pos >= kMaxOrdenes) return 0;
    return orden[pos];
}

void C_Cancion::PonOrdenPatrones(unsigned short pos, unsigned short patron) {
    if (pos >= kMaxOrdenes) return;
    orden[pos] = static_cast<uint8_t>(patron & 0xFF);
}

void C_Cancion::PonListaOrdenPatrones(const uint8_t* lista) {
    if (!lista) return;
    std::memcpy(orden, lista, sizeof(orden));
}

void C_Cancion::PonNumCanales(int n) { numcanales = std::clamp(n, kMinCanales, kMaxCanales); }

// ---------------------------------------------------------------------------------------------
// Patterns

C_Patron* C_Cancion::DamePatron(int slot) {
    if (slot < 0 || slot >= kMaxPatrones) return nullptr;
    return patrones[slot].load(std::memory_order_acquire);
}

bool C_Cancion::AnyadePatron(C_Patron* patron) {
    if (!patron) return false;
    if (numpatrones < 0 || numpatrones >= kMaxPatrones) {
        delete patron;
        return false;
    }
    C_Patron* viejo = patrones[numpatrones].exchange(patron, std::memory_order_acq_rel);
    if (viejo != patron) delete viejo;
    numpatrones++;
    return true;
}

void C_Cancion::SetNumPatterns(int n) {
    n = std::clamp(n, 0, kMaxPatrones);
    // Slots about to be refilled are freed too, even past the old count, or their pattern leaks.
    const int hasta = std::max(std::clamp(numpatrones, 0, kMaxPatrones), n);
    for (int i = 0; i < hasta; i++) delete patrones[i].exchange(nullptr);
    for (int i = 0; i < n; i++) patrones[i].store(new C_Patron, std::memory_order_release);
    numpatrones = n;
}

void C_Cancion::SetPattern(int slot, C_Patron* patron) {
    if (slot < 0 || slot >= kMaxPatrones) {
        delete patron;
        return;
    }
    if (patrones[slot].load(std::memory_order_relaxed) == patron) return;
    delete patrones[slot].exchange(patron, std::memory_order_acq_rel);
}

// ---------------------------------------------------------------------------------------------
// Instruments and samples

C_Instrumento* C_Cancion::DameInstrumento(int slot) {
    if (slot < 0 || slot >= kMaxInstrumentos) return nullptr;
    return instrumentos[slot].load(std::memory_order_acquire);
}

C_Sample* C_Cancion::DameSampleDe(int instrumento, int sample) {
    C_Instrumento* ins = DameInstrumento(instrumento);
    return ins ? ins->DameSample(sample) : nullptr;
}

bool C_Cancion::AnyadeInstrumento(C_Instrumento* instrumento) {
    if (!instrumento) return false;
    if (numinstrumentos < 0 || numinstrumentos >= kMaxInstrumentos) {
        delete instrumento;
        return false;
    }
    C_Instrumento* viejo = instrumentos[numinstrumentos].exchange(instrumento, std::memory_order_acq_rel);
    if (viejo != instrumento) delete viejo;
    numinstrumentos++;
    return true;
}

void C_Cancion::PonInstrumento(unsigned short slot, C_Instrumento* instrumento) {
    if (slot >= kMaxInstrumentos) {
        delete instrumento;
        return;
    }
    if (instrumentos[slot].load(std::memory_order_relaxed) == instrumento) return;
    // Clones elsewhere that read the old samples keep their sound: the sample data hands them
    // a copy as it goes.
    delete instrumentos[slot].exchange(instrumento, std::memory_order_acq_rel);
}

void C_Cancion::RenombraClones(int a, int sample, int b, int sampleb) {
    for (int i = 0; i < kMaxInstrumentos; i++) {
        for (int s = 0; s < kMaxSamplesInstrumento; s++) {
            C_Sample* c = DameSampleDe(i, s);
            if (!c || c->GetSampleType() != kSampleClon) continue;
            C_SampleData* d = c->DameSampleData();
            if (sample < 0) {
                if (d->cloninstr == a)
                    d->cloninstr = static_cast<uint8_t>(b);
                else if (d->cloninstr == b)
                    d->cloninstr = static_cast<uint8_t>(a);
            } else if (d->cloninstr == a && d->clonsample == sample) {
                d->cloninstr = static_cast<uint8_t>(b);
                d->clonsample = static_cast<uint8_t>(sampleb);
            } else if (d->cloninstr == b && d->clonsample == sampleb) {
                d->cloninstr = static_cast<uint8_t>(a);
                d->clonsample = static_cast<uint8_t>(sample);
            }
        }
    }
}

void C_Cancion::CambiaInstrumento(unsigned short a, unsigned short b) {
    if (a >= kMaxInstrumentos || b >= kMaxInstrumentos || a == b) return;
    C_Instrumento* ia = instrumentos[a].load(std::memory_order_relaxed);
    instrumentos[a].store(instrumentos[b].load(std::memory_order_relaxed), std::memory_order_release);
    instrumentos[b].store(ia, std::memory_order_release);
    RenombraClones(a, -1, b, -1);
}

void C_Cancion::CambiaSamples(unsigned short insa, unsigned short sama, unsigned short insb,
                              unsigned short samb) {
    if (sama >= kMaxSamplesInstrumento || samb >= kMaxSamplesInstrumento) return;
    C_Instrumento* a = DameInstrumento(insa);
    C_Instrumento* b = DameInstrumento(insb);
    if (!a || !b || a->DameTipo() != 0 || b->DameTipo() != 0) return;
    if (insa == insb && sama == samb) return;
    // Both slots are emptied first: an instrument refuses a sample that still sits in one of
    // its own slots, which is always the case when swapping within one instrument.
    C_Sample* sa = a->PonSample(sama, nullptr, true);
    C_Sample* sb = b->PonSample(samb, nullptr, true);
    a->PonSample(sama, sb, true);
    b->PonSample(samb, sa, true);
    RenombraClones(insa, sama, insb, samb);
}

int C_Cancion::GetNumInstruments() const {
    int n = 0;
    for (const auto& ins : instrumentos)
        if (ins.load(std::memory_order_relaxed)) n++;
    return n;
}

int C_Cancion::GetNumSamples() const {
    int n = 0;
    for (const auto& slot : instrumentos) {
        const C_Instrumento* ins = slot.load(std::memory_order_relaxed);
        if (!ins) continue;
        for (int s = 0; s < kMaxSamplesInstrumento; s++)
            if (ins->DameSample(s)) n++;
    }
    return n;
}

void C_Cancion::SetSampleTypeToClone(int instrumento, int sample) {
    C_Sample* fuente = DameSampleDe(instrumento, sample);
    if (!fuente || fuente->GetSampleType() == kSampleClon) return;

    C_SampleData* bloque = fuente->DameSampleData();
    if (bloque->usos > 0) {
        C_Sample* dueno = nullptr;
        uint8_t duenoins = 0;
        uint8_t duenosample = 0;
        for (int i = 0; i < kMaxInstrumentos; i++) {
            for (int s = 0; s < kMaxSamplesInstrumento; s++) {
                C_Sample* c = DameSampleDe(i, s);
                // A normal sample's source bytes are meaningless (usually 0, 0): only a clone
                // naming this slot, or reading this very block, is one of ours.
                if (!c || c == fuente || c->GetSampleType() != kSampleClon) continue;
                const bool nombra = c->GetClonedInstr() == instrumento && c->GetClonedSample() == sample;
                if (!nombra && c->DameSampleData()->DameLink() != bloque) continue;
                if (!dueno) {
                    c->SetSampleType(kSampleNormal);
                    c->SetNEWSampleData(fuente->CreateNEWSampleData());
                    dueno = c;
                    duenoins = static_cast<uint8_t>(i);
                    duenosample = static_cast<uint8_t>(s);
                } else {
                    c->SetClonedID(dueno, duenoins, duenosample);
                }
            }
        }
    }

    fuente->SetSampleType(kSampleClon);
    // Without a source chosen: leaving 0, 0 here would make a saved and reloaded song link this
    // clone to instrument 0, sample 0.
    fuente->DameSampleData()->cloninstr = kClonSinInstrumento;
    fuente->DameSampleData()->clonsample = 0;
}

void C_Cancion::SetSampleClonedWith(uint8_t instrumento, uint8_t sample, uint8_t fuenteins,
                                    uint8_t fuentesample) {
    if (instrumento == fuenteins && sample == fuentesample) return;
    C_Sample* clon = DameSampleDe(instrumento, sample);
    if (!clon || clon->GetSampleType() != kSampleClon) return;

    // Clones always link to a sample that holds values: follow the chain of source numbers to
    // it. A chain that comes back to this clone, loops, or ends in an empty slot gives no source.
    C_Sample* fuente = nullptr;
    int fi = fuenteins;
    int fs = fuentesample;
    for (int paso = 0; paso < kMaxPasosClon; paso++) {
        if (fi == instrumento && fs == sample) break;
        C_Sample* c = DameSampleDe(fi, fs);
        if (!c) break;
        if (c->GetSampleType() != kSampleClon) {
            fuente = c;
            break;
        }
        fi = c->GetClonedInstr();
        fs = c->GetClonedSample();
    }

    if (!fuente) {
        clon->SetClonedID(nullptr, fuenteins, fuentesample);
        return;
    }
    clon->PonRelNota(fuente->DameRelNota());
    clon->PonFineTune(fuente->DameFineTune());
    clon->PonVolumen(fuente->DameVolumen());
    clon->PonPan(fuente->DamePan());
    clon->PonLoopIni(fuente->DameLoopIni());
    clon->PonLoopFin(fuente->DameLoopFin());
    clon->PonTipoLoop(fuente->DameTipoLoop());
    clon->SetClonedID(fuente, static_cast<uint8_t>(fi), static_cast<uint8_t>(fs));
}

// ---------------------------------------------------------------------------------------------
// Comments, plug-ins, routing

void C_Cancion::PonComments(char* texto) {
    if (texto == comments) return;
    delete[] comments;
    comments = texto;
}

const char* C_Cancion::GetFXName(int slot) const {
    if (slot < 0 || slot >= kNumEfectos) return nullptr;
    return fxnames[slot];
}

void C_Cancion::SetFXName(int slot, const char* name) {
    if (slot < 0 || slot >= kNumEfectos) return;
    char* copia = nullptr;
    if (name) {
        const size_t n = std::strlen(name);
        copia = new char[n + 1];
        std::memcpy(copia, name, n + 1);
    }
    delete[] fxnames[slot];
    fxnames[slot] = copia;
}

CEffect* C_Cancion::DameEfecto(int slot) const {
    if (slot < 0 || slot >= kNumEfectos) return nullptr;
    return efectos[slot];
}

void C_Cancion::PonEfecto(int slot, CEffect* efecto) {
    if (slot < 0 || slot >= kNumEfectos) {
        LiberaEfecto(efecto);
        return;
    }
    if (efectos[slot] == efecto) return;
    LiberaEfecto(efectos[slot]);
    efectos[slot] = efecto;
}

CEffect* C_Cancion::QuitaEfecto(int slot) {
    if (slot < 0 || slot >= kNumEfectos) return nullptr;
    CEffect* e = efectos[slot];
    efectos[slot] = nullptr;
    return e;
}

CSynth* C_Cancion::DameSynth(int slot) const {
    if (slot < 0 || slot >= kMaxSynths) return nullptr;
    return synths[slot];
}

void C_Cancion::PonSynth(unsigned short slot, CSynth* synth) {
    if (slot >= kMaxSynths) {
        delete synth;
        return;
    }
    if (synths[slot] == synth) return;
    delete synths[slot];
    synths[slot] = synth;
}

C_RutaEfecto* C_Cancion::DameRuta(int efecto) {
    if (efecto < 0 || efecto >= kNumEfectosEnvio) return nullptr;
    return &rutas[efecto];
}

C_SubGrupo* C_Cancion::DameSubGrupo(int grupo) {
    if (grupo < 0 || grupo >= kNumSubGrupos) return nullptr;
    return &subgrupos[grupo];
}

// ---------------------------------------------------------------------------------------------
// Repair after loading

void C_Cancion::Revisar() {
    if (bpm > kMaxBPM) bpm = kMaxBPM;
    if (bpm < kMinBPM) bpm = kMinBPM;
    if (tempo <= 0) tempo = 1;
    if (tempo > kMaxTempo) tempo = kMaxTempo;
    // The replayer and the pages index tracks with it; fewer than two is not a song either.
    numcanales = std::clamp(numcanales, kMinCanales, kMaxCanales);

    numinstrumentos = std::clamp(numinstrumentos, 0, kMaxInstrumentos);
    for (auto& ins : instrumentos)
        if (C_Instrumento* i = ins.load(std::memory_order_relaxed)) i->Revisar();

    tamorden = std::clamp(tamorden, 1, kMaxOrdenes);
    if (restart < 0) restart = 0;
    if (restart >= tamorden) restart = tamorden - 1;

    numpatrones = std::clamp(numpatrones, 0, kMaxPatrones);
    for (auto& p : patrones)
        if (C_Patron* patron = p.load(std::memory_order_relaxed)) patron->Revisar();

    // A route back to the same or an earlier slot would let the mixing loop feed an effect
    // with its own output.
    for (int i = 0; i < kNumEfectosEnvio; i++) {
        for (int j = 0; j < kNumRutas; j++) {
            int& d = rutas[i].destino[j];
            if (d != -1 && (d <= i || d >= kNumEfectosEnvio)) d = -1;
        }
    }
    for (C_SubGrupo& g : subgrupos) {
        for (int j = 0; j < kNumRutas; j++)
            if (g.enviodestino[j] >= kNumEfectosEnvio) g.enviodestino[j] = static_cast<uint8_t>(j);
    }

    nombre[kMaxNombre - 1] = '\0';
    gfxeffect[sizeof(gfxeffect) - 1] = '\0';
}
