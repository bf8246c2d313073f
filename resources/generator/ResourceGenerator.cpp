// The build's picture generator: brisvane_draw <output folder> NAME:WIDTH:HEIGHT...
// Draws each named picture at its pixel size and writes it as NAME.png, replacing the file only once the
// new one is written whole.

#include "DrawingRegistry.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <iostream>

namespace
{
    bool writePng (const juce::Image& image, const juce::File& target)
    {
        juce::TemporaryFile temporary (target);

        {
            juce::FileOutputStream out (temporary.getFile());

            if (! out.openedOk())
                return false;

            juce::PNGImageFormat png;

            if (! png.writeImageToStream (image, out))
                return false;

            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        return temporary.overwriteTargetFileWithTemporary();
    }
}

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::cerr << "usage: brisvane_draw <output folder> NAME:WIDTH:HEIGHT..." << std::endl;
        return 2;
    }

    // Fonts and the image formats need JUCE's GUI side, though nothing is put on a screen.
    juce::ScopedJuceInitialiser_GUI juce;

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));

    if (! folder.createDirectory())
    {
        std::cerr << "brisvane_draw: cannot create " << folder.getFullPathName() << std::endl;
        return 1;
    }

    for (int i = 2; i < argc; ++i)
    {
        const auto parts = juce::StringArray::fromTokens (juce::String::fromUTF8 (argv[i]), ":", {});

        if (parts.size() != 3)
        {
            std::cerr << "brisvane_draw: expected NAME:WIDTH:HEIGHT, got " << argv[i] << std::endl;
            return 2;
        }

        const auto image = DrawingRegistry::render (parts[0], parts[1].getIntValue(), parts[2].getIntValue());

        if (! image.isValid())
        {
            std::cerr << "brisvane_draw: no drawing named " << parts[0] << " or a bad size" << std::endl;
            return 1;
        }

        if (! writePng (image, folder.getChildFile (parts[0] + ".png")))
        {
            std::cerr << "brisvane_draw: cannot write " << parts[0] << ".png" << std::endl;
            return 1;
        }
    }

    return 0;
}
