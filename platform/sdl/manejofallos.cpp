#include "platform/sdl/manejofallos.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <initializer_list>

namespace {

const int kSenyales[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

FuncFallo funcionfallo = nullptr;
pthread_t hiloprincipal;
std::atomic<bool> fallopedido{false};
volatile sig_atomic_t finpedido = 0;

void ManejadorFin(int) { finpedido = 1; }

// A stack overflow leaves no room for the handler on the faulting stack.
alignas(16) char pilaalternativa[64 * 1024];

void Manejador(int) {
    const int origen = pthread_equal(pthread_self(), hiloprincipal) ? 0 : 1;
    if (funcionfallo) funcionfallo(origen);
    // Returning would run the faulting instruction again. Reaching here means another thread's
    // emergency save is already running and will end the process; wait for it.
    for (;;) pause();
}

}  // namespace

bool InstalaManejoFallos(FuncFallo alfallar) {
    funcionfallo = alfallar;
    hiloprincipal = pthread_self();

    stack_t pila{};
    pila.ss_sp = pilaalternativa;
    pila.ss_size = sizeof pilaalternativa;
    pila.ss_flags = 0;
    const bool conpila = sigaltstack(&pila, nullptr) == 0;

    struct sigaction accion{};
    accion.sa_handler = Manejador;
    sigemptyset(&accion.sa_mask);
    for (int s : kSenyales) sigaddset(&accion.sa_mask, s);
    // A second fault inside the save itself is blocked while the handler runs, so the kernel
    // ends the process instead of looping back into the handler.
    accion.sa_flags = conpila ? SA_ONSTACK : 0;
    bool ok = true;
    for (int s : kSenyales) ok = sigaction(s, &accion, nullptr) == 0 && ok;
    return ok;
}

void DesinstalaManejoFallos() {
    struct sigaction accion{};
    accion.sa_handler = SIG_DFL;
    sigemptyset(&accion.sa_mask);
    for (int s : kSenyales) sigaction(s, &accion, nullptr);
    funcionfallo = nullptr;
}

bool InstalaFinPorSenyal() {
    struct sigaction accion{};
    accion.sa_handler = ManejadorFin;
    sigemptyset(&accion.sa_mask);
    // Interrupted waits are restarted; the loop sees the request at its next turn anyway.
    accion.sa_flags = SA_RESTART;
    bool ok = true;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ok = sigaction(s, &accion, nullptr) == 0 && ok;
    return ok;
}

bool FinPedidoPorSenyal() { return finpedido != 0; }

void PideFalloEnMezcla() { fallopedido.store(true, std::memory_order_release); }

void CompruebaFalloEnMezcla() {
    if (fallopedido.exchange(false, std::memory_order_acq_rel)) raise(SIGSEGV);
}
