#include "engine/sample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Links cannot form a cycle, so a chain is never longer than the number of blocks alive. The
// cap only stops a walk over memory that something else has corrupted.
constexpr uint32_t kMaxPasosCadena = 1u << 16;

constexpr uint32_t kValoresExtra = kSampleHuecoAntes + kSampleHuecoDespues;

}  // namespace

// ---------------------------------------------------------------------------------------------
// C_SampleData

C_SampleData::~C_SampleData() {
    C_SampleData* fuente = link;
    Desenlaza();

    // Blocks reading through us must not be left on freed memory. When we are a clone they keep
    // hearing the same data by linking past us; when the values are ours each gets a copy.
    const std::vector<C_SampleData*> lectores = dependientes;
    for (C_SampleData* d : lectores) {
        if (fuente) {
            d->Desenlaza();
            d->Enlaza(fuente);
        } else if (buffer) {
            if (!d->SetData(buffer + kSampleHuecoAntes, longitud, stereo != 0, false)) {
                // Out of memory: better a normal block without values than a dangling link.
                d->Desenlaza();
                d->tipo = kSampleNormal;
            }
        } else {
            d->Desenlaza();
        }
    }
    dependientes.clear();
    delete[] buffer;
}

bool C_SampleData::SetData(float* valores, uint32_t longitud_, bool stereo_, bool take) {
    float* nuevo = nullptr;
    if (longitud_ <= kMaxValoresSample) {
        const uint64_t total = static_cast<uint64_t>(longitud_) + kValoresExtra;
        nuevo = new (std::nothrow) float[total]();
        if (nuevo && valores && longitud_ > 0)
            std::memcpy(nuevo + kSampleHuecoAntes, valores, sizeof(float) * longitud_);
    }
    if (take) delete[] valores;
    if (!nuevo) return false;

    // Replace only once the new buffer exists, so a refusal leaves the old values playing.
    Desenlaza();
    delete[] buffer;
    buffer = nuevo;
    longitud = longitud_;
    stereo = stereo_ ? 1 : 0;
    tipo = kSampleNormal;
    return true;
}

const C_SampleData* C_SampleData::Raiz() const {
    const C_SampleData* b = this;
    for (uint32_t i = 0; i < kMaxPasosCadena; i++) {
        if (!b->link) return b;
        b = b->link;
    }
    return nullptr;
}

const float* C_SampleData::GetData() const {
    const C_SampleData* r = Raiz();
    if (!r || !r->buffer) return nullptr;
    return r->buffer + kSampleHuecoAntes;
}

float* C_SampleData::GetData() {
    return const_cast<float*>(static_cast<const C_SampleData*>(this)->GetData());
}

uint32_t C_SampleData::GetLenght() const {
    const C_SampleData* r = Raiz();
    return (r && r->buffer) ? r->longitud : 0;
}

uint8_t C_SampleData::GetStereo() const {
    const C_SampleData* r = Raiz();
    return (r && r->buffer) ? r->stereo : 0;
}

bool C_SampleData::Enlaza(C_SampleData* fuente) {
    Desenlaza();
    if (!fuente) return false;
    // A source that already reads from us (or is us) would close a loop.
    const C_SampleData* b = fuente;
    for (uint32_t i = 0; b; i++) {
        if (b == this || i >= kMaxPasosCadena) return false;
        b = b->link;
    }
    link = fuente;
    fuente->dependientes.push_back(this);
    if (fuente->tipo != kSampleClon) fuente->usos++;
    return true;
}

void C_SampleData::Desenlaza() {
    if (!link) return;
    std::vector<C_SampleData*>& lista = link->dependientes;
    lista.erase(std::remove(lista.begin(), lista.end(), this), lista.end());
    if (link->tipo != kSampleClon && link->usos > 0) link->usos--;
    link = nullptr;
}

void C_SampleData::LiberaDatos() {
    delete[] buffer;
    buffer = nullptr;
    longitud = 0;
    stereo = 0;
}

// ---------------------------------------------------------------------------------------------
// C_Sample

C_Sample::C_Sample() : data(new C_SampleData) {}

C_Sample::~C_Sample() { delete data; }

void C_Sample::PonNombre(const char* n) {
    nombre[0] = '\0';
    if (!n) return;
    size_t i = 0;
    for (; i < kMaxNombre - 1 && n[i]; i++) nombre[i] = n[i];
    nombre[i] = '\0';
}

void C_Sample::PonSeleccion(uint32_t ini, uint32_t fin, bool on) {
    selini = ini;
    selfin = fin;
    selon = on ? 1 : 0;
}

bool C_Sample::PonMuestra(float* valores, uint32_t longitud, uint8_t canales, bool take) {
    return data->SetData(valores, longitud, canales != 1, take);
}

float* C_Sample::DameMuestra() { return data->GetData(); }

const float* C_Sample::DameMuestra() const { return data->GetData(); }

uint32_t C_Sample::DameTamMuestra() const { return data->GetLenght(); }

uint8_t C_Sample::DameMonoStereo() const { return data->GetStereo() ? 2 : 1; }

void C_Sample::SetSampleType(uint8_t t) {
    if (data->tipo == kSampleClon)
        data->Desenlaza();
    else
        data->LiberaDatos();
    data->tipo = t;
}

void C_Sample::SetClonedID(C_Sample* fuente, uint8_t instrumento, uint8_t sample) {
    data->LiberaDatos();
    data->Desenlaza();
    data->tipo = kSampleClon;
    if (fuente) data->Enlaza(fuente->data);
    data->clonsample = sample;
    data->cloninstr = instrumento;
}

C_SampleData* C_Sample::CreateNEWSampleData() {
    C_SampleData* vieja = data;
    data = new C_SampleData;
    return vieja;
}

void C_Sample::SetNEWSampleData(C_SampleData* nueva) {
    if (nueva == data) return;
    C_SampleData* vieja = data;
    data = nueva ? nueva : new C_SampleData;
    // The old block's destructor hands its values (or its link) to any clone still reading it.
    delete vieja;
}

void C_Sample::ConvertSignedUnsigned() {
    const float* v = DameMuestra();
    if (!v) return;
    const uint32_t n = DameTamMuestra();
    float* nuevo = new (std::nothrow) float[n];
    if (!nuevo) return;
    for (uint32_t i = 0; i < n; i++) nuevo[i] = v[i] >= 0.0f ? v[i] - 32768.0f : v[i] + 32768.0f;
    if (data->SetData(nuevo, n, data->GetStereo() != 0, true)) Revisar();
}

void C_Sample::Revisar() {
    if (volumen > 128) volumen = 128;
    if (data->tipoloop > kLoopPingPong) data->tipoloop = kLoopNinguno;

    const uint32_t n = DameTamMuestra();
    // The editing operations index with the selection.
    selfin = std::min(selfin, n);
    selini = std::min(selini, selfin);

    // A clone whose source is not linked yet keeps its loop until there is data to check it with.
    if (!DameMuestra()) return;

    if (n == 0) {
        data->tipoloop = kLoopNinguno;
        data->loopini = 0;
        data->loopfin = 0;
        return;
    }

    data->loopfin = std::min(data->loopfin, n);
    data->loopini = std::min(data->loopini, n);
    const bool stereo = data->GetStereo() != 0;
    if (stereo) {
        data->loopini &= ~1u;
        data->loopfin &= ~1u;
    }
    if (data->tipoloop != kLoopNinguno && data->loopfin <= data->loopini)
        data->tipoloop = kLoopNinguno;

    // Interpolation past the end of a mono sample reads the spare values: let it hold the last
    // value instead of dropping to silence. Only our own buffer is ours to write; a clone's
    // source fills its own.
    if (!stereo && !data->DameLink() && data->TieneDatosPropios()) {
        float* b = data->DameBuffer() + kSampleHuecoAntes;
        const float ultimo = b[n - 1];
        for (uint32_t i = 0; i < kSampleHuecoDespues; i++) b[n + i] = ultimo;
    }
}

bool C_Sample::Recompone(uint32_t a, uint32_t b, const float* insertar, uint32_t ninsertar) {
    const float* v = DameMuestra();
    const uint32_t n = v ? DameTamMuestra() : 0;
    b = std::min(b, n);
    a = std::min(a, b);
    if (ninsertar > 0 && !insertar) return false;
    const uint64_t nueva = static_cast<uint64_t>(a) + ninsertar + (n - b);
    if (nueva > kMaxValoresSample) return false;
    const uint32_t total = static_cast<uint32_t>(nueva);
    float* arr = new (std::nothrow) float[total];
    if (!arr) return false;
    float* p = arr;
    if (a > 0) p = std::copy(v, v + a, p);
    if (ninsertar > 0) p = std::copy(insertar, insertar + ninsertar, p);
    if (n > b) std::copy(v + b, v + n, p);
    // The stereo flag is read through the link before SetData unlinks a clone.
    return data->SetData(arr, total, data->GetStereo() != 0, true);
}

void C_Sample::ReiniciaLoopYSeleccion(uint32_t finsel) {
    data->loopini = 0;
    data->loopfin = DameTamMuestra() - 1;
    selon = 0;
    selini = 0;
    selfin = finsel;
}

float* C_Sample::CopySelection(uint32_t& size, uint32_t& canales) {
    size = 0;
    canales = 0;
    const float* v = DameMuestra();
    if (!selon || !v) return nullptr;
    const uint32_t n = DameTamMuestra();
    const uint32_t b = std::min(selfin, n);
    const uint32_t a = std::min(selini, b);
    if (a == b) return nullptr;
    float* copia = new (std::nothrow) float[b - a];
    if (!copia) return nullptr;
    std::copy(v + a, v + b, copia);
    size = b - a;
    canales = DameMonoStereo();
    return copia;
}

float* C_Sample::CutSelection(uint32_t& size, uint32_t& canales) {
    size = 0;
    canales = 0;
    const float* v = DameMuestra();
    if (!selon || !v) return nullptr;
    const uint32_t n = DameTamMuestra();
    const uint32_t b = std::min(selfin, n);
    const uint32_t a = std::min(selini, b);
    const uint8_t mono_stereo = DameMonoStereo();
    float* cortado = new (std::nothrow) float[b - a];
    if (!cortado) return nullptr;
    std::copy(v + a, v + b, cortado);
    if (!Recompone(a, b, nullptr, 0)) {
        delete[] cortado;
        return nullptr;
    }
    ReiniciaLoopYSeleccion(DameTamMuestra() - 1);
    Revisar();
    size = b - a;
    canales = mono_stereo;
    return cortado;
}

void C_Sample::PasteSelection(const float* valores, uint32_t size, uint32_t canales) {
    if (!selon || size == 0 || !valores || canales != DameMonoStereo()) return;
    const uint32_t n = DameMuestra() ? DameTamMuestra() : 0;
    const uint32_t a = std::min(selini, n);
    if (!Recompone(a, a, valores, size)) return;
    ReiniciaLoopYSeleccion(DameTamMuestra() - 1);
    Revisar();
}

void C_Sample::DeleteSelection() {
    const float* v = DameMuestra();
    if (!selon || !v) return;
    const uint32_t n = DameTamMuestra();
    const uint32_t b = std::min(selfin, n);
    const uint32_t a = std::min(selini, b);
    if (!Recompone(a, b, nullptr, 0)) return;
    ReiniciaLoopYSeleccion(DameTamMuestra() - 1);
    Revisar();
}

void C_Sample::CropSelection() {
    const float* v = DameMuestra();
    if (!selon || !v) return;
    const uint32_t n = DameTamMuestra();
    const uint32_t b = std::min(selfin, n);
    const uint32_t a = std::min(selini, b);
    if (a == b) return;
    // Keeping [a, b) is inserting it in place of everything.
    if (!Recompone(0, n, v + a, b - a)) return;
    ReiniciaLoopYSeleccion(0xFFFFFFFFu);
    Revisar();
}

C_Sample* C_Sample::Duplicar() const {
    C_Sample* copia = new (std::nothrow) C_Sample;
    if (!copia) return nullptr;
    const float* v = DameMuestra();
    if (v && !copia->PonMuestra(const_cast<float*>(v), DameTamMuestra(), DameMonoStereo(), false)) {
        delete copia;
        return nullptr;
    }
    copia->data->loopini = data->loopini;
    copia->data->loopfin = data->loopfin;
    copia->data->tipoloop = data->tipoloop;
    copia->relnota = relnota;
    copia->finetune = finetune;
    copia->volumen = volumen;
    copia->pan = pan;
    copia->bits = bits;
    std::memcpy(copia->nombre, nombre, sizeof(nombre));
    copia->nombre[kMaxNombre - 1] = '\0';
    copia->selini = selini;
    copia->selfin = selfin;
    copia->selon = selon;
    copia->Revisar();
    return copia;
}

bool C_Sample::PuedeGrabarseA8bit() const {
    const float* v = DameMuestra();
    const uint32_t n = DameTamMuestra();
    if (!v) return true;
    for (uint32_t i = 0; i < n; i++) {
        const float x = v[i];
        // Outside this range no 8-bit value times 256 can match (and rounding could overflow).
        if (!std::isfinite(x) || x < -32768.0f || x > 32767.0f) return false;
        const int32_t r = static_cast<int32_t>(std::lround(x));
        const int8_t k = static_cast<int8_t>(r >> 8);
        if (x != static_cast<float>(k) * 256.0f) return false;
    }
    return true;
}

bool C_Sample::PuedeGrabarseA16bit() const {
    const float* v = DameMuestra();
    const uint32_t n = DameTamMuestra();
    if (!v) return true;
    for (uint32_t i = 0; i < n; i++) {
        const float x = v[i];
        if (!std::isfinite(x) || x < -32768.0f || x > 32767.0f || x != std::trunc(x)) return false;
    }
    return true;
}
