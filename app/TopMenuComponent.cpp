/*
 * Shows four view tabs with one toggled on. A click turns its tab on alone, records its index as
 * the current view, queues that index in pageActions and broadcasts a change. Only the tabs that
 * buttonVisible marks as shown are laid out, spread evenly across the width.
 */
#include "app/TopMenuComponent.h"

TopMenuComponent::TopMenuComponent()
{
    setLookAndFeel (&menuLookAndFeel);

    for (int i = 0; i < 4; ++i)
    {
        auto* tab = viewButtons.add (new juce::TextButton (juce::String (i)));
        tab->setVisible (true);
        addAndMakeVisible (tab);
        tab->onClick = [this, i] { tabClicked (i); };
    }

    const char* texts[] = { "MIX VIEW", "RECALL", "FILE", "SETUP" };

    for (int i = 0; i < 4; ++i)
        viewButtons[i]->setButtonText (texts[i]);

    currentView = 0;
    viewButtons[0]->setToggleState (true, juce::dontSendNotification);
}

TopMenuComponent::~TopMenuComponent()
{
    setLookAndFeel (nullptr);
    viewButtons.clear();
}

void TopMenuComponent::toggleOnly (int index)
{
    for (auto* tab : viewButtons)
        tab->setToggleState (false, juce::dontSendNotification);

    // OwnedArray's operator[] gives null for an index out of range, so such an index leaves every
    // tab off.
    if (auto* tab = viewButtons[index])
        tab->setToggleState (true, juce::dontSendNotification);
}

void TopMenuComponent::tabClicked (int index)
{
    toggleOnly (index);
    currentView = index;
    pageActions.push (index);
    sendChangeMessage();
}

void TopMenuComponent::setSystemType (juce::uint8 systemType)
{
    const auto recallOffered = systemType == 7;
    buttonVisible[1] = recallOffered;
    viewButtons[1]->setVisible (recallOffered);

    // If RECALL is hidden while it is the current view, the view moves back to MIX VIEW; this
    // broadcasts a change but queues no page action.
    if (! recallOffered && currentView == 1)
    {
        toggleOnly (0);
        currentView = 0;
        sendChangeMessage();
    }

    resized();
}

void TopMenuComponent::resized()
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    const auto gap = width / 45.0f;
    const auto tabHeight = (int) (height - 25.0f * height / 84.0f);
    const auto y = (int) (25.0f * height / 168.0f + 1.0f);

    int visibleCount = 0;

    // A tab counts only when buttonVisible has an entry for its index that is set true; an index
    // with no entry is treated as hidden.
    for (int i = 0; i < viewButtons.size(); ++i)
        if (buttonVisible.count (i) > 0 && buttonVisible.at (i))
            ++visibleCount;

    // With nothing to show, the tabs keep their old bounds and the pitch below is never a division
    // by zero.
    if (visibleCount == 0)
        return;

    // Example: a width of 900 gives a gap of 20; with three tabs shown the pitch is 293.3, so the
    // first tab sits at x 20 with width 273 and the second at x 313.
    const auto pitch = (width - gap) / (float) visibleCount;
    int position = 0;

    for (int i = 0; i < viewButtons.size(); ++i)
    {
        auto* tab = viewButtons[i];

        if (buttonVisible.count (i) > 0 && buttonVisible.at (i))
        {
            tab->setBounds ((int) ((float) position * pitch + gap), y, (int) (pitch - gap), tabHeight);
            ++position;
        }
        else
        {
            tab->setSize (0, 0);
        }
    }
}

void TopMenuComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (juce::Colours::black);

    g.setColour (juce::Colour (0xff151515));
    // The square top half covers the rounded rectangle's upper corners, so only the bottom corners
    // look rounded.
    g.fillRect (0, 1, w, h / 2);
    g.fillRoundedRectangle (0.0f, 1.0f, (float) w, (float) (h - 1), 10.0f);

    const auto r = 14.0f * (float) w / 1024.0f;
    const auto fw = (float) w;
    const auto fh = (float) h;

    juce::Path edge;
    edge.addCentredArc (r, fh - r - 1.0f, r, r, 0.0f, -juce::MathConstants<float>::halfPi, -juce::MathConstants<float>::pi, true);
    edge.lineTo (fw - r, fh - 1.0f);
    edge.addCentredArc (fw - r, fh - r - 1.0f, r, r, 0.0f, juce::MathConstants<float>::halfPi, juce::MathConstants<float>::pi, true);

    g.setColour (juce::Colour (0xffbbbbbb));
    g.strokePath (edge, juce::PathStrokeType (0.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
