/*
 * Every copy shares one atomic slot, so set() through any copy changes what each get() returns.
 */
#include "core/HardwareLinkHandle.h"

HardwareLinkHandle::HardwareLinkHandle()
    : slot (std::make_shared<std::atomic<MidiController*>> (nullptr))
{
}

MidiController* HardwareLinkHandle::get() const noexcept
{
    return slot->load();
}

void HardwareLinkHandle::set (MidiController* link) noexcept
{
    slot->store (link);
}
