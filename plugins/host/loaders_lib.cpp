#include <new>

#include "plugins/host/effect_dll.h"
#include "plugins/host/plugin.h"
#include "plugins/host/rutasplugin.h"

// The build that hosts plug-ins: effect kinds are tried in a fixed order, the first whose Load
// succeeds is initialised and returned (its Init result is the mixer's business). The VST 2
// kinds join this order with their host; until then a library that is not one of our own audio
// effect libraries loads as nothing.

CEffect* LoadEffect(const char* path, int rate) {
    if (!path) return nullptr;
    CEffectDLL* e = new (std::nothrow) CEffectDLL;
    if (e) {
        if (e->Load(path)) {
            e->Init(0, 0, 0, rate);
            return e;
        }
        delete e;
    }
    return nullptr;
}

CSynth* LoadSynth(const char* path, int) {
    if (!path) return nullptr;
    return nullptr;
}

CEffect* LoadEffectGuardado(const char* path, int rate) {
    const std::string ruta = ResuelvePluginGuardado(path);
    return ruta.empty() ? nullptr : LoadEffect(ruta.c_str(), rate);
}

CSynth* LoadSynthGuardado(const char* path, int rate) {
    const std::string ruta = ResuelvePluginGuardado(path);
    return ruta.empty() ? nullptr : LoadSynth(ruta.c_str(), rate);
}
