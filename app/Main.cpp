#include <juce_gui_basics/juce_gui_basics.h>

class ZOLBrisvane : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override    { return "BRISVANE"; }
    const juce::String getApplicationVersion() override { return "3.0.0"; }
    bool moreThanOneInstanceAllowed() override          { return false; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> ("BRISVANE", juce::Colours::black,
                                                         juce::DocumentWindow::minimiseButton | juce::DocumentWindow::maximiseButton);
        window->setUsingNativeTitleBar (true);
        window->centreWithSize (1024, 760);
        window->setVisible (true);
    }

    void shutdown() override { window = nullptr; }
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

START_JUCE_APPLICATION (ZOLBrisvane)
