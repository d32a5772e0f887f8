/*
 * Feeds the zone meter a cycle clock and a millisecond clock, and creates it, answering null when
 * memory runs out.
 */
#include "platform/win/cpuscan_win.h"

#include <windows.h>
#include <mmsystem.h>
#include <x86intrin.h>

#include <new>

namespace {

uint64_t Rdtsc(void*) { return __rdtsc(); }
uint32_t Milisegundos(void*) { return timeGetTime(); }

}  // namespace

CCPUScanWin::CCPUScanWin() : zonas(CCPUZonas::Relojes{&Rdtsc, &Milisegundos, nullptr}) {}

CCPUScan* CreateCPUSCan() { return new (std::nothrow) CCPUScanWin; }
