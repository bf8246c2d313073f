#include <gtest/gtest.h>
#include "core/PendingCommandBanks.h"
#include "core/PageActionQueue.h"

namespace
{
    struct Sent
    {
        int bank, kind;
        std::array<juce::uint16, 8> levels {};
        std::array<bool, 8> cuts {};
        juce::uint64 writtenPlace = 0;
        std::array<juce::uint64, 8> places {};
        bool operator== (const Sent& o) const { return bank == o.bank && kind == o.kind && levels == o.levels && cuts == o.cuts; }
    };

    std::vector<Sent> flushAll (PendingCommandBanks& banks)
    {
        std::vector<Sent> out;
        banks.flush ([&] (int bank, int kind, const juce::uint16* l, const std::array<juce::uint64, 8>& places)
                     { Sent s { bank, kind }; std::copy (l, l + 8, s.levels.begin()); s.places = places; out.push_back (s); },
                     [&] (int bank, const bool* c, bool small, juce::uint64 place)
                     { Sent s { bank, small ? 4 : 3 }; std::copy (c, c + 8, s.cuts.begin()); s.writtenPlace = place; out.push_back (s); });
        return out;
    }
}

namespace
{
    using Levels = std::array<juce::uint16, 8>;
    const Levels operatorsLevels { 100, 100, 100, 100, 100, 100, 100, 100 };
    const juce::uint16 pluginLevels[8] = { 11, 12, 13, 14, 15, 16, 17, 18 };

    /** The hardware last reported 500 + s for strip s of bank 3's large faders. */
    void reportBankThree (ChannelStateTable& t)
    {
        for (int s = 0; s < 8; ++s)
            t.setLargeFaderHwLevel (24 + s, 500 + s);
    }

    struct PluginWrite { juce::uint8 mask; juce::uint64 place; };

    struct OperatorMarkCase
    {
        std::string name;
        std::vector<PluginWrite> writes;    // the plug-in's levels for bank 3's large faders, in order
        juce::uint64 mark;                  // how far the plug-in had written when the operator sent the bank
        bool sent;                          // the bank still leaves
        Levels levels;                      // what it carries
        std::array<juce::uint64, 8> places;
    };
}

TEST (CorePendingBanks, TheOperatorTakesTheStripsThePluginWroteUpToItsMarkAndTheLaterOnesGoOutAsWritten)
{
    const OperatorMarkCase cases[] = {
        { "OneStripBeforeAndOneAfter", { { 0x01, 20 }, { 0x02, 30 } }, 29, true,
          { 100, 12, 100, 100, 100, 100, 100, 100 }, { 0, 30, 0, 0, 0, 0, 0, 0 } },
        { "BothUpToTheMark", { { 0x01, 20 }, { 0x02, 30 } }, 30, false, {}, {} },
        { "AllAfter", { { 0xFF, 40 } }, 39, true, { 11, 12, 13, 14, 15, 16, 17, 18 }, { 40, 40, 40, 40, 40, 40, 40, 40 } },
        { "FilledStripsUnderALaterOne", { { 0x80, 50 } }, 10, true,
          { 100, 100, 100, 100, 100, 100, 100, 18 }, { 0, 0, 0, 0, 0, 0, 0, 50 } },
        { "StripRewrittenAfter", { { 0x03, 20 }, { 0x01, 30 } }, 25, true,
          { 11, 100, 100, 100, 100, 100, 100, 100 }, { 30, 0, 0, 0, 0, 0, 0, 0 } },
        { "NoPlaceInTheStream", { { 0x01, 0 } }, 0, false, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChannelStateTable t;
        reportBankThree (t);
        PendingCommandBanks banks;

        for (const auto& w : c.writes)
            ASSERT_TRUE (banks.putFaderLevels (0, 3, w.mask, pluginLevels, t, w.place));

        banks.operatorSentFaderBank (false, 3, operatorsLevels.data(), c.mark, 0);

        // The small faders of the bank are another kind: the operator's large levels leave them alone.
        ASSERT_TRUE (banks.putFaderLevels (2, 3, 0x01, pluginLevels, t, 1));

        const auto out = flushAll (banks);
        const auto large = std::find_if (out.begin(), out.end(), [] (const Sent& sent) { return sent.kind == 1; });
        EXPECT_EQ (large != out.end(), c.sent);
        EXPECT_EQ (std::count_if (out.begin(), out.end(), [] (const Sent& sent) { return sent.kind == 2; }), 1);

        if (large != out.end() && c.sent)
        {
            EXPECT_EQ (large->levels, c.levels);
            EXPECT_EQ (large->places, c.places);
        }
    }
}

TEST (CorePendingBanks, TheOperatorDropsCutsOnlyUpToItsMark)
{
    ChannelStateTable t;
    PendingCommandBanks banks;

    // The plug-in gives all eight cuts of a bank at once: a pending cut bank is of one age.
    ASSERT_TRUE (banks.putCuts (1, 3, 0xFF, t, 25));
    banks.dropCutBank (false, 3, 24);
    EXPECT_EQ (banks.getCutBank (false, 3).dirty, 1);

    ASSERT_TRUE (banks.putCuts (3, 3, 0x01, t, 41));
    banks.dropCutBank (true, 3, 41);
    EXPECT_EQ (banks.getCutBank (true, 3).dirty, 0);

    const auto out = flushAll (banks);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].kind, 3);
    EXPECT_EQ (out[0].writtenPlace, 25u);
}

namespace
{
    struct FillCase
    {
        std::string name;
        std::function<void (PendingCommandBanks&, ChannelStateTable&)> before;  // at 1000 ms
        juce::int64 putAt;          // when the plug-in then writes strip 0 of bank 3 at place 100
        Levels filled;              // the bank it leaves with
    };

    /** The console reports a strip of bank 3's large faders, as the input thread stores and confirms it. */
    void report (PendingCommandBanks& banks, ChannelStateTable& t, int strip, juce::uint16 level)
    {
        t.setLargeFaderHwLevel (24 + strip, level);
        banks.faderReported (24 + strip, 1, level);
    }

    /** The plug-in writes strip 2 of bank 3 at place 30, and the bank is flushed. */
    void pluginWritesStripTwo (PendingCommandBanks& banks, ChannelStateTable& t)
    {
        const juce::uint16 levels[8] = { 0, 0, 609, 0, 0, 0, 0, 0 };
        banks.putFaderLevels (0, 3, 0x04, levels, t, 30, 1000);
        flushAll (banks);
    }
}

TEST (CorePendingBanks, StripsAWriteDoesNotNameTakeTheNewestLevelTheProgramKnows)
{
    const auto lifetime = PendingCommandBanks::pendingModeLifetimeMs;

    const FillCase cases[] = {
        { "TheConsolesReport", [] (PendingCommandBanks&, ChannelStateTable&) {}, 1001,
          { 7, 501, 502, 503, 504, 505, 506, 507 } },
        { "TheOperatorsLevelBeforeTheConsoleAnswers",
          [] (PendingCommandBanks& b, ChannelStateTable&) { b.operatorSentFaderBank (false, 3, operatorsLevels.data(), 10, 1000); },
          1001, { 7, 100, 100, 100, 100, 100, 100, 100 } },
        { "TheConsolesReportOfTheOperatorsLevelAndOfAMoveAfter",
          [] (PendingCommandBanks& b, ChannelStateTable& t)
          {
              b.operatorSentFaderBank (false, 3, operatorsLevels.data(), 10, 1000);
              report (b, t, 1, 100);
              report (b, t, 1, 250);       // a user moves the fader once the console has taken the operator's level
              report (b, t, 2, 300);       // a report from before the console took it
          },
          1001, { 7, 250, 100, 100, 100, 100, 100, 100 } },
        { "TheConsolesReportOnceTheOperatorsLevelIsUnconfirmedForTooLong",
          [] (PendingCommandBanks& b, ChannelStateTable&) { b.operatorSentFaderBank (false, 3, operatorsLevels.data(), 10, 1000); },
          1000 + lifetime, { 7, 501, 502, 503, 504, 505, 506, 507 } },
        { "ThePluginsOwnLevelSentBefore",
          [] (PendingCommandBanks& b, ChannelStateTable& t)
          {
              b.operatorSentFaderBank (false, 3, operatorsLevels.data(), 10, 1000);
              pluginWritesStripTwo (b, t);
          },
          1001, { 7, 100, 609, 100, 100, 100, 100, 100 } },
        { "ThePluginsLevelWrittenAfterTheOperatorActed",
          [] (PendingCommandBanks& b, ChannelStateTable& t)
          {
              pluginWritesStripTwo (b, t);
              b.operatorSentFaderBank (false, 3, operatorsLevels.data(), 25, 1000);
          },
          1001, { 7, 100, 609, 100, 100, 100, 100, 100 } },
        { "TheOperatorsLevelOverThePluginsOlderOne",
          [] (PendingCommandBanks& b, ChannelStateTable& t)
          {
              pluginWritesStripTwo (b, t);
              b.operatorSentFaderBank (false, 3, operatorsLevels.data(), 30, 1000);
          },
          1001, { 7, 100, 100, 100, 100, 100, 100, 100 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChannelStateTable t;
        reportBankThree (t);
        PendingCommandBanks banks;
        c.before (banks, t);

        const juce::uint16 levels[8] = { 7, 0, 0, 0, 0, 0, 0, 0 };
        ASSERT_TRUE (banks.putFaderLevels (0, 3, 0x01, levels, t, 100, c.putAt));
        EXPECT_EQ (banks.getFaderBank (false, 3).levels, c.filled);
    }
}

TEST (CorePendingBanks, FaderLevelsMergeMasksAndFillFromHardware)
{
    ChannelStateTable t;
    for (int s = 0; s < 8; ++s)
        t.setLargeFaderHwLevel (24 + s, 500 + s);

    PendingCommandBanks banks;
    const juce::uint16 first[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    const juce::uint16 second[8] = { 11, 12, 13, 14, 15, 16, 17, 60000 };
    ASSERT_TRUE (banks.putFaderLevels (0, 3, 0b00000011, first, t));
    ASSERT_TRUE (banks.putFaderLevels (0, 3, 0b10000010, second, t));

    const auto& p = banks.getFaderBank (false, 3);
    EXPECT_EQ (p.mask, 0b10000011);
    EXPECT_EQ (p.levels, (std::array<juce::uint16, 8> { 1, 12, 502, 503, 504, 505, 506, 1023 }));
    EXPECT_EQ (t.getLargeFaderLevel (31), 1023u);
    EXPECT_TRUE (t.isChannelDirty (24));
    EXPECT_FALSE (t.isChannelDirty (26));

    auto out = flushAll (banks);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].bank, 3);
    EXPECT_EQ (out[0].kind, 1);
    EXPECT_EQ (banks.getFaderBank (false, 3).mask, 0);
    EXPECT_TRUE (flushAll (banks).empty());
}

TEST (CorePendingBanks, RejectsWrongZonesAndBanks)
{
    ChannelStateTable t;
    PendingCommandBanks banks;
    const juce::uint16 l[8] {};
    struct Case { int zone, bank; bool fader, cut; };
    const Case cases[] = { { 0, 0, true, false }, { 2, 11, true, false }, { 1, 0, false, true }, { 3, 11, false, true },
                           { 0, 12, false, false }, { 4, 0, false, false }, { 1, 12, false, false }, { 3, -1, false, false } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (banks.putFaderLevels (c.zone, c.bank, 0xFF, l, t), c.fader) << c.zone << " " << c.bank;
        EXPECT_EQ (banks.putCuts (c.zone, c.bank, 0xFF, t), c.cut) << c.zone << " " << c.bank;
    }
}

TEST (CorePendingBanks, CutsReplaceBitsMarkChannelsAndFlushInBankOrder)
{
    ChannelStateTable t;
    PendingCommandBanks banks;
    const juce::uint16 l[8] { 9, 9, 9, 9, 9, 9, 9, 9 };

    banks.putCuts (3, 1, 0b11111111, t);
    banks.putCuts (3, 1, 0b10000001, t);
    banks.putCuts (1, 0, 0b00000100, t);
    banks.putFaderLevels (2, 1, 0xFF, l, t);
    banks.putFaderLevels (0, 1, 0xFF, l, t);

    EXPECT_TRUE (t.getSmallCutState (8));
    EXPECT_FALSE (t.getSmallCutState (9));
    EXPECT_TRUE (t.getLargeCutState (2));
    for (int c : { 0, 7, 8, 15 })
        EXPECT_TRUE (t.isChannelDirty (c)) << c;

    auto out = flushAll (banks);
    ASSERT_EQ (out.size(), 4u);
    EXPECT_EQ (out[0].bank * 10 + out[0].kind, 3);    // bank 0 large cuts
    EXPECT_EQ (out[1].bank * 10 + out[1].kind, 11);   // bank 1 large levels
    EXPECT_EQ (out[2].bank * 10 + out[2].kind, 12);   // bank 1 small levels
    EXPECT_EQ (out[3].bank * 10 + out[3].kind, 14);   // bank 1 small cuts
    EXPECT_EQ (out[3].cuts, (std::array<bool, 8> { true, false, false, false, false, false, false, true }));
}

TEST (CorePendingBanks, SecondModeCommandKeepsTheFirstChannelsNewMode)
{
    ChannelStateTable t;
    for (int s = 0; s < 8; ++s)
        t.setZoneMode (16 + s, 1, 1);

    PendingCommandBanks banks;
    auto first = banks.takeModeCommand (1, 17, 3, t, 1000);
    EXPECT_EQ (first, (std::array<juce::uint8, 8> { 1, 3, 1, 1, 1, 1, 1, 1 }));

    auto second = banks.takeModeCommand (1, 20, 4, t, 1001);
    EXPECT_EQ (second, (std::array<juce::uint8, 8> { 1, 3, 1, 1, 4, 1, 1, 1 }));

    // Other zones are untouched by the pending modes of zone 1.
    EXPECT_EQ (banks.takeModeCommand (0, 18, 2, t, 1002)[1], 0);

    // The hardware confirms channel 17: the table takes over.
    t.setZoneMode (17, 1, 3);
    banks.modeReported (17, 1, 3);
    t.setZoneMode (20, 1, 1);
    banks.modeReported (20, 1, 1);     // not the pending mode: channel 20 stays pending
    auto third = banks.takeModeCommand (1, 23, 2, t, 1003);
    EXPECT_EQ (third, (std::array<juce::uint8, 8> { 1, 3, 1, 1, 4, 1, 1, 2 }));

    // A pending mode the hardware never confirms expires.
    auto late = banks.takeModeCommand (1, 16, 0, t, 1003 + PendingCommandBanks::pendingModeLifetimeMs);
    EXPECT_EQ (late, (std::array<juce::uint8, 8> { 0, 3, 1, 1, 1, 1, 1, 1 }));
}

TEST (CorePendingBanks, AnOperatorsModesTakeThePlaceOfThePluginsPendingOnes)
{
    ChannelStateTable t;
    PendingCommandBanks banks;

    // The plug-in has modes pending for strips 0 and 1 of bank 2 in zone 0, and for strip 0 in zone 1.
    banks.takeModeCommand (0, 16, 2, t, 1000);
    banks.takeModeCommand (0, 17, 3, t, 1000);
    banks.takeModeCommand (1, 16, 4, t, 1000);

    // The operator sets zone 0 of bank 2, strip by strip, before the hardware has reported anything.
    banks.operatorSentModes (0, 2, { 1, 1, 1, 1, 5, 1, 1, 1 }, 1001);

    // The plug-in's next command carries the operator's modes, not its own older ones; zone 1 keeps its own.
    EXPECT_EQ (banks.takeModeCommand (0, 18, 6, t, 1002), (std::array<juce::uint8, 8> { 1, 1, 6, 1, 5, 1, 1, 1 }));
    EXPECT_EQ (banks.takeModeCommand (1, 17, 7, t, 1002), (std::array<juce::uint8, 8> { 4, 7, 0, 0, 0, 0, 0, 0 }));

    // The hardware's report of the operator's mode ends it, as it ends the plug-in's; unreported, it expires.
    t.setZoneMode (16, 0, 1);
    banks.modeReported (16, 0, 1);
    t.setZoneMode (16, 0, 4);
    EXPECT_EQ (banks.takeModeCommand (0, 23, 0, t, 1003)[0], 4);
    EXPECT_EQ (banks.takeModeCommand (0, 23, 0, t, 1001 + PendingCommandBanks::pendingModeLifetimeMs)[4], 0);

    // Zones and banks outside the table are not written (the address sanitizer watches).
    banks.operatorSentModes (5, 2, { 9, 9, 9, 9, 9, 9, 9, 9 }, 1004);
    banks.operatorSentModes (0, 12, { 9, 9, 9, 9, 9, 9, 9, 9 }, 1004);
    banks.operatorSentModes (-1, -1, { 9, 9, 9, 9, 9, 9, 9, 9 }, 1004);
}

TEST (CorePendingBanks, ZoneModePayloadLayout)
{
    struct Case { int zone, bank; std::array<juce::uint8, 8> modes; std::vector<juce::uint8> payload; };
    const Case cases[] = {
        { 0, 0, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 10, 0, 0, 0, 0, 0, 0 } },
        { 4, 11, { 1, 2, 3, 4, 5, 6, 7, 8 }, { 10, 59, 0x21, 0x43, 0x65, 0x07, 0x08 } },
        { 2, 3, { 8, 8, 15, 15, 0, 9, 0x12, 0 }, { 10, 27, 0x08, 0x7F, 0x10, 0x02, 0x07 } } };

    for (const auto& c : cases)
        EXPECT_EQ (PendingCommandBanks::makeZoneModePayload (c.zone, c.bank, c.modes), c.payload);
}

TEST (CorePageActions, EveryActionIsDeliveredInOrderWithItsOwnParameters)
{
    PageActionQueue q;
    for (int i = 0; i < 5; ++i)
    {
        juce::NamedValueSet p;
        p.set ("channel", i * 3);
        q.push (1, p);
    }
    q.push (8);

    PageAction a;
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE (q.pop (a));
        EXPECT_EQ (a.code, 1);
        EXPECT_EQ ((int) a.params["channel"], i * 3);
    }

    ASSERT_TRUE (q.pop (a));
    EXPECT_EQ (a.code, 8);
    EXPECT_TRUE (a.params.isEmpty());
    EXPECT_FALSE (q.pop (a));
    EXPECT_TRUE (q.isEmpty());
}
