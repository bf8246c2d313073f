#include "link/MidiPortSystem.h"
#include "link/JuceMidiPortSystem.h"

#include <atomic>

namespace
{
    std::atomic<MidiPortSystem*> installedDefault { nullptr };
}

MidiPortSystem& MidiPortSystem::getDefault()
{
    if (auto* installed = installedDefault.load())
        return *installed;

    // Function-local statics are built once, thread safely, on first use.
    static JuceMidiPortSystem juceSystem;
    return juceSystem;
}

void MidiPortSystem::setDefault (MidiPortSystem& system)
{
    installedDefault = &system;
}
