/*
 * Gives the SETUP page a solid black background; the layout and update calls change neither the
 * page nor its fields.
 */
#include "app/SetupViewComponent.h"

SetupViewComponent::SetupViewComponent() = default;

SetupViewComponent::~SetupViewComponent() = default;

void SetupViewComponent::setPageLayout() {}
void SetupViewComponent::setActiveButtonsInSetupView() {}
void SetupViewComponent::updateSetupPage() {}
void SetupViewComponent::updateConsoleTitleLabel() {}

void SetupViewComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void SetupViewComponent::resized() {}
