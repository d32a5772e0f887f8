#include "platform/win/fallos_win.h"

#include <windows.h>

#include <atomic>

#include "platform/log.h"
#include "platform/win/system_win.h"

namespace {

// Zone origins are kept as origin + 1 in the thread's slot, so an empty slot (0) means outside.
DWORD g_slot = TLS_OUT_OF_INDEXES;
std::atomic<FuncFalloWin> g_alfallar{nullptr};
std::atomic<bool> g_fallopedido{false};
// The thread running the emergency save, 0 before one starts; set by the save's once-guard
// itself, so the thread marked is always the one saving. A fault there must not enter the save
// again: its once-guard would return at once and the thread would wait for ever.
std::atomic<DWORD> g_hilosalvando{0};
// Whether that save wrote the backup: what a fault after it must say.
std::atomic<bool> g_copiaescrita{false};

// The stack the filter may still use after an overflow: the save itself runs on a fresh thread,
// this only has to carry the filter up to creating it.
constexpr ULONG kReservaPila = 64 * 1024;

DWORD Slot() {
    // The slot is taken before any thread can enter a zone (InstalaGuardaFallos, or the first
    // zone of a test): both paths run on one thread first.
    if (g_slot == TLS_OUT_OF_INDEXES) g_slot = TlsAlloc();
    return g_slot;
}

struct SalvaDesdeHilo {
    FuncFalloWin funcion;
    int origen;
};

// A fault on the thread saving: nothing of the program can be trusted to run any more, so the
// process ends here, with the line that says whether the backup was written (on standard error
// too, written without the C library: the fault may have left it half-way).
[[noreturn]] void FinEnSalvado(bool escrita) {
    static const char kNoEscrita[] = "Internal error, backup.vqm could not be saved\n";
    static const char kEscrita[] = "Internal error, backup.vqm saved\n";
    const char* texto = escrita ? kEscrita : kNoEscrita;
    const DWORD largo = escrita ? sizeof kEscrita - 1 : sizeof kNoEscrita - 1;
    Log.print(texto);
    DWORD escritos = 0;
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error && error != INVALID_HANDLE_VALUE) WriteFile(error, texto, largo, &escritos, nullptr);
    TerminaProceso(1);
}

DWORD WINAPI HiloSalvado(void* p) {
    const SalvaDesdeHilo* s = static_cast<const SalvaDesdeHilo*>(p);
    s->funcion(s->origen);
    return 0;
}

LONG WINAPI Filtro(EXCEPTION_POINTERS* info) {
    if (!info || !info->ExceptionRecord) return EXCEPTION_CONTINUE_SEARCH;
    const DWORD codigo = info->ExceptionRecord->ExceptionCode;
    const int decision = DecideFallo(codigo);
    // The save faulted, or what follows it (inside the guarded zone it was called from or, after
    // a stack overflow, on its own thread): end now rather than enter it again.
    if (decision == kFalloSinCopia || decision == kFalloConCopia) FinEnSalvado(decision == kFalloConCopia);
    FuncFalloWin funcion = g_alfallar.load();
    if (decision < 0 || !funcion) return EXCEPTION_CONTINUE_SEARCH;
    if (codigo == EXCEPTION_STACK_OVERFLOW) {
        // What is left of this stack cannot carry a save: it runs on a thread of its own, and
        // this one waits (the save ends the process).
        static SalvaDesdeHilo datos;
        datos.funcion = funcion;
        datos.origen = decision;
        HANDLE h = CreateThread(nullptr, 1024 * 1024, HiloSalvado, &datos, 0, nullptr);
        if (!h) {
            // No thread to save on: say so, unless another thread's save already runs.
            if (EmpiezaSalvado()) FinEnSalvado(false);
            for (;;) Sleep(INFINITE);
        }
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    } else {
        funcion(decision);
    }
    // The save returns only when another thread's save already runs; it ends the process.
    for (;;) Sleep(INFINITE);
}

}  // namespace

bool CodigoFalloGuardado(uint32_t codigo) {
    switch (codigo) {
        case 0xC0000005u:  // access violation
        case 0xC0000006u:  // in-page error
        case 0x80000001u:  // guard page
        case 0xC00000FDu:  // stack overflow
        case 0xC000001Du:  // illegal instruction
        case 0xC0000096u:  // privileged instruction
        case 0xC0000094u:  // integer division by zero
            return true;
        default:
            return false;
    }
}

ZonaGuardada::ZonaGuardada(int origen) {
    const DWORD slot = Slot();
    anterior = slot == TLS_OUT_OF_INDEXES ? nullptr : TlsGetValue(slot);
    if (slot != TLS_OUT_OF_INDEXES) TlsSetValue(slot, reinterpret_cast<void*>(static_cast<intptr_t>(origen) + 1));
}

ZonaGuardada::~ZonaGuardada() {
    if (g_slot != TLS_OUT_OF_INDEXES) TlsSetValue(g_slot, anterior);
}

int OrigenZonaGuardada() {
    if (g_slot == TLS_OUT_OF_INDEXES) return -1;
    const intptr_t v = reinterpret_cast<intptr_t>(TlsGetValue(g_slot));
    return v > 0 ? static_cast<int>(v - 1) : -1;
}

int DecideFallo(uint32_t codigo) {
    if (!CodigoFalloGuardado(codigo)) return kFalloPasa;
    if (g_hilosalvando.load() == GetCurrentThreadId()) return g_copiaescrita.load() ? kFalloConCopia : kFalloSinCopia;
    return OrigenZonaGuardada();
}

bool EmpiezaSalvado() {
    DWORD ninguno = 0;
    return g_hilosalvando.compare_exchange_strong(ninguno, GetCurrentThreadId());
}

void SalvadoHecho(bool escrita) { g_copiaescrita.store(escrita); }

void OlvidaSalvado() {
    g_copiaescrita.store(false);
    g_hilosalvando.store(0);
}

void InstalaGuardaFallos(FuncFalloWin alfallar) {
    Slot();
    g_alfallar.store(alfallar);
    PreparaPilaHilo();
    SetUnhandledExceptionFilter(Filtro);
}

void PreparaPilaHilo() {
    static thread_local bool preparado = false;
    if (preparado) return;
    preparado = true;
    ULONG reserva = kReservaPila;
    SetThreadStackGuarantee(&reserva);
}

void PideFalloEnMezcla() { g_fallopedido.store(true); }

void CompruebaFalloEnMezcla() {
    if (g_fallopedido.exchange(false)) ProvocaFallo();
}

void ProvocaFallo() {
    volatile int* nulo = nullptr;
    *nulo = 1;
}

namespace {
// Each call keeps a page of its own on the stack, so the recursion cannot become a loop.
int Hunde(volatile int profundidad) {
    volatile char pagina[4096];
    if (profundidad < 0) return 0;  // never: only keeps the compiler from calling this a loop
    pagina[0] = static_cast<char>(profundidad);
    pagina[sizeof pagina - 1] = pagina[0];
    return Hunde(profundidad + 1) + pagina[sizeof pagina - 1];
}
}  // namespace

void DesbordaPila() { Hunde(0); }
