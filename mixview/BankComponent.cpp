/*
 * Builds one bank's eight channel strips, lays them out in proportion to the bank's size and turns
 * the bank into a drag handle when the panel asks. The constructor fills strip-indexed lists,
 * padding with nulls where a strip lacks a control, and layOut reads them back through entry() so
 * nulls and short lists are skipped. A switch press on an automation strip is recorded in the
 * lastEvent fields and announced by a change message. In drag mode, setDragEnabled stops the
 * children taking clicks, the mouse handlers track hover, press and drag state, and paint draws
 * the frame and title from that state.
 */
#include "mixview/BankComponent.h"

namespace
{
    // Gives null both for an index outside the list and for a null entry, so a list left short
    // reads exactly like one padded with nulls.
    template <typename Type>
    Type* entry (juce::OwnedArray<Type>& list, int index)
    {
        return juce::isPositiveAndBelow (index, list.size()) ? list.getUnchecked (index) : nullptr;
    }

    // Bounds are truncated toward zero, not rounded; a null child is skipped so callers can pass
    // entry() results straight in.
    void place (juce::Component* child, float x, float y, float w, float h)
    {
        if (child != nullptr)
            child->setBounds ((int) x, (int) y, (int) w, (int) h);
    }
}

BankComponent::BankComponent (int index, bool extended)
    : bankIndex (index), extendedLayout (extended)
{
    automationTitles.titles = { "IN ", "EQ ", "CUE ", "FX 1 ", "FX 2 ", "FX 3 ", "FX 4 ", "FX 5 ", "FX 6 " };

    // Only banks 1 and up of the extended layout get the small fader group and the automation
    // switches; bank 0 there gets the single extra small fader instead.
    const bool fullStrip = extended && bankIndex != 0;

    for (int s = 0; s < numStrips; ++s)
    {
        // Bank 2, strip 3 gives channel 2 * 8 + 3 = 19.
        const int c = bankIndex * numStrips + s;
        const auto name = juce::String (c);

        auto* fader = largeFaders.add (new FaderSlider (c));
        fader->theme = FaderSlider::green;
        fader->selectThemeColours (0);
        addAndMakeVisible (fader);

        addAndMakeVisible (largeFaderModeLabels.add (new AutoLabel (name)));
        addAndMakeVisible (largeCutModeLabels.add (new AutoLabel (name)));

        auto* cutLabel = largeCutLabels.add (new MuteLabel (name));
        cutLabel->style = MuteLabel::channelStrip;

        // In the extended layout bank 0 carries the "M" caption and the other banks number channel
        // c as c - 7, so bank 1 strip 0 (channel 8) reads 1; without the extended layout channel 0
        // reads 1.
        if (extended && bankIndex == 0)
            cutLabel->caption = "M";
        else
            cutLabel->number = extended ? c - 7 : c + 1;

        addAndMakeVisible (cutLabel);

        if (fullStrip)
        {
            auto* small = smallFaders.add (new FaderSlider (c));
            small->theme = FaderSlider::blue;
            small->automationMode = 0;
            small->selectThemeColours (0);
            addAndMakeVisible (small);

            auto* smallCut = smallCutLabels.add (new MuteLabel (name));
            smallCut->style = MuteLabel::channelStrip;
            smallCut->number = c - 7;
            addAndMakeVisible (smallCut);

            addAndMakeVisible (smallFaderModeLabels.add (new AutoLabel (name)));
            addAndMakeVisible (smallCutModeLabels.add (new AutoLabel (name)));
            addAndMakeVisible (switchModeLabels.add (new AutoLabel (name)));

            auto* strip = automationStrips.add (new AutomationStrip (c));
            // The press is stored before the change message goes out so listeners can read
            // channel, switch and state from the lastEvent fields; JUCE delivers change messages
            // asynchronously and may merge them, so a listener sees only the latest press.
            strip->onClick = [this, c] (int k, bool newState)
            {
                lastEventChannel = c;
                lastEventSwitch = k;
                lastEventState = newState;
                sendChangeMessage();
            };
            addAndMakeVisible (strip);
        }
        else if (extended)
        {
            // Padding keeps every list indexed by strip.
            smallFaders.add (nullptr);
            smallCutLabels.add (nullptr);
            smallFaderModeLabels.add (nullptr);
            smallCutModeLabels.add (nullptr);
            switchModeLabels.add (nullptr);
            automationStrips.add (nullptr);
        }
        else
        {
            // Without the extended layout only these two lists are padded; the small-fader lists
            // stay empty, which entry() treats the same way.
            switchModeLabels.add (nullptr);
            automationStrips.add (nullptr);
        }
    }

    if (fullStrip)
    {
        addAndMakeVisible (automationTitles);
    }
    else if (extended)
    {
        extraSmallFader = std::make_unique<FaderSlider> (0);
        extraSmallFader->theme = FaderSlider::grey;
        extraSmallFader->automationMode = 0;
        extraSmallFader->selectThemeColours (0);
        addAndMakeVisible (*extraSmallFader);
    }
}

// The children go in reverse member order, each list from its last entry to its first.
BankComponent::~BankComponent() = default;

juce::String BankComponent::getTitle() const
{
    return (extendedLayout && bankIndex == 0) ? juce::String ("G") : juce::String (bankIndex + 1);
}

// cellArea keeps the exact cell while the bounds are widened to whole pixels covering it (floor of
// left and top, ceil of right and bottom), so a cell at x 9.9 with width 12 gets left 9 and width
// 22 - 9 = 13.
void BankComponent::placeCutLabel (MuteLabel& label, juce::Rectangle<float> cell)
{
    label.cellArea = cell;
    const auto left = (int) std::floor (cell.getX());
    const auto top = (int) std::floor (cell.getY());
    label.setBounds (left, top,
                     (int) std::ceil (cell.getRight()) - left,
                     (int) std::ceil (cell.getBottom()) - top);
}

void BankComponent::resized()
{
    layOut ((float) getWidth(), (float) getHeight());
}

void BankComponent::layOut (float W, float H)
{
    // u is one strip's width; pitch spreads eight such columns with seven equal gaps over W, so
    // strip 7 ends exactly at W. For W 1079.6, u is 100, pitch about 139.94, and strip 7 spans
    // 979.6 to 1079.6.
    const auto u = W / 10.796f;
    const auto pitch = (W - 8.0f * u) / 7.0f + u;
    // A is the height of the switch area and is zero without the extended layout; ySmall is where
    // the small group starts below it, and t is where the large group starts.
    const auto A = extendedLayout ? 0.2f * H : 0.0f;
    const auto ySmall = 0.02f * H + (0.025f * H + A);
    const auto t = extendedLayout ? 0.02f * H + (0.25f * H + (0.02f * H + (0.025f * H + 0.2f * H)))
                                  : 0.025f * H;
    // In the extended layout the large fader is a fixed share of the height; otherwise it takes
    // what is left after the top margin, the 3u, 1.2u and 0.5u label rows and a fifth of the
    // height.
    const auto F = extendedLayout ? 0.95f * (0.24f * H)
                                  : H - t - 3.0f * u - 1.2f * u - 0.5f * u - 0.2f * H;
    const auto f = 0.7f * (0.24f * H);

    for (int s = 0; s < numStrips; ++s)
    {
        const auto x = (float) s * pitch;

        if (auto* strip = entry (automationStrips, s))
        {
            // The switch column stops half a unit short of A so its mode label fits below it,
            // still inside the switch area.
            place (strip, x, 0.025f * H, u, A - 0.5f * u);
            place (entry (switchModeLabels, s), x, 0.025f * H + A - 0.5f * u, u, 0.5f * u);
        }

        if (extendedLayout && entry (smallFaders, s) != nullptr)
        {
            auto y = ySmall;
            place (entry (smallFaderModeLabels, s), x, y, u, 2.0f * u);
            y += 2.0f * u;
            place (entry (smallFaders, s), x, y, u, f);
            y += f;

            if (auto* cut = entry (smallCutLabels, s))
                placeCutLabel (*cut, { x - 0.1f * u, y, 1.2f * u, 1.2f * u });

            y += 1.2f * u;
            place (entry (smallCutModeLabels, s), x, y, u, 0.5f * u);
        }

        // Each group stacks mode label, fader, cut cell and cut-mode label downward from its
        // start, advancing y by each height in turn.
        auto y = t;
        place (entry (largeFaderModeLabels, s), x, y, u, 3.0f * u);
        y += 3.0f * u;
        place (entry (largeFaders, s), x, y, u, F);
        y += F;

        if (auto* cut = entry (largeCutLabels, s))
        {
            placeCutLabel (*cut, { x - 0.1f * u, y, 1.2f * u, 1.2f * u });
            cut->setVisible (true);
        }

        y += 1.2f * u;
        place (entry (largeCutModeLabels, s), x, y, u, 0.5f * u);
    }

    automationTitles.setBounds (-60, 0, 50, (int) A);

    if (extraSmallFader != nullptr)
        place (extraSmallFader.get(), 0.0f, ySmall, u, 0.9f * (0.25f * H));
}

// Visits the non-null entries of every list, then the titles and the extra fader; the titles are
// visited even in banks where they were never made visible.
void BankComponent::forEachChild (const std::function<void (juce::Component&)>& apply)
{
    auto each = [&apply] (auto& list)
    {
        for (auto* child : list)
            if (child != nullptr)
                apply (*child);
    };

    each (largeFaders);
    each (largeCutLabels);
    each (largeFaderModeLabels);
    each (largeCutModeLabels);
    each (smallFaders);
    each (smallCutLabels);
    each (smallFaderModeLabels);
    each (smallCutModeLabels);
    each (automationStrips);
    each (switchModeLabels);
    apply (automationTitles);

    if (extraSmallFader != nullptr)
        apply (*extraSmallFader);
}

void BankComponent::setDragEnabled (bool enabled)
{
    dragEnabled = enabled;
    // In drag mode the children and their own children stop taking clicks, so every press falls
    // through to the bank's mouse handlers.
    forEachChild ([enabled] (juce::Component& child) { child.setInterceptsMouseClicks (! enabled, ! enabled); });

    // Leaving drag mode mid-press clears the press and drag state, so the cursor does not stay a
    // dragging hand and the next press starts clean.
    if (! enabled)
    {
        mousePressed = false;
        isDragging = false;
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }

    repaint();
}

void BankComponent::mouseMove (const juce::MouseEvent&)
{
    if (! dragEnabled)
        return;

    // Repaints only when the hover state changes, not on every move.
    const bool changed = ! isHovered;
    isHovered = true;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    if (changed)
        repaint();
}

void BankComponent::mouseExit (const juce::MouseEvent&)
{
    if (! isHovered)
        return;

    isHovered = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void BankComponent::mouseDown (const juce::MouseEvent&)
{
    if (dragEnabled)
        mousePressed = true;
}

void BankComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (! mousePressed)
        return;

    // Distance is measured from the press point in whole pixels: a move of (4, 4) is about 5.66
    // and is ignored, while (5, 4) is about 6.40 and counts. Events back within the threshold are
    // dropped even after dragging has begun.
    const auto offset = event.position.roundToInt() - event.mouseDownPosition.roundToInt();

    if (offset.getDistanceFromOrigin() < dragThreshold)
        return;

    // The first event past the threshold switches to the dragging look; onDrag is called for that
    // event and for each later one.
    if (! isDragging)
    {
        isDragging = true;
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        repaint();
    }

    if (onDrag)
        onDrag (this, event);
}

void BankComponent::mouseUp (const juce::MouseEvent&)
{
    // A release with no press recorded, as when drag mode was off at press time, changes nothing.
    if (! mousePressed && ! isDragging)
        return;

    mousePressed = false;
    isDragging = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void BankComponent::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto bounds = getLocalBounds().toFloat();

    if (dragEnabled)
    {
        g.setColour (juce::Colour (0x33ff7000));
        g.drawRect (bounds, 1.0f);

        const auto titleHeight = (int) (0.25f * H);
        g.setColour (juce::Colour (0xb2ffffff));
        // The title font is capped by both width and the title band, taking the smaller of 0.4W
        // and 0.8 of a quarter of the height.
        g.setFont (juce::Font (juce::jmin (0.4f * W, 0.8f * (0.25f * H)), juce::Font::bold));
        g.drawText (getTitle(), juce::Rectangle<int> (0, getHeight() - titleHeight + 5, getWidth(), titleHeight),
                    juce::Justification::centred, false);
    }

    // Dragging takes precedence over hover, and hover is tinted only in drag mode; both fills are
    // drawn over the frame and title.
    if (isDragging)
    {
        g.setColour (juce::Colour (0x1affffff));
        g.fillRect (bounds);
        g.setColour (juce::Colour (0x4cffffff));
        g.drawRect (bounds, 2.0f);
    }
    else if (isHovered && dragEnabled)
    {
        g.setColour (juce::Colour (0x08ffffff));
        g.fillRect (bounds);
    }
}
