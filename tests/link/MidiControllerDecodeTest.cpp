/*
 * Feeds single SysEx frames from the console to a connected MidiController and checks which
 * listener events each frame yields and whether it counts as a sign of life. decodeCases builds
 * the table of frames and expected event text. Each case runs in its own fixture, which connects,
 * moves the clock 10 ms, delivers the frame and compares what arrived before deliver's marker. A
 * case marked alive must set lastMessageTime to the new clock value; any other case must leave it
 * unchanged. Plain notes and controllers, and reports built by the console's own helpers, are
 * checked separately from the table.
 */
#include "MidiControllerTestSupport.h"

using namespace linktest;
using Events = std::vector<std::string>;
using Bytes = std::vector<juce::uint8>;

namespace
{
    struct DecodeCase
    {
        std::string name;
        Bytes frame;            // the bytes between F0 and F7
        Events expected;
        // True when the frame must update lastMessageTime, even if it yields no events, as in
        // FaderBank12.
        bool marksAlive;
    };

    // Lets gtest print a failing case by its name instead of as raw bytes.
    std::ostream& operator<< (std::ostream& os, const DecodeCase& c) { return os << c.name; }

    /** A device frame: 7D, the type, the byte the host ignores, then the payload. */
    Bytes deviceFrame (juce::uint8 type, Bytes payload)
    {
        Bytes frame { 0x7D, type, 0x00 };
        frame.insert (frame.end(), payload.begin(), payload.end());
        return frame;
    }

    // Appends the XOR of all payload bytes, so { 95, 0, 0 } gets 95 appended, and an empty payload
    // gets 0.
    Bytes withCheckByte (Bytes payload)
    {
        juce::uint8 check = 0;

        for (auto b : payload)
            check ^= b;

        payload.push_back (check);
        return payload;
    }

    // The events a mode broadcast to all 96 channels should produce, for channels 0 to 95 in
    // order.
    Events modesForAllChannels (int mode, int zone)
    {
        Events events;

        for (int ch = 0; ch < 96; ++ch)
            events.push_back ("mode " + std::to_string (ch) + " " + std::to_string (mode) + " " + std::to_string (zone));

        return events;
    }

    Events concat (Events a, const Events& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    // Worked values from the expectations: a heartbeat count of 0x7F is reported as 96. Fader
    // levels are seven-bit pairs read low byte first, so 0x64,0x00 gives 100, 0x00,0x01 gives 128
    // and 0x07,0x7F gives 7 + 127 * 128 = 16263. Bank 11 covers channels 88 to 95; bank 12 yields
    // no channel events yet still counts as life.
    std::vector<DecodeCase> decodeCases()
    {
        // Eight pairs of zero bytes, one pair per fader of a bank.
        const Bytes zeros16 (16, 0);
        // Bank and kind, then the level bytes, padded with zeros to 18 bytes, the length the fader
        // cases treat as complete; FaderTooShort uses 17.
        auto faderPayload = [&] (juce::uint8 bank, juce::uint8 kind, Bytes levels)
        {
            Bytes p { bank, kind };
            p.insert (p.end(), levels.begin(), levels.end());
            p.resize (18, 0);
            return p;
        };
        // A bank byte, then the word bytes, padded to 33; AutomationObjectsTooShort uses 32 and is
        // rejected.
        auto objectsPayload = [] (juce::uint8 bank, Bytes words)
        {
            Bytes p { bank };
            p.insert (p.end(), words.begin(), words.end());
            p.resize (33, 0);
            return p;
        };

        // Bank 1 covers channels 8 to 15, and every channel of the bank gets an event, including
        // those whose value is 0.
        Events objectEvents { "objects 8 1", "objects 9 256" };
        for (int ch = 10; ch < 16; ++ch)
            objectEvents.push_back ("objects " + std::to_string (ch) + " 0");

        // The cut frame below targets channels 24 to 31 with the small-fader flag on for all of
        // them; only the first and last are cut.
        Events cutEvents { "cut 24 1 1" };
        for (int ch = 25; ch < 31; ++ch)
            cutEvents.push_back ("cut " + std::to_string (ch) + " 0 1");
        cutEvents.push_back ("cut 31 1 1");

        // Rejected without counting as life: fewer than four data bytes, a first byte other than
        // 0x7D, a type above 10, or types 3, 7 and 9. Config values read four seven-bit bytes high
        // first, so four 0x7F bytes give 268435455. Firmware CRCs read low first, so five 0x7F
        // bytes give 4294967295 and fewer than four give 0. RecallWrongCheckByte,
        // RecallWrongLength and RecallChannel96 yield nothing but still count as life.
        return {
            { "FrameTooShort",        { 0x7D, 0x00 },                               {}, false },
            { "ThreeDataBytes",       { 0x7D, 0x00, 0x00 },                         {}, false },
            { "OtherManufacturer",    { 0x7E, 0x00, 0x00, 0x00, 0x60 },             {}, false },
            { "TypeAboveTen",         deviceFrame (11, { 0x00, 0x60 }),             {}, false },
            { "UnusedType3",          deviceFrame (3, Bytes (18, 0)),               {}, false },
            { "HostSnapshotType7",    deviceFrame (7, Bytes (33, 0)),               {}, false },
            { "UnusedType9",          deviceFrame (9, Bytes (18, 0)),               {}, false },

            { "HeartbeatWithoutRegister", deviceFrame (0, { 0x00, 0x60 }),          { "info 7 96", "heartbeat" }, true },
            { "HeartbeatCountLimitedTo96", deviceFrame (0, { 0x00, 0x7F, 0x01 }),   { "info 7 96", "config 10 1", "heartbeat" }, true },
            { "HeartbeatTooShort",    deviceFrame (0, { 0x00 }),                    {}, false },

            { "FaderLevels",          deviceFrame (1, faderPayload (0, 1, { 0x7F, 0x7F, 0x64, 0x00, 0x00, 0x01 })),
                                      { "fader 0 1 16383", "fader 1 1 100", "fader 2 1 128", "fader 3 1 0", "fader 4 1 0",
                                        "fader 5 1 0", "fader 6 1 0", "fader 7 1 0", "bank 0 1" }, true },
            { "FaderLevelsSmallFaders", deviceFrame (1, faderPayload (11, 2, { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x7F })),
                                      { "fader 88 2 0", "fader 89 2 0", "fader 90 2 0", "fader 91 2 0", "fader 92 2 0",
                                        "fader 93 2 0", "fader 94 2 0", "fader 95 2 16263", "bank 11 2" }, true },
            { "FaderKind3OnlyBank",   deviceFrame (1, faderPayload (2, 3, zeros16)), { "bank 2 3" }, true },
            { "FaderBank12",          deviceFrame (1, faderPayload (12, 1, zeros16)), {}, true },
            { "FaderTooShort",        deviceFrame (1, Bytes (17, 0)),               {}, true },

            { "AutomationObjects",    deviceFrame (2, objectsPayload (1, { 0x04, 0x00, 0x7F, 0x7F, 0x00, 0x08, 0x00, 0x00 })),
                                      objectEvents, true },
            { "AutomationObjectsBank12", deviceFrame (2, objectsPayload (12, {})), {}, true },
            { "AutomationObjectsTooShort", deviceFrame (2, Bytes (32, 0)),      {}, false },

            { "ConfigRegister",       deviceFrame (4, { 0x0A, 0x01, 0x02, 0x03, 0x04 }),
                                      { "config 10 " + std::to_string ((1 << 21) | (2 << 14) | (3 << 7) | 4) }, true },
            { "ConfigLargestValue",   deviceFrame (4, { 0x7F, 0x7F, 0x7F, 0x7F, 0x7F }), { "config 127 268435455" }, true },
            { "ConfigTooShort",       deviceFrame (4, { 0x0A, 0x00, 0x00, 0x01 }),  {}, true },

            { "FirmwareOtherCode",    deviceFrame (5, { 0x03 }),                    { "firmware [03] 0" }, true },
            { "FirmwareCrc28Bits",    deviceFrame (5, { 0x05, 0x01, 0x02, 0x03, 0x04 }),
                                      { "firmware [05 01 02 03 04] " + std::to_string (1 | (2 << 7) | (3 << 14) | (4 << 21)) }, true },
            { "FirmwareCrc32Bits",    deviceFrame (5, { 0x05, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F }),
                                      { "firmware [05 7F 7F 7F 7F 7F] 4294967295" }, true },
            { "FirmwareCrcTooShort",  deviceFrame (5, { 0x05, 0x01, 0x02, 0x03 }),  { "firmware [05 01 02 03] 0" }, true },

            { "RecallObjects",        deviceFrame (6, withCheckByte ({ 5, 2, 10, 11, 100, 101 })),
                                      { "recall 5 2 [0A 0B] [64 65]" }, true },
            { "RecallNoObjects",      deviceFrame (6, withCheckByte ({ 95, 0, 0 })), {}, true },
            { "RecallWrongCheckByte", deviceFrame (6, { 5, 1, 10, 100, 0x00 }),     {}, true },
            { "RecallWrongLength",    deviceFrame (6, withCheckByte ({ 5, 2, 10, 11, 100 })), {}, true },
            { "RecallChannel96",      deviceFrame (6, withCheckByte ({ 96, 1, 10, 100 })), {}, true },
            { "RecallTooShort",       deviceFrame (6, { 5, 0, 5 }),                 {}, false },

            { "CutsSmallFaders",      deviceFrame (8, { 0x13, 0x01, 0x01 }),        cutEvents, true },
            { "CutsBank12",           deviceFrame (8, { 0x0C, 0x7F, 0x01 }),        {}, true },
            { "CutsTooShort",         deviceFrame (8, { 0x03, 0x7F }),              {}, false },

            { "ZoneModesPerBank",     deviceFrame (10, { 59, 0x01, 0x72, 0x3F, 0x10, 0x09 }),
                                      { "mode 88 1 4", "mode 89 8 4", "mode 90 2 4", "mode 91 7 4",
                                        "mode 92 0 4", "mode 93 3 4", "mode 94 0 4", "mode 95 0 4" }, true },
            { "ZoneModesForm60",      deviceFrame (10, { 60, 0x11, 0x11, 0x11, 0x11, 0x00 }), {}, true },
            { "ZoneModesPerBankTooShort", deviceFrame (10, { 0, 0x11, 0x11, 0x11, 0x11 }), {}, true },
            { "ZoneModesGlobalMask",  deviceFrame (10, { 0x51, 0x05, 0x13 }),
                                      concat (modesForAllChannels (3, 0), modesForAllChannels (3, 2)), true },
            { "ZoneModesGlobalPassesHighModes", deviceFrame (10, { 0x51, 0x10, 0x09 }), modesForAllChannels (9, 4), true },
            { "ZoneModesOneZone",     deviceFrame (10, { 0x50, 0x02, 0x0C }),       modesForAllChannels (12, 2), true },
            { "ZoneModesOneZoneZone5", deviceFrame (10, { 0x50, 0x05, 0x01 }),      {}, true },
            { "ZoneModesOneChannel",  deviceFrame (10, { 0x40, 0x5F, 0x04, 0x1C }), { "mode 95 12 4" }, true },
            { "ZoneModesOneChannel96", deviceFrame (10, { 0x40, 0x60, 0x00, 0x01 }), {}, true },
            { "ZoneModesOneChannelZone5", deviceFrame (10, { 0x40, 0x00, 0x05, 0x01 }), {}, true },
            { "ZoneModesOneChannelTooShort", deviceFrame (10, { 0x40, 0x00, 0x00 }), {}, true },
            { "ZoneModesUnknownForm", deviceFrame (10, { 0x45, 0x00, 0x00, 0x00 }), {}, true },
            { "ZoneModesTooShort",    deviceFrame (10, { 0x51, 0x01 }),             {}, false },
        };
    }
}

// Each case gets a fresh console, ports and controller from the connected fixture.
class MidiControllerDecoding : public ConnectedControllerTest,
                               public ::testing::WithParamInterface<DecodeCase> {};

TEST_P (MidiControllerDecoding, DeliversExactlyTheExpectedEvents)
{
    const auto& c = GetParam();
    connect();
    const auto before = controller.lastMessageTime.load();
    // Moving the clock makes an accepted frame stamp a time different from the one connect left,
    // so marksAlive can be told apart.
    clock.advance (10);

    // deliver keeps only what arrived before its marker, so only this frame's events are compared.
    const auto events = deliver ([&] { console.sendRawSysEx (c.frame); });

    EXPECT_EQ (events, c.expected);
    EXPECT_EQ (controller.lastMessageTime.load(), c.marksAlive ? clock.nowMs.load() : before);
}

// Each case's name becomes the test name, so names must stay unique and be valid identifiers.
INSTANTIATE_TEST_SUITE_P (Frames, MidiControllerDecoding, ::testing::ValuesIn (decodeCases()),
                          [] (const auto& info) { return info.param.name; });

class MidiControllerOtherMessages : public ConnectedControllerTest {};

TEST_F (MidiControllerOtherMessages, NotesAndControllersGoOnlyToMidiMessageReceived)
{
    connect();
    const auto before = controller.lastMessageTime.load();
    clock.advance (10);

    const auto events = deliver ([this]
    {
        console.sendRawBytes (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        console.sendRawBytes (juce::MidiMessage::controllerEvent (2, 7, 64));
    });

    // Note and controller messages surface only as raw midi events, and neither counts as life.
    EXPECT_EQ (events, (Events { "midi 90 3C 64", "midi B1 07 40" }));
    EXPECT_EQ (controller.lastMessageTime.load(), before);
}

TEST_F (MidiControllerOtherMessages, StandInReportsDecodeAsTheyWereSent)
{
    connect();

    // The console's own encoders round-trip: zone modes for channels 24 to 31 with zone 1, and a
    // 24-bit register value.
    EXPECT_EQ (deliver ([this] { console.sendZoneModes (1, 3, { 0, 1, 2, 3, 4, 5, 6, 8 }); }),
               (Events { "mode 24 0 1", "mode 25 1 1", "mode 26 2 1", "mode 27 3 1",
                         "mode 28 4 1", "mode 29 5 1", "mode 30 6 1", "mode 31 8 1" }));
    EXPECT_EQ (deliver ([this] { console.setRegister (13, 0xABCDEF); console.sendRegisterReport (13); }),
               (Events { "config 13 " + std::to_string (0xABCDEF) }));
}
