// Fatal faults of the Windows build (a bad memory access, a stack overflow, an illegal or
// privileged instruction, an integer division by zero) reach the program's emergency save
// instead of ending the process silently. Only faults inside a guarded zone count: the frame on
// the main thread (origin 0) and the mixing pass on the timer thread (origin 1); any other
// exception goes on to the system as if nothing were installed.
#pragma once

#include <cstdint>

using FuncFalloWin = void (*)(int origen);

// Installs the process's one unhandled-exception filter and gives the calling thread the stack
// reserve the save needs after an overflow. Call once, on the main thread.
void InstalaGuardaFallos(FuncFalloWin alfallar);

// Gives the calling thread the same stack reserve; once per thread, any later call is free.
void PreparaPilaHilo();

// True for the seven fault codes the guard takes over.
bool CodigoFalloGuardado(uint32_t codigo);

// Marks the calling thread as inside a guarded zone for its lifetime. Zones nest.
class ZonaGuardada {
public:
    explicit ZonaGuardada(int origen);
    ~ZonaGuardada();
    ZonaGuardada(const ZonaGuardada&) = delete;
    ZonaGuardada& operator=(const ZonaGuardada&) = delete;

private:
    void* anterior;
};

// The origin of the guarded zone the calling thread is in, or -1 outside any.
int OrigenZonaGuardada();

// The emergency save's once-guard (System::EmpiezaEmergencia), for every way into the save: the
// first caller becomes the thread saving in the same step, so the thread that saves is always
// the one whose fault must end the process. False for every later caller.
bool EmpiezaSalvado();
// The save's outcome (System::EmergenciaGuardada): what a later fault on that thread says.
void SalvadoHecho(bool escrita);
// Test hook: no save has begun.
void OlvidaSalvado();

// The filter's decision for an exception code on the calling thread, without acting on it: the
// origin to save with; kFalloPasa to let the exception pass on; on the thread saving, whatever
// its zone, kFalloSinCopia before the backup is written and kFalloConCopia after (the process
// ends at once with 1, saying which).
constexpr int kFalloPasa = -1;
constexpr int kFalloSinCopia = -2;
constexpr int kFalloConCopia = -3;
int DecideFallo(uint32_t codigo);

// Test hooks: the next mixing pass faults (an access violation), as a broken pass would; the
// timer thread checks it at the start of each pass, inside its zone.
void PideFalloEnMezcla();
void CompruebaFalloEnMezcla();
// An access violation on the calling thread.
void ProvocaFallo();
// A stack overflow on the calling thread.
void DesbordaPila();
