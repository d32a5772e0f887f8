#include <new>

#include "plugins/host/effect_dll.h"
#include "plugins/host/plugin.h"
#include "plugins/host/rutasplugin.h"
#include "plugins/host/vsthost.h"

// The build that hosts plug-ins: effect kinds are tried in a fixed order, the first whose Load
// succeeds is initialised and returned (its Init result is the mixer's business).

namespace {

template <class Tipo, class Base>
Base* Prueba(const char* path, int rate) {
    Tipo* o = new (std::nothrow) Tipo;
    if (!o) return nullptr;
    if (o->Load(path)) {
        o->Init(0, 0, 0, rate);
        return o;
    }
    delete o;
    return nullptr;
}

}  // namespace

CEffect* LoadEffect(const char* path, int rate) {
    if (!path) return nullptr;
    if (CEffect* e = Prueba<CEffectDLL, CEffect>(path, rate)) return e;
    return Prueba<CEffectVST, CEffect>(path, rate);
}

CSynth* LoadSynth(const char* path, int rate) {
    if (!path) return nullptr;
    return Prueba<CSynthVST, CSynth>(path, rate);
}

CEffect* LoadEffectGuardado(const char* path, int rate) {
    const std::string ruta = ResuelvePluginGuardado(path);
    return ruta.empty() ? nullptr : LoadEffect(ruta.c_str(), rate);
}

CSynth* LoadSynthGuardado(const char* path, int rate) {
    std::string ruta = ResuelvePluginGuardado(path);
    // A synth is stored without the extension of its library.
    const std::string nombre = NombrePluginGuardado(path);
    if (ruta.empty() && !nombre.empty()) {
#if defined(_WIN32)
        ruta = ResuelvePluginGuardado((nombre + ".dll").c_str());
#else
        ruta = ResuelvePluginGuardado((nombre + ".so").c_str());
#endif
    }
    return ruta.empty() ? nullptr : LoadSynth(ruta.c_str(), rate);
}
