// The Linux MIDI, CPU meter and window stubs and their factories.
#include <gtest/gtest.h>

#include <memory>

#include <SDL/SDL.h>

#include "platform/sdl/linux_stubs.h"

// Covers the input queue's empty state and its order. The value 1234 placed in m beforehand shows
// that a read from an empty queue returns 0 and leaves the caller's variable alone.
TEST(LinuxMidiIn, EmptyAfterConstructionThenFirstInFirstOut) {
    CDrvMidiInLinux in;
    uint32_t m = 1234;
    EXPECT_EQ(in.GetMsg(&m), 0);
    EXPECT_EQ(m, 1234u);
    EXPECT_EQ(in.Init(0), 0);
    EXPECT_EQ(in.GetName(), nullptr);
    EXPECT_EQ(in.GetLastGet(), 0u);

    // A message packs the status in the low byte, then the two data bytes: 0x7F3C90 is note on
    // (0x90), note 0x3C = 60, velocity 0x7F = 127.
    in.AddMsg(0x7F3C90);
    in.AddMsg(0x003C80);
    EXPECT_EQ(in.GetMsg(nullptr), 0);  // refused, nothing consumed
    ASSERT_EQ(in.GetMsg(&m), 1);
    EXPECT_EQ(m, 0x7F3C90u);
    ASSERT_EQ(in.GetMsg(&m), 1);
    EXPECT_EQ(m, 0x003C80u);
    EXPECT_EQ(in.GetMsg(&m), 0);
}

TEST(LinuxMidiIn, RingWrapsAndAFullRingDropsTheNewestMessage) {
    CDrvMidiInLinux in;
    uint32_t m = 0;
    // Walk the indexes round the ring a few times.
    for (uint32_t i = 0; i < 1000; ++i) {
        in.AddMsg(i);
        ASSERT_EQ(in.GetMsg(&m), 1);
        ASSERT_EQ(m, i);
    }
    // 256 slots of two words hold 255 messages; the rest are dropped, none of the queued lost.
    for (uint32_t i = 0; i < 300; ++i) in.AddMsg(i);
    // Messages 0 to 254 come back in order; 255 to 299, the 45 newest, were dropped on arrival.
    for (uint32_t i = 0; i < 255; ++i) {
        ASSERT_EQ(in.GetMsg(&m), 1) << i;
        ASSERT_EQ(m, i);
    }
    EXPECT_EQ(in.GetMsg(&m), 0);
}

// The function answers the index after the given one, within 512 words: 511 gives 0, and -2 gives
// -1, which wraps to 511.
TEST(LinuxMidiIn, GetValueClippedWrapsBelow512) {
    const struct {
        int indice, esperado;
    } casos[] = {{0, 1}, {510, 511}, {511, 0}, {1023, 0}, {-1, 0}, {-2, 511}};
    for (const auto& c : casos) EXPECT_EQ(CDrvMidiInLinux::GetValueClipped(c.indice), c.esperado) << c.indice;
}

TEST(LinuxMidiOut, QueuesTheFourMessageKinds) {
    C_DrvMIDIOutLinux out;
    EXPECT_EQ(out.Init(0), 0);
    EXPECT_EQ(out.GetName(), nullptr);
    out.PlayNoteInTail(60, 3, 100, 10);
    out.StopNoteInTail(60, 3, 20);
    out.SetProgramInTail(15, 7, 30);
    out.SetControllerInTail(0, 7, 127, 40);
    // The channel goes in the low half of the status byte: note 60, channel 3, velocity 100 gives
    // 0x64, 0x3C, 0x93. The note calls take the note first and then the channel, while the program
    // and controller calls take the channel first, so 15, 7 becomes 0x07CF.
    const uint32_t mensajes[] = {0x643C93, 0x003C83, 0x0007CF, 0x7F07B0};
    const uint32_t tiempos[] = {10, 20, 30, 40};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out.DameMensaje(i), mensajes[i]) << i;
        EXPECT_EQ(out.DameTiempo(i), tiempos[i]) << i;
    }
    // kLibre is the time of a free slot, and also the answer for an index outside the table.
    EXPECT_EQ(out.DameTiempo(4), C_DrvMIDIOutLinux::kLibre);
    EXPECT_EQ(out.DamePendientes(), 4);
    EXPECT_EQ(out.DameTiempo(-1), C_DrvMIDIOutLinux::kLibre);
    EXPECT_EQ(out.DameMensaje(C_DrvMIDIOutLinux::kEntradas), C_DrvMIDIOutLinux::kLibre);
}

TEST(LinuxMidiOut, SendTailMessagesFreesDueEntriesOnly) {
    C_DrvMIDIOutLinux out;
    for (uint32_t t : {100u, 200u, 201u, 300u}) out.PlayNoteInTail(60, 0, 100, t);

    // Slots keep their places when others are freed, so the entries for 201 and 300 are still at
    // indexes 2 and 3.
    out.SendTailMessages(200);  // delay 0: due when not above now
    EXPECT_EQ(out.DameTiempo(0), C_DrvMIDIOutLinux::kLibre);
    EXPECT_EQ(out.DameTiempo(1), C_DrvMIDIOutLinux::kLibre);
    EXPECT_EQ(out.DameTiempo(2), 201u);
    EXPECT_EQ(out.DameTiempo(3), 300u);
    EXPECT_EQ(out.GetLastSend(), 0u);

    out.SetDelay(50);
    EXPECT_EQ(out.GetDelay(), 50u);
    out.SendTailMessages(300);  // due up to 250
    EXPECT_EQ(out.DamePendientes(), 1);
    EXPECT_EQ(out.DameTiempo(3), 300u);

    // A delay longer than the clock has run makes nothing due (now - delay must not wrap).
    out.SetDelay(1000);
    // In unsigned arithmetic 400 - 1000 would be 4294966696, and the entry for 300 would wrongly
    // count as due.
    out.SendTailMessages(400);
    EXPECT_EQ(out.DamePendientes(), 1);
    EXPECT_EQ(out.GetLastSend(), 0u);
}

TEST(LinuxMidiOut, AFullTailOverwritesItsOldestEntry) {
    C_DrvMIDIOutLinux out;
    // Each time equals its order of arrival, so the one extra entry shows up in slot 0 as time
    // kEntradas, in place of time 0. The pending count stays at the table's size.
    for (int i = 0; i < C_DrvMIDIOutLinux::kEntradas + 1; ++i) out.StopNoteInTail(1, 0, uint32_t(i));
    EXPECT_EQ(out.DameTiempo(0), uint32_t(C_DrvMIDIOutLinux::kEntradas));
    EXPECT_EQ(out.DameTiempo(1), 1u);
    EXPECT_EQ(out.DamePendientes(), C_DrvMIDIOutLinux::kEntradas);
}

TEST(LinuxStubs, CpuMeterWindowAndFactories) {
    std::unique_ptr<CCPUScan> cpu(CreateCPUSCan());
    ASSERT_NE(cpu, nullptr);
    cpu->Init(100);
    cpu->StartZone(6);
    cpu->EndZone(6);
    cpu->CallAtSecond();
    // A zone that was started and ended still reads 0, and so does a zone index of -1.
    EXPECT_EQ(cpu->GetZoneData(6), 0.0f);
    EXPECT_EQ(cpu->GetZoneData(-1), 0.0f);
    EXPECT_EQ(cpu->GetMhz(), 1.0f);

    std::unique_ptr<CMyWindow> w(CreateMyWindow());
    ASSERT_NE(w, nullptr);
    w->Init(nullptr, 1, nullptr, "title", nullptr);
    w->SetHeight(800, 600);
    w->SetHeightNoBorder(800, 600);
    EXPECT_EQ(w->GetHWnd(), nullptr);

    EXPECT_EQ(GetNumMidiInDevices(), 0u);
    EXPECT_EQ(GetNumMidiOutDevices(), 0u);
    std::unique_ptr<CDrvMidiIn> in(CreateDrvMidiIn());
    std::unique_ptr<C_DrvMIDIOut> out(CreateDrvMidiOut());
    // The factories return base class pointers that the caller must delete; the casts check that
    // the Linux classes are behind them, even with zero devices reported.
    EXPECT_NE(dynamic_cast<CDrvMidiInLinux*>(in.get()), nullptr);
    EXPECT_NE(dynamic_cast<C_DrvMIDIOutLinux*>(out.get()), nullptr);
}

// The window object titles the X window with the program's name and version.
TEST(LinuxWindow, InitSetsTheWindowTitle) {
    // As the entry point does: SDL's video is up before the window object's Init.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Closes video even when an ASSERT leaves the test early. Declared before the window object,
    // it is destroyed after it, so video is still up while the window goes away.
    struct Cierra {
        ~Cierra() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    } cierra;
    std::unique_ptr<CMyWindow> w(CreateMyWindow());
    ASSERT_NE(w, nullptr);
    w->Init(nullptr, 0, nullptr, "V@xor Tracker beta 0.76w", nullptr);
    char* titulo = nullptr;
    char* icono = nullptr;
    // SDL hands back pointers to its own strings, so they are not freed here.
    SDL_WM_GetCaption(&titulo, &icono);
    ASSERT_NE(titulo, nullptr);
    EXPECT_STREQ(titulo, "V@xor Tracker beta 0.76w");
    w->Init(nullptr, 0, nullptr, nullptr, nullptr);  // no title: nothing changes, nothing breaks
    SDL_WM_GetCaption(&titulo, &icono);
    EXPECT_STREQ(titulo, "V@xor Tracker beta 0.76w");
}
