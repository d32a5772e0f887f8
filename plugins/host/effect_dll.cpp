#include "plugins/host/effect_dll.h"

#include <cstdlib>
#include <cstring>

#include "plugins/host/biblioteca.h"

float CEffectDLL::scratch[2 * kMaxFrames];

CEffectDLL::~CEffectDLL() { UnInit(); }

bool CEffectDLL::Load(const char* ruta) {
    if (!ruta) return false;
    UnInit();
    biblioteca = AbreBiblioteca(ruta);
    if (!biblioteca) return false;
    version = reinterpret_cast<GetVexorFXVersionFn>(BuscaSimbolo(biblioteca, "GetVexorFXVersion"));
    crea = reinterpret_cast<CreateVexorFXFn>(BuscaSimbolo(biblioteca, "CreateVexorFX"));
    destruye = reinterpret_cast<DestroyVexorFXFn>(BuscaSimbolo(biblioteca, "DestroyVexorFX"));
    // Every way out of here without an object gives the library back.
    if (!version || !crea || !destruye || version() != kVersionVexorFX) {
        UnInit();
        return false;
    }
    objeto = crea();
    if (!objeto) {
        UnInit();
        return false;
    }
    const size_t n = std::strlen(ruta);
    path = static_cast<char*>(std::malloc(n + 1));
    if (!path) {
        UnInit();
        return false;
    }
    std::memcpy(path, ruta, n + 1);
    // The object is not initialised yet: the library answers its name from the start.
    SetName(objeto->GetName());
    return true;
}

int CEffectDLL::Init(int, int, int, int r) {
    rate = r;
    if (!objeto) return 1;
    if (iniciado) {
        // Already running (the module loader has set its stored parameters and on flag before
        // the mixer takes it): only the audio state starts again.
        int copia = rate;
        objeto->Reset(&copia);
        return 0;
    }
    SetOn(false);
    SetOn(true);
    int copia = rate;
    if (objeto->Init(&copia) != 0) return 1;
    iniciado = true;
    return 0;
}

void CEffectDLL::UnInit() {
    if (destruye && objeto) destruye(objeto);
    objeto = nullptr;
    iniciado = false;
    version = nullptr;
    crea = nullptr;
    destruye = nullptr;
    if (biblioteca) CierraBiblioteca(biblioteca);
    biblioteca = nullptr;
    std::free(path);
    path = nullptr;
}

int CEffectDLL::Process(float* buf, int frames, int clear) {
    if (!objeto || !buf || frames <= 0) return 0;
    // The scratch holds kMaxFrames: longer blocks go in pieces.
    for (int hecho = 0; hecho < frames;) {
        const int n = frames - hecho < kMaxFrames ? frames - hecho : kMaxFrames;
        float* trozo = buf + 2 * hecho;
        if (clear == 1) std::memset(trozo, 0, sizeof(float) * 2 * n);
        objeto->Process(trozo, scratch, n);
        std::memcpy(trozo, scratch, sizeof(float) * 2 * n);
        hecho += n;
    }
    return 1;
}

const char* CEffectDLL::GetPath() { return path ? path : ""; }

void CEffectDLL::SetName(const char* nuevo) {
    if (!nuevo) nuevo = "";
    std::strncpy(name, nuevo, sizeof name - 1);
    name[sizeof name - 1] = '\0';
}

namespace {

// The pages show a library's texts as they come: a library may answer none.
const char* Texto(const char* t) { return t ? t : ""; }

}  // namespace

// Song files and the rack page carry any index; a library owes answers only below its count.
bool CEffectDLL::ParamValido(int i) { return objeto && i >= 0 && i < GetNumParams(); }

const char* CEffectDLL::GetParamName(int i) { return ParamValido(i) ? Texto(objeto->GetParamName(i)) : ""; }

int CEffectDLL::GetNumParams() {
    const int n = objeto ? objeto->GetNumParams() : 0;
    return n > 0 ? n : 0;
}

const char* CEffectDLL::GetParamDisplay(int i) { return ParamValido(i) ? Texto(objeto->GetParamText(i)) : ""; }

const char* CEffectDLL::GetParamLabel(int i) { return ParamValido(i) ? Texto(objeto->GetParamUnit(i)) : ""; }

void CEffectDLL::SetParameter(int i, float v) {
    if (ParamValido(i)) objeto->SetParam(i, v);
}

float CEffectDLL::GetParameter(int i) { return ParamValido(i) ? objeto->GetParam(i) : 0.0f; }

void CEffectDLL::SetOn(bool v) {
    on = v;
    if (v && objeto) {
        int copia = rate;
        objeto->Reset(&copia);
    }
}
