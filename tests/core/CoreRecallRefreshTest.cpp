/*
 * Tests how the console core passes recall values reported from the link to the pages: each value
 * is stored at once, while the changed channels are handed to the page in one sorted batch when
 * the message loop runs, and only while page 1 is shown. The fake page records every refresh and
 * can report another channel from inside the first one, checking that a report made during a
 * refresh arrives in a later batch.
 */
#include <gtest/gtest.h>
#include "QuietPages.h"

namespace
{
    /** Records the recall refreshes the core hands to the pages; can report a channel from inside one. */
    struct RecallPages  : public QuietPages
    {
        void showRecallChannels (int lastChannel, const std::vector<int>& channels) override
        {
            refreshes.push_back ({ lastChannel, channels });

            if (duringFirstRefresh)
                std::exchange (duringFirstRefresh, nullptr)();
        }

        std::vector<std::pair<int, std::vector<int>>> refreshes;
        std::function<void()> duringFirstRefresh;
    };

    void report (ConsoleCore& core, int channel, juce::uint8 id, juce::uint8 value)
    {
        // Reports a single object: a count of 1 with pointers to one id and one value.
        core.recallObjectsReceived ((juce::uint8) channel, 1, &id, &value);
    }

    // Runs the message loop for 30 ms so refreshes posted to it are delivered.
    void pump()    { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }
}

TEST (CoreRecallRefresh, MarkedChannelsReachTheShownPageInOrder)
{
    ConsoleCore core;
    RecallPages pages;
    core.setPages (&pages);
    core.setShownPage (1);

    // Channels 40, 7 and 96 are reported; the single refresh lists 7 and 40 in order and gives 96
    // as its last channel, outside the list; the raw 127 reads back as 1.0.
    report (core, 40, 3, 127);
    report (core, 7, 3, 64);
    report (core, 96, 3, 64);
    pump();

    ASSERT_EQ (pages.refreshes.size(), 1u);
    EXPECT_EQ (pages.refreshes[0].first, 96) << "the hardware's last recall channel, whatever it is";
    EXPECT_EQ (pages.refreshes[0].second, (std::vector<int> { 7, 40 }));
    EXPECT_FLOAT_EQ (core.recallData.getObject (40, 3).value.load(), 1.0f);
    EXPECT_TRUE (core.recallData.getObject (7, 3).received.load());

    core.setShownPage (0);
    report (core, 8, 1, 1);
    pump();
    EXPECT_EQ (pages.refreshes.size(), 1u) << "another page shown: stored, not shown";
    EXPECT_TRUE (core.recallData.getObject (8, 1).received.load());

    // pages was declared after core and is destroyed first, so the core is detached from it here.
    core.setPages (nullptr);
}

TEST (CoreRecallRefresh, AChannelReportedWhileARefreshRunsIsNotLost)
{
    ConsoleCore core;
    RecallPages pages;
    core.setPages (&pages);
    core.setShownPage (1);

    // The link's thread reports channel 3 while the message thread is handing channel 9 to the page.
    pages.duringFirstRefresh = [&] { report (core, 3, 0, 127); };
    report (core, 9, 0, 127);
    pump();

    ASSERT_EQ (pages.refreshes.size(), 2u);
    EXPECT_EQ (pages.refreshes[0].second, (std::vector<int> { 9 }));
    EXPECT_EQ (pages.refreshes[1].second, (std::vector<int> { 3 }));

    core.setPages (nullptr);
}
