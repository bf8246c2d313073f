#include <gtest/gtest.h>
#include "firmware/FirmwareUpdateComponent.h"
#include "link/PluginClientProcess.h"
#include "StandInProgramTest.h"

// A threshold the operator types into the SETUP page's fader-noise box while the plug-in writes the same
// setting: the main component on screen over the stand-in console, the plug-in stand-in over the real pipe,
// the mouse and keys delivered by the window's peer as the display delivers them.
namespace
{
    constexpr int thresholdRegister = 119;
    constexpr int markerRegister = 20;

    /** (register, value) of a register write; register -1 for any other frame. */
    std::pair<int, int> registerWriteOf (const juce::MidiMessage& m)
    {
        if (! m.isSysEx() || m.getSysExDataSize() != 7 || m.getSysExData()[1] != 0x04)
            return { -1, 0 };

        const auto* p = m.getSysExData() + 2;
        return { p[0], (p[1] << 21) | (p[2] << 14) | (p[3] << 7) | p[4] };
    }

    /** The values of every threshold write the console received, in order. */
    std::vector<int> thresholdWrites (const std::vector<juce::MidiMessage>& received)
    {
        std::vector<int> values;

        for (const auto& m : received)
            if (const auto [reg, value] = registerWriteOf (m); reg == thresholdRegister)
                values.push_back (value);

        return values;
    }

    template <typename ComponentType>
    ComponentType* findComponent (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<ComponentType*> (child))
                return found;

            if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
                if (auto* found = dynamic_cast<ComponentType*> (viewport->getViewedComponent()))
                    return found;
        }

        return nullptr;
    }

    /** How the operator ends the edit. */
    enum class Ending { returnKey, escapeKey, clickElsewhere };

    struct TypingCase
    {
        const char* what;
        juce::String keys;                  ///< typed over the selected text of the box
        std::vector<int> pluginWrites;      ///< the plug-in's thresholds, written and reported while the operator types
        Ending ending;
        std::optional<int> command;         ///< the threshold the page writes, or none
        int shownAfter;                     ///< what the box shows once the edit has ended, and once the console has reported
    };

    std::ostream& operator<< (std::ostream& os, const TypingCase& c)  { return os << c.what; }
}

class TypedSetting  : public StandInProgramTest
{
protected:
    TypedSetting() : StandInProgramTest ("brisvane_typed", 96) {}

    void SetUp() override
    {
        startWithTicksStopped();

        setupView = findComponent<SetupViewComponent> (*main);
        auto* menu = findComponent<TopMenuComponent> (*main);
        auto* firmwareView = findComponent<FirmwareUpdateComponent> (*main);
        ASSERT_TRUE (setupView && menu && firmwareView);
        firmwareView->getLink().stopTimer();

        ASSERT_TRUE (connectConsole());
        ASSERT_TRUE (pumpUntil ([this]
        {
            const auto received = console.getReceived();
            return std::any_of (received.begin(), received.end(), [] (auto& m) { return registerWriteOf (m).first == 123; })
                   && setupView->isConnected;
        }));

        main->setSize (1024, 760);
        main->addToDesktop (0);
        main->setVisible (true);
        main->toFront (true);
        menu->viewButtons[3]->onClick();
        handleEverythingPosted();

        ASSERT_TRUE (setupView->sliders[0]->isShowing());
        valueBox = findValueBox (*setupView->sliders[0]);
        ASSERT_NE (valueBox, nullptr);

        plugin = std::make_unique<PluginClientProcess>();
        ASSERT_TRUE (plugin->waitUntilConnected());
        ASSERT_TRUE (plugin->command ("send /hb"));
        ASSERT_TRUE (pumpUntil ([this] { return main->getCore().isPluginAlive(); }));
    }

    void TearDown() override
    {
        plugin.reset();

        if (main != nullptr)
            main->removeFromDesktop();

        StandInProgramTest::TearDown();
    }

    static juce::Label* findValueBox (juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return nullptr;
    }

    /** Handles every message posted so far and those they post in turn, a few handlings deep: the keys'
        own messages, the page's change message, the core's posts to the pages. */
    static void handleEverythingPosted()
    {
        auto done = std::make_shared<bool> (false);
        postInTurn (4, done);
        ASSERT_TRUE (pumpUntil ([done] { return *done; }));
    }

    static void postInTurn (int depth, std::shared_ptr<bool> done)
    {
        juce::MessageManager::callAsync ([depth, done]
        {
            if (depth == 0)
                *done = true;
            else
                postInTurn (depth - 1, done);
        });
    }

    void clickAt (juce::Point<int> pointInMain)
    {
        const auto at = pointInMain.toFloat();
        const auto now = juce::Time::currentTimeMillis();
        auto* peer = main->getPeer();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, now + 1);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, now + 2);
        handleEverythingPosted();
    }

    void clickInto (juce::Component& component)
    {
        clickAt (main->getLocalArea (&component, component.getLocalBounds()).getCentre());
    }

    void press (const juce::KeyPress& key)
    {
        main->getPeer()->handleKeyPress (key);
        handleEverythingPosted();
    }

    void type (const juce::String& keys)
    {
        for (auto c : keys)
            press (juce::KeyPress ((int) c, {}, c));
    }

    /** The plug-in asks the console to report a marker register, and the page has been handed that report
        before this returns: the console answers in order, so every report of what was sent before has
        reached the page too. */
    void consoleHasAnsweredEverythingSent()
    {
        const auto marker = (juce::uint32) (++markers % 200) + 1;
        console.setRegister (markerRegister, marker);
        ASSERT_TRUE (plugin->command ("send /cmd/config 124 " + juce::String (markerRegister)));
        ASSERT_TRUE (pumpUntil ([&] { return setupView->registerValues[markerRegister] == marker; }));
    }

    /** The plug-in writes the threshold; the console takes it and reports it to the page. */
    void pluginWritesAndConsoleReports (int threshold)
    {
        ASSERT_TRUE (plugin->command ("send /cmd/config " + juce::String (thresholdRegister) + " " + juce::String (threshold)));
        ASSERT_NO_FATAL_FAILURE (consoleHasAnsweredEverythingSent());
    }

    /** The console and the box at this threshold, the operator not typing, nothing recorded. */
    void startAt (int threshold)
    {
        ASSERT_FALSE (valueBox->isBeingEdited());
        ASSERT_NO_FATAL_FAILURE (pluginWritesAndConsoleReports (threshold));
        ASSERT_EQ (setupView->sliders[0]->getValue(), threshold);
        console.clearReceived();
    }

    SetupViewComponent* setupView = nullptr;
    juce::Label* valueBox = nullptr;
    std::unique_ptr<PluginClientProcess> plugin;
    int markers = 0;
};

TEST_F (TypedSetting, TheOperatorsTypedThresholdSurvivesThePluginsWritesUntilTheEditEnds)
{
    const TypingCase cases[] = {
        { "typed 8, the plug-in writes 2, Return", "8", { 2 }, Ending::returnKey, 8, 8 },
        { "typed 8, the plug-in writes 2, 3 and 4, Return", "8", { 2, 3, 4 }, Ending::returnKey, 8, 8 },
        { "typed 8, the plug-in writes 2, a click elsewhere", "8", { 2 }, Ending::clickElsewhere, 8, 8 },
        { "typed 8, the plug-in writes 2, Escape", "8", { 2 }, Ending::escapeKey, std::nullopt, 2 },
        { "typed 8, the plug-in writes 2 and 3, Escape", "8", { 2, 3 }, Ending::escapeKey, std::nullopt, 3 },
        { "typed 8, Escape", "8", {}, Ending::escapeKey, std::nullopt, 5 },
        { "typed the value shown, the plug-in writes 2, Return", "5", { 2 }, Ending::returnKey, 5, 5 },
        { "typed nothing, the plug-in writes 2, a click elsewhere", "", { 2 }, Ending::clickElsewhere, std::nullopt, 2 },
        { "typed no number, the plug-in writes 2, Return", "x", { 2 }, Ending::returnKey, std::nullopt, 2 },
        { "typed only a minus, Return", "-", {}, Ending::returnKey, std::nullopt, 5 },
        { "typed an Arabic-Indic eight, the plug-in writes 2, Return", juce::String (juce::CharPointer_UTF8 ("\xd9\xa8")), { 2 },
          Ending::returnKey, std::nullopt, 2 },
        { "typed 8, the plug-in writes 8 too, Return", "8", { 8 }, Ending::returnKey, 8, 8 },
        { "typed 99, Return", "99", {}, Ending::returnKey, 10, 10 },
        { "typed -3, Return", "-3", {}, Ending::returnKey, 0, 0 },
        { "typed 7.6, Return", "7.6", {}, Ending::returnKey, 8, 8 },
        { "typed 8 without the plug-in, Return", "8", {}, Ending::returnKey, 8, 8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_NO_FATAL_FAILURE (startAt (5));

        clickInto (*valueBox);
        ASSERT_TRUE (valueBox->isBeingEdited());
        type (c.keys);

        for (auto threshold : c.pluginWrites)
        {
            ASSERT_NO_FATAL_FAILURE (pluginWritesAndConsoleReports (threshold));
            EXPECT_TRUE (valueBox->isBeingEdited());
        }

        switch (c.ending)
        {
            case Ending::returnKey:      press (juce::KeyPress (juce::KeyPress::returnKey)); break;
            case Ending::escapeKey:      press (juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case Ending::clickElsewhere: clickInto (*setupView->labels[0]); break;
        }

        EXPECT_FALSE (valueBox->isBeingEdited());
        EXPECT_EQ (valueBox->getText(), juce::String (c.shownAfter));
        EXPECT_EQ (main->getCore().configQueue.getNumQueued(), c.command.has_value() ? 1 : 0);

        main->getCore().midiSendScan();
        ASSERT_NO_FATAL_FAILURE (consoleHasAnsweredEverythingSent());

        auto expectedWrites = c.pluginWrites;

        if (c.command.has_value())
            expectedWrites.push_back (*c.command);

        EXPECT_EQ (thresholdWrites (console.getReceived()), expectedWrites);
        EXPECT_EQ (setupView->sliders[0]->getValue(), c.shownAfter);
        EXPECT_EQ (valueBox->getText(), juce::String (c.shownAfter));
    }
}
