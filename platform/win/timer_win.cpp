#include "platform/win/timer_win.h"

#include <windows.h>
#include <mmsystem.h>

#include <new>

#include "platform/log.h"
#include "platform/win/fallos_win.h"

namespace {

std::atomic<int> g_timersConCallback{0};

// Marks "an event is being scheduled" so the timer counts as pending before the real id exists.
constexpr unsigned int kArmando = 0xFFFFFFFFu;

unsigned int Programa(uint32_t ms, CTimerWinMM* timer) {
    return timeSetEvent(ms, 0, reinterpret_cast<LPTIMECALLBACK>(&CTimerWinMM::TimeProc),
                        reinterpret_cast<DWORD_PTR>(timer), TIME_ONESHOT);
}

}  // namespace

int CTimerWinMM::Contados() { return g_timersConCallback.load(); }

bool CTimerWinMM::Init(ICallback* cb, uint32_t ms) {
    if (!cb) return true;
    callback.store(cb);
    periodo.store(ms);
    if (!contado) {
        contado = true;
        if (g_timersConCallback.fetch_add(1) == 0) timeBeginPeriod(1);
    }
    return true;
}

void CTimerWinMM::Start(uint32_t ms) {
    unsigned int libre = 0;
    if (!evento.compare_exchange_strong(libre, kArmando)) return;
    periodo.store(ms);
    parar.store(false);
    const unsigned int id = Programa(ms, this);
    if (id == 0) {
        Log.printf("*ERROR: can't start the mixing timer (%u ms)\n", ms);
        evento.store(0);
        return;
    }
    // The event may already have run and re-armed or stopped; only a still-placeholder id is ours.
    unsigned int esperado = kArmando;
    evento.compare_exchange_strong(esperado, id);
}

void CTimerWinMM::Stop() {
    if (evento.load() == 0) return;
    parar.store(true);
    if (hilollamada.load() == GetCurrentThreadId()) return;
    while (evento.load() != 0) ::Sleep(10);
}

bool CTimerWinMM::IsOn() { return evento.load() != 0; }

void __stdcall CTimerWinMM::TimeProc(unsigned int id, unsigned int, uintptr_t user, uintptr_t, uintptr_t) {
    CTimerWinMM* t = reinterpret_cast<CTimerWinMM*>(user);
    if (!t) return;
    // The id stays stored: the timer counts as pending until the decision below.
    timeKillEvent(id);
    t->hilollamada.store(GetCurrentThreadId());
    PreparaPilaHilo();
    {
        // A fault in the pass reaches the emergency save as the mixing thread's (origin 1).
        ZonaGuardada zona(1);
        CompruebaFalloEnMezcla();
        if (ICallback* cb = t->callback.load()) cb->Call();
    }
    t->hilollamada.store(0);
    if (t->parar.load()) {
        t->parar.store(false);
        t->evento.store(0);
        return;
    }
    const unsigned int siguiente = Programa(t->periodo.load(), t);
    if (siguiente == 0) Log.printf("*ERROR: can't re-arm the mixing timer; mixing stops\n");
    t->evento.store(siguiente);
}

CTimerWinMM::~CTimerWinMM() {
    if (!contado) return;
    Stop();
    if (g_timersConCallback.fetch_sub(1) == 1) timeEndPeriod(1);
}

ITimer* CreateTimer() { return new (std::nothrow) CTimerWinMM; }
