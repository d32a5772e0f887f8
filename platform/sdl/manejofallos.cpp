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

// The thread saving (its pthread_t, never 0 with glibc), 0 before a save begins; and whether it
// wrote the backup.
static_assert(sizeof(pthread_t) <= sizeof(unsigned long), "pthread_t fits the mark");
std::atomic<unsigned long> hilosalvando{0};
std::atomic<bool> copiaescrita{false};

[[noreturn]] void FinEnSalvado() {
    static const char kNoEscrita[] = "Internal error, backup.vqm could not be saved\n";
    static const char kEscrita[] = "Internal error, backup.vqm saved\n";
    const bool escrita = copiaescrita.load();
    const ssize_t n = write(STDERR_FILENO, escrita ? kEscrita : kNoEscrita,
                            escrita ? sizeof kEscrita - 1 : sizeof kNoEscrita - 1);
    (void)n;
    _exit(1);
}

// A stack overflow leaves no room for the handler on the faulting stack.
alignas(16) char pilaalternativa[64 * 1024];

void Manejador(int) {
    // The save itself faulted, or what follows it: end now rather than enter it again.
    if (hilosalvando.load() == static_cast<unsigned long>(pthread_self())) FinEnSalvado();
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
    // A fault inside the save, which runs within the handler, comes back into it (no deferral)
    // and ends the process there.
    accion.sa_flags = (conpila ? SA_ONSTACK : 0) | SA_NODEFER;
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

bool EmpiezaSalvado() {
    unsigned long ninguno = 0;
    return hilosalvando.compare_exchange_strong(ninguno, static_cast<unsigned long>(pthread_self()));
}

void SalvadoHecho(bool escrita) { copiaescrita.store(escrita); }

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
