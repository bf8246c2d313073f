#include "ClickSupport.h"
#include "ConsoleLink.h"
#include "mixview/GroupsLinksPanel.h"

using namespace mixviewtest;

namespace
{
    struct GroupsLinksPanelTest : public ::testing::Test
    {
        ConsoleLink link;
        // Declared after link so it is built from an existing handle and destroyed before it.
        GroupsLinksPanel panel { link.handle };

        std::vector<Frame> clickOn (TwoLineButton& button)
        {
            return link.framesSentBy ([&] { click (button); });
        }

        void expectButton (TwoLineButton& button, const char* text, bool lit, bool enabled, const char* what)
        {
            EXPECT_EQ (button.bottomText, text) << what;
            EXPECT_EQ (button.getToggleState(), lit) << what;
            EXPECT_EQ (button.isEnabled(), enabled) << what;
        }
    };
}

TEST_F (GroupsLinksPanelTest, ClicksWriteRegister38AndWaitForTheReport)
{
    EXPECT_EQ (clickOn (*panel.groupsButton), std::vector<Frame> { reg (38, 1) });
    EXPECT_EQ (clickOn (*panel.linksButton), std::vector<Frame> { reg (38, 2) });
    expectButton (*panel.groupsButton, "GROUPS", false, true, "captions stay until the report");
    expectButton (*panel.linksButton, "LINKS", false, true, "captions stay until the report");

    // The previous, next and two temporary buttons send nothing.
    for (auto* idle : { panel.previousButton.get(), panel.nextButton.get(), panel.tempGroupsButton.get(), panel.tempLinksButton.get() })
        EXPECT_TRUE (clickOn (*idle).empty());
}

TEST_F (GroupsLinksPanelTest, ReportsOfRegister6SetCaptionsLightsAndEnables)
{
    panel.showReportedMode (1);
    expectButton (*panel.groupsButton, "EXIT", true, true, "group mode");
    expectButton (*panel.linksButton, "LINKS", false, false, "group mode");
    EXPECT_EQ (clickOn (*panel.groupsButton), std::vector<Frame> { reg (38, 0) });
    // In group mode the links button is disabled, so clicking it sends no frame.
    EXPECT_TRUE (clickOn (*panel.linksButton).empty());

    panel.showReportedMode (0);
    expectButton (*panel.groupsButton, "GROUPS", false, true, "neither");
    expectButton (*panel.linksButton, "LINKS", false, true, "neither");

    panel.showReportedMode (2);
    expectButton (*panel.groupsButton, "GROUPS", false, false, "link mode");
    expectButton (*panel.linksButton, "EXIT", true, true, "link mode");
    EXPECT_EQ (clickOn (*panel.linksButton), std::vector<Frame> { reg (38, 0) });

    panel.showReportedMode (3);
    // A report of 3 sets groupLinkMode to 2, and 0x105 sets it to 1.
    EXPECT_EQ (panel.groupLinkMode, 2);
    panel.showReportedMode (0x105);
    EXPECT_EQ (panel.groupLinkMode, 1);
}

// Going straight from group mode to link mode, with no report of 0 in between, must still leave
// the EXIT button enabled.
TEST_F (GroupsLinksPanelTest, ADirectChangeBetweenModesLeavesExitEnabled)
{
    panel.showReportedMode (1);
    panel.showReportedMode (2);
    expectButton (*panel.linksButton, "EXIT", true, true, "group to link");
    expectButton (*panel.groupsButton, "GROUPS", false, false, "group to link");
    EXPECT_EQ (clickOn (*panel.linksButton), std::vector<Frame> { reg (38, 0) });

    panel.showReportedMode (1);
    expectButton (*panel.groupsButton, "EXIT", true, true, "link to group");
    EXPECT_EQ (clickOn (*panel.groupsButton), std::vector<Frame> { reg (38, 0) });
}

TEST_F (GroupsLinksPanelTest, EveryButtonHasTheTealOutline)
{
    for (auto* b : { panel.groupsButton.get(), panel.linksButton.get(), panel.previousButton.get(),
                     panel.nextButton.get(), panel.tempGroupsButton.get(), panel.tempLinksButton.get() })
        EXPECT_EQ (b->findColour (juce::ComboBox::outlineColourId), juce::Colour (0xff00cccc));

    EXPECT_EQ (panel.previousButton->bottomText, juce::String::fromUTF8 ("\xe2\x86\x90"));
    EXPECT_EQ (panel.nextButton->topText, "NEXT");
}
