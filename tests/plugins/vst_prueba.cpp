// A VST 2 plug-in for the host's tests, built from this one source as a shared object and as a
// DLL. It logs every call it receives; what it is (effect or instrument, channels, editor, a
// wrong record) is set through its state before the host calls "main".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugins/host/vstabi.h"
#include "tests/plugins/vst_prueba.h"

#if defined(_WIN32)
#define VX_EXPORTA extern "C" __declspec(dllexport)
#else
#define VX_EXPORTA extern "C" __attribute__((visibility("default")))
#endif

using namespace vst;

namespace {

#if defined(VX_PRUEBA_INSTRUMENTO)
// Loaded by a program that cannot set the state first: an instrument out of the box.
VxPruebaEstado EstadoInicial() {
    VxPruebaEstado e;
    e.categoria = 2;
    e.numInputs = 0;
    e.soloConNotas = 1;
    return e;
}
VxPruebaEstado g_estado = EstadoInicial();
#else
VxPruebaEstado g_estado;
#endif

#if defined(VX_PRUEBA_REGISTRO)
// The log as text lines in the file VX_VSTPRUEBA_REGISTRO names, for a program the test cannot
// reach into; each line is flushed so a program that is killed still leaves it.
#if defined(VX_PRUEBA_INSTRUMENTO)
const char* const kQuien = "instrument";
#else
const char* const kQuien = "effect";
#endif
void Registra(const char* que, int a, int b = 0, int c = 0) {
    static std::FILE* f = [] {
        const char* ruta = std::getenv("VX_VSTPRUEBA_REGISTRO");
        return ruta && *ruta ? std::fopen(ruta, "a") : nullptr;
    }();
    if (!f) return;
    std::fprintf(f, "%s %s %d %d %d\n", kQuien, que, a, b, c);
    std::fflush(f);
}
#else
void Registra(const char*, int, int = 0, int = 0) {}
#endif

VxPruebaLlamada* Apunta(int32_t tipo) {
#if defined(VX_PRUEBA_REGISTRO)
    // The file keeps the log: the memory one turns over, so a long run is logged to its end.
    if (g_estado.numLlamadas >= VxPruebaEstado::kMaxLlamadas) g_estado.numLlamadas = 0;
#endif
    if (g_estado.numLlamadas >= VxPruebaEstado::kMaxLlamadas) return nullptr;
    VxPruebaLlamada* l = &g_estado.llamadas[g_estado.numLlamadas++];
    std::memset(l, 0, sizeof *l);
    l->tipo = tipo;
    return l;
}

struct Plugin {
    AEffect efecto;
    HostCallback host;
};

void CopiaTexto(void* ptr, const char* texto) {
    if (ptr) std::strcpy(static_cast<char*>(ptr), texto);
}

// A program that loads the plug-in in its own process is watched through a file named by
// VX_PRUEBA_EVENTOS: "O" editor opened, "i" idled, "C" editor closed, "X" plug-in closed.
void AlFichero(const char* texto) {
    const char* ruta = std::getenv("VX_PRUEBA_EVENTOS");
    if (!ruta || !ruta[0]) return;
    if (FILE* f = std::fopen(ruta, "a")) {
        std::fputs(texto, f);
        std::fclose(f);
    }
}

[[maybe_unused]] IntPtr VX_VSTCALL Dispatcher(AEffect* e, int32_t opcode, int32_t index, IntPtr value, void* ptr, float opt) {
    if (VxPruebaLlamada* l = Apunta(kLlamadaDispatcher)) {
        l->opcode = opcode;
        l->index = index;
        l->value = value;
        l->opt = opt;
        l->conPtr = ptr != nullptr;
    }
    Registra("dispatcher", opcode, index);
    char texto[1024];
    switch (opcode) {
        case effEditOpen: AlFichero("O"); return 0;
        case effEditIdle: AlFichero("i"); return 0;
        case effEditClose: AlFichero("C"); return 0;
        case effClose:
            AlFichero("X");
            g_estado.vivos--;
            delete reinterpret_cast<Plugin*>(e);
            return 0;
        case effGetPlugCategory:
            return g_estado.categoria;
        case effGetProgram:
            return g_estado.programa;
        case effSetProgram:
            // Like most plug-ins: choosing a program loads its parameters.
            g_estado.programa = static_cast<int32_t>(value);
            for (float& p : g_estado.params) p = 0.25f;
            return 0;
        case effGetProgramName: {
            const int n = g_estado.largoPrograma < 1000 ? g_estado.largoPrograma : 1000;
            std::memset(texto, 'P', n);
            texto[n] = '\0';
            CopiaTexto(ptr, texto);
            return 0;
        }
        case effGetParamName:
            std::snprintf(texto, sizeof texto, "Param %d", index);
            CopiaTexto(ptr, texto);
            return 0;
        case effGetParamDisplay:
            std::snprintf(texto, sizeof texto, "%.2f", index < 16 ? g_estado.params[index] : 0.0f);
            CopiaTexto(ptr, texto);
            return 0;
        case effGetParamLabel:
            CopiaTexto(ptr, "dB");
            return 0;
        case effProcessEvents: {
            const Events* lista = static_cast<const Events*>(ptr);
            for (int i = 0; lista && i < lista->numEvents; i++) {
                VxPruebaLlamada* l = Apunta(kLlamadaEvento);
                if (!l) break;
                const MidiEvent* ev = reinterpret_cast<const MidiEvent*>(lista->events[i]);
                l->numEventos = lista->numEvents;
                l->value = static_cast<int64_t>(lista->reserved);
                l->ev[0] = ev->type;
                l->ev[1] = ev->byteSize;
                l->ev[2] = ev->deltaFrames;
                l->ev[3] = ev->flags;
                l->ev[4] = ev->noteLength;
                l->ev[5] = ev->noteOffset;
                std::memcpy(l->midi, ev->midiData, 4);
                Registra("event", static_cast<uint8_t>(ev->midiData[0]), static_cast<uint8_t>(ev->midiData[1]),
                         static_cast<uint8_t>(ev->midiData[2]));
                l->detune = ev->detune;
                l->offVelocity = ev->noteOffVelocity;
                l->reservado1 = ev->reserved1;
                l->reservado2 = ev->reserved2;
                const uint8_t estado = static_cast<uint8_t>(ev->midiData[0]) & 0xF0;
                if (estado == 0x90 && ev->midiData[2] != 0)
                    g_estado.notas++;
                else if ((estado == 0x80 || estado == 0x90) && g_estado.notas > 0)
                    g_estado.notas--;
                else if (estado == 0xB0 && ev->midiData[1] == 0x7B)
                    g_estado.notas = 0;
            }
            return 1;
        }
        default:
            return 0;
    }
}

void Procesa(AEffect* e, float** in, float** out, int32_t frames, bool reemplaza) {
    Registra("process", frames, g_estado.notas);
    if (VxPruebaLlamada* l = Apunta(kLlamadaProcess)) {
        l->frames = frames;
        l->value = reemplaza;
        l->entradasIguales = e->numInputs >= 2 && in[0] == in[1];
        l->salidasIguales = e->numOutputs >= 2 && out[0] == out[1];
        double suma = 0;
        for (int c = 2; c < e->numInputs; c++)
            for (int i = 0; i < frames; i++) suma += in[c][i] < 0 ? -in[c][i] : in[c][i];
        l->sumaEntradasExtra = suma;
    }
    // Outputs are written only after every input was read: a host may hand the same channel
    // for both.
    for (int i = 0; i < frames; i++) {
        float valores[64];
        for (int c = 0; c < e->numOutputs && c < 64; c++) {
            const float x = e->numInputs > 0 ? in[c < e->numInputs ? c : e->numInputs - 1][i] : 0.0f;
            valores[c] = g_estado.soloConNotas ? x + 0.25f * static_cast<float>(g_estado.notas) : VxPruebaSalida(c, x);
        }
        for (int c = 0; c < e->numOutputs && c < 64; c++) {
            if (reemplaza)
                out[c][i] = valores[c];
            else
                out[c][i] += valores[c];
        }
    }
}

[[maybe_unused]] void VX_VSTCALL Process(AEffect* e, float** in, float** out, int32_t frames) { Procesa(e, in, out, frames, false); }

[[maybe_unused]] void VX_VSTCALL ProcessReplacing(AEffect* e, float** in, float** out, int32_t frames) {
    Procesa(e, in, out, frames, true);
}

[[maybe_unused]] void VX_VSTCALL SetParameter(AEffect*, int32_t index, float v) {
    if (VxPruebaLlamada* l = Apunta(kLlamadaSetParameter)) {
        l->index = index;
        l->opt = v;
    }
    if (index >= 0 && index < 16) g_estado.params[index] = v;
}

[[maybe_unused]] float VX_VSTCALL GetParameter(AEffect*, int32_t index) {
    return index >= 0 && index < 16 ? g_estado.params[index] : -1.0f;
}

}  // namespace

VX_EXPORTA VxPruebaEstado* VxPruebaDameEstado() { return &g_estado; }

#if !defined(VX_PRUEBA_SIN_MAIN)
// Exported as "main": by a label here, through the .def file for the DLL.
#if defined(_WIN32)
VX_EXPORTA AEffect* VX_VSTCALL VxPruebaMain(HostCallback host)
#else
VX_EXPORTA AEffect* VxPruebaMain(HostCallback host) __asm__("main");
VX_EXPORTA AEffect* VxPruebaMain(HostCallback host)
#endif
{
    VxPruebaLlamada* l = Apunta(kLlamadaMain);
    if (l && host) l->versionHost = host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
    if (g_estado.devuelveNulo) return nullptr;
    // A host refuses a record with the wrong number without closing it: that one is not owned.
    static Plugin ajeno;
    Plugin* p = g_estado.magic == kMagic ? new Plugin : &ajeno;
    std::memset(p, 0, sizeof *p);
    p->host = host;
    AEffect& e = p->efecto;
    e.magic = g_estado.magic;
    e.dispatcher = &Dispatcher;
    e.process = g_estado.soloReplacing ? nullptr : &Process;
    e.processReplacing = &ProcessReplacing;
    e.setParameter = &SetParameter;
    e.getParameter = &GetParameter;
    e.numPrograms = 1;
    e.numParams = g_estado.numParams;
    e.numInputs = g_estado.numInputs;
    e.numOutputs = g_estado.numOutputs;
    e.flags = g_estado.flags;
    // Set from outside where the state cannot be reached (a program loading the plug-in).
    if (const char* flags = std::getenv("VX_PRUEBA_VST_FLAGS")) e.flags = static_cast<int32_t>(std::atoi(flags));
    // Nothing the host may call through: events go through the dispatcher.
    e.object = nullptr;
    g_estado.vivos++;
    return &e;
}
#endif
