#include <benchmark/benchmark.h>
#include "core/ConsoleCore.h"
#include "QuietPages.h"
#include "mixview/MixViewFeed.h"

namespace
{
    /** The mix view's side of the core: both fader panels of an SSL 9000 K page, fed as the program feeds them. */
    struct PanelPages : public QuietPages
    {
        PanelPages()
        {
            for (auto* p : { &large, &small })
            {
                // An order file nobody has, so the benchmark reads and writes no settings.
                p->orderFile = BankOrderFile (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                  .getChildFile ("brisvane_bench_no_order.json"));
                p->extendedLayout = true;
                p->setSize (1024, 675);
                p->setInterfaceBankSize (12);
            }
        }

        void showChannel (int c, const ConsoleCore::ChannelView& v) override   { MixViewFeed::showChannel (large, small, c, v); }
        void showZoneMode (int c, int z, juce::uint8 m) override               { MixViewFeed::showZoneMode (large, c, z, m); }

        MixViewPanel large, small;
    };
}

/** One refresh pass of the display timer with all 96 channels changed: levels, cuts, switches and a
    zone mode each, written into the widgets with their repaint requests. */
static void BM_MixViewRefreshPassAllChannels (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PanelPages pages;
    ConsoleCore core;
    core.setPages (&pages);
    core.applySystemInfo (7, 96);
    int round = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        ++round;

        for (int c = 0; c < 96; ++c)
        {
            core.channels.setLargeFaderLevel (c, (c * 7 + round) % 1024);
            core.channels.setSmallFaderLevel (c, (c * 5 + round) % 1024);
            core.channels.setLargeCutState (c, (round & 1) != 0);
            core.channels.setAutomationObjects (c, (juce::uint16) (round & 0x1FF));
            core.channels.applyHardwareMode (c, (juce::uint8) (round % 9), 0);
        }

        core.refreshCountdown = 0;
        state.ResumeTiming();

        core.messageTick();
    }

    core.setPages (nullptr);
}
BENCHMARK (BM_MixViewRefreshPassAllChannels)->Unit (benchmark::kMicrosecond);

/** One full paint of a 12-bank extended panel into an image of the page's size. */
static void BM_MixViewPaintTwelveExtendedBanks (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PanelPages pages;
    auto& panel = pages.large;

    for (int c = 0; c < 96; ++c)
    {
        panel.setFaderValue ((juce::uint8) c, (juce::uint16) (c * 10));
        panel.setAutomatableCtrlValues ((juce::uint8) c, (juce::uint16) (c * 37));
    }

    juce::Image image (juce::Image::ARGB, 1024, 675, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (100, 100));
    }
}
BENCHMARK (BM_MixViewPaintTwelveExtendedBanks)->Unit (benchmark::kMillisecond);
