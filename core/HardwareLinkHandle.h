#pragma once

#include <atomic>
#include <memory>

class MidiController;

/**
    A shared, replaceable reference to the main hardware link.

    The core owns the slot and points it at whatever link it holds; every copy of the handle (the mix
    view's panels keep one) sees the link the core holds now, or null once the core has let it go, so
    a panel never sends through a link that was replaced or deleted. Copies are cheap; get() and set()
    may be called from any thread.
*/
class HardwareLinkHandle
{
public:
    /** A handle with a slot of its own that names no link. */
    HardwareLinkHandle();

    /** The link the slot names now; null while there is none. */
    MidiController* get() const noexcept;

    /** Points the slot, and every copy of this handle, at another link (or none). */
    void set (MidiController* link) noexcept;

private:
    std::shared_ptr<std::atomic<MidiController*>> slot;
};
