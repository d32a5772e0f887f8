// The winmm MIDI drivers, through a fake MIDI API: a machine without MIDI devices opens none.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/midi_win.h"

namespace {

// Records what a driver does to the fake API and scripts the answers it gets: a non-zero
// resultadoOpen or resultadoStart makes that call fail. The log in llamadas keeps the order of
// calls, so a test can compare the whole sequence at once.
struct Falso {
    unsigned int resultadoOpen = 0, resultadoStart = 0;
    std::vector<std::string> llamadas;
    std::vector<uint32_t> enviados;
    uint32_t flags = 0;
    uintptr_t callback = 0, instancia = 0;
};
// The lambdas in ApiFalsa capture nothing, so they reach the current test's record through this
// pointer. It is valid only between SetUp and TearDown.
Falso* g_falso = nullptr;
int g_handle = 0;  // its address is the fake handle

MidiWinApi ApiFalsa() {
    MidiWinApi a{};
    a.inOpen = [](void** h, unsigned int, uintptr_t cb, uintptr_t inst, uint32_t flags) -> unsigned int {
        g_falso->llamadas.push_back("inOpen");
        g_falso->flags = flags;
        g_falso->callback = cb;
        g_falso->instancia = inst;
        *h = g_falso->resultadoOpen ? nullptr : &g_handle;
        return g_falso->resultadoOpen;
    };
    a.inStart = [](void*) -> unsigned int {
        g_falso->llamadas.push_back("inStart");
        return g_falso->resultadoStart;
    };
    a.inStop = [](void*) -> unsigned int {
        g_falso->llamadas.push_back("inStop");
        return 0;
    };
    a.inReset = [](void*) -> unsigned int {
        g_falso->llamadas.push_back("inReset");
        return 0;
    };
    // A handle other than the one handed out by inOpen is logged as "inClose?", so closing the
    // wrong handle breaks the comparison of the call list. outClose does the same.
    a.inClose = [](void* h) -> unsigned int {
        g_falso->llamadas.push_back(h == &g_handle ? "inClose" : "inClose?");
        return 0;
    };
    // The name carries the device number, so GetName also shows which device the driver asked
    // about: after Init(2) it is "Fake In 2".
    a.inName = [](unsigned int d, char* n, unsigned int size) -> unsigned int {
        std::snprintf(n, size, "Fake In %u", d);
        return 0;
    };
    a.outOpen = [](void** h, unsigned int) -> unsigned int {
        g_falso->llamadas.push_back("outOpen");
        *h = g_falso->resultadoOpen ? nullptr : &g_handle;
        return g_falso->resultadoOpen;
    };
    // Only messages sent to the opened handle are recorded; one sent to another handle shows up as
    // missing from enviados.
    a.outShortMsg = [](void* h, uint32_t m) -> unsigned int {
        if (h == &g_handle) g_falso->enviados.push_back(m);
        return 0;
    };
    a.outClose = [](void* h) -> unsigned int {
        g_falso->llamadas.push_back(h == &g_handle ? "outClose" : "outClose?");
        return 0;
    };
    a.outName = [](unsigned int d, char* n, unsigned int size) -> unsigned int {
        std::snprintf(n, size, "Fake Out %u", d);
        return 0;
    };
    return a;
}

// Installs the fake for one test and removes it afterwards. Drivers must be local to the test
// body: their destructors still call the fake, and the body's locals are gone before TearDown
// clears g_falso.
class MidiWin : public ::testing::Test {
protected:
    void SetUp() override {
        g_falso = &falso;
        api = ApiFalsa();
        UsaMidiWinApi(&api);
    }
    void TearDown() override {
        UsaMidiWinApi(nullptr);
        g_falso = nullptr;
    }
    Falso falso;
    MidiWinApi api{};
};

using Lista = std::vector<std::string>;

}  // namespace

// The inner block destroys the driver before the final check, so the stop, reset and close
// expected there come from its destructor.
TEST_F(MidiWin, InputOpensWithItsCallbackStartsAndClosesInOrder) {
    {
        std::unique_ptr<CDrvMidiIn> in(CreateDrvMidiIn());
        ASSERT_TRUE(in);
        EXPECT_EQ(in->GetName(), nullptr);
        EXPECT_EQ(in->Init(2), 0);
        EXPECT_EQ(falso.flags, 0x30020u);
        EXPECT_EQ(falso.flags, static_cast<uint32_t>(CALLBACK_FUNCTION | MIDI_IO_STATUS));
        EXPECT_EQ(falso.callback, reinterpret_cast<uintptr_t>(&CDrvMidiInWin::MidiInProc));
        // MidiInProc gets this value back as its instance argument, which is how a static callback
        // finds its driver.
        EXPECT_EQ(falso.instancia, reinterpret_cast<uintptr_t>(in.get()));
        EXPECT_STREQ(in->GetName(), "Fake In 2");
        EXPECT_EQ(falso.llamadas, (Lista{"inOpen", "inStart"}));
    }
    EXPECT_EQ(falso.llamadas, (Lista{"inOpen", "inStart", "inStop", "inReset", "inClose"}));
}

// An input that never started is closed without a stop or reset, and Init reports 1.
TEST_F(MidiWin, InputThatOpensButCannotStartIsClosedAtOnce) {
    falso.resultadoStart = MMSYSERR_ERROR;
    {
        CDrvMidiInWin in;
        EXPECT_EQ(in.Init(0), 1);
        EXPECT_FALSE(in.Abierto());
        EXPECT_EQ(falso.llamadas, (Lista{"inOpen", "inStart", "inClose"}));
    }
    // Closed once, not again by the destructor.
    EXPECT_EQ(falso.llamadas, (Lista{"inOpen", "inStart", "inClose"}));
}

TEST_F(MidiWin, InputThatCannotOpenFails) {
    falso.resultadoOpen = MMSYSERR_BADDEVICEID;
    {
        CDrvMidiInWin in;
        EXPECT_EQ(in.Init(7), 1);
    }
    EXPECT_EQ(falso.llamadas, (Lista{"inOpen"}));
}

// Of the six callbacks only the two MIM_DATA with a driver are queued. They come out in arrival
// order, even though MIM_CLOSE came before the first read, and GetMsg returns 0 once the queue is
// empty.
TEST_F(MidiWin, MidiInProcQueuesDataMessagesOnly) {
    CDrvMidiInWin in;
    ASSERT_EQ(in.Init(0), 0);
    const uintptr_t yo = reinterpret_cast<uintptr_t>(&in);
    EXPECT_EQ(in.GetLastGet(), 0u);
    CDrvMidiInWin::MidiInProc(nullptr, MIM_OPEN, yo, 0, 0);
    CDrvMidiInWin::MidiInProc(nullptr, MIM_DATA, yo, 0x7F3C90, 1234);
    CDrvMidiInWin::MidiInProc(nullptr, MIM_LONGDATA, yo, 0x11, 0);
    CDrvMidiInWin::MidiInProc(nullptr, MIM_DATA, yo, 0x003C80, 1250);
    CDrvMidiInWin::MidiInProc(nullptr, MIM_CLOSE, yo, 0, 0);
    CDrvMidiInWin::MidiInProc(nullptr, MIM_DATA, 0, 0x55, 0);  // no driver: ignored
    EXPECT_NE(in.GetLastGet(), 0u);
    uint32_t m = 0;
    ASSERT_EQ(in.GetMsg(&m), 1);
    EXPECT_EQ(m, 0x7F3C90u);
    ASSERT_EQ(in.GetMsg(&m), 1);
    EXPECT_EQ(m, 0x003C80u);
    EXPECT_EQ(in.GetMsg(&m), 0);
}

TEST_F(MidiWin, OutputOpensOnceAndClosesWhenDeleted) {
    {
        std::unique_ptr<C_DrvMIDIOut> out(CreateDrvMidiOut());
        ASSERT_TRUE(out);
        EXPECT_EQ(out->Init(1), 0);
        // The refused second Init must not reach the API: the list below has a single outOpen.
        EXPECT_EQ(out->Init(1), 1);  // already open
        EXPECT_STREQ(out->GetName(), "Fake Out 1");
        EXPECT_EQ(out->GetDelay(), 0u);
        EXPECT_EQ(out->GetLastSend(), 0u);
    }
    EXPECT_EQ(falso.llamadas, (Lista{"outOpen", "outClose"}));
    falso.llamadas.clear();
    falso.resultadoOpen = MMSYSERR_NODRIVER;
    {
        C_DrvMIDIOutWin out;
        EXPECT_EQ(out.Init(0), 1);
    }
    EXPECT_EQ(falso.llamadas, (Lista{"outOpen"}));
}

TEST_F(MidiWin, OutputSendsDueMessagesOldestFirstAfterTheTailWraps) {
    auto out = std::make_unique<C_DrvMIDIOutWin>();
    ASSERT_EQ(out->Init(0), 0);
    out->SetDelay(200);
    EXPECT_EQ(out->GetDelay(), 200u);
    // Bring the write index to the last two slots.
    for (int i = 0; i < CMidiOutTail::kEntradas - 2; ++i) out->SetControllerInTail(0, 7, 100, 1);
    // Everything queued at time 1 is due, since 1 + 200 is below 1000. The queue is emptied but
    // the write index stays two slots before the end.
    out->SendTailMessages(1000);
    EXPECT_EQ(falso.enviados.size(), size_t(CMidiOutTail::kEntradas - 2));
    EXPECT_NE(out->GetLastSend(), 0u);
    falso.enviados.clear();

    out->PlayNoteInTail(60, 1, 100, 700);
    out->SetProgramInTail(1, 5, 750);
    out->StopNoteInTail(60, 1, 800);  // after the wrap, slot 0
    out->StopNoteInTail(62, 1, 801);  // not due at 1000 with delay 200
    out->SendTailMessages(1000);
    // Status is in the low byte: 0x643C91 is note on, channel 1, note 0x3C (60), velocity 0x64
    // (100). The note off at 800 is due exactly at 800 + 200 = 1000.
    EXPECT_EQ(falso.enviados, (std::vector<uint32_t>{0x643C91, 0x05C1, 0x3C81}));
    EXPECT_EQ(out->Cola().Pendientes(), 1);
    falso.enviados.clear();
    out->SendTailMessages(1001);
    // 801 + 200 = 1001, so the message left pending goes out now, and the earlier three are not
    // sent again.
    EXPECT_EQ(falso.enviados, (std::vector<uint32_t>{0x3E81}));
}

// Uses no fixture, so the fake is not installed here.
TEST(MidiWinSistema, NoDevicesHereAndOpeningOneFailsCleanly) {
    // The machines that run these tests have no MIDI devices; a real device would also do.
    const unsigned int nin = GetNumMidiInDevices(), nout = GetNumMidiOutDevices();
    CDrvMidiInWin in;
    C_DrvMIDIOutWin out;
    // Device numbers start at 0, so the device count is the first number that does not exist; with
    // no devices that is 0.
    EXPECT_EQ(in.Init(static_cast<int>(nin)), 1);
    EXPECT_EQ(out.Init(nout), 1);
}
