#include "link/HardwareFrame.h"

namespace
{
    constexpr juce::uint8 manufacturerId = 0x7D;

    constexpr juce::uint8 typeRegisterWrite = 0x04, typeSceneBank = 0x07;

    /** The flags of a scene bank that say it applies its levels, its cuts and its switch words. */
    constexpr juce::uint8 sceneLevels = 0x10, sceneCuts = 0x20, sceneSwitches = 0x40;

    /** The RECALL page's target channel and its mode (strip or bank), each set alone by its own register. */
    constexpr int recallChannelRegister = 49, recallModeRegister = 51;

    /** The RECALL page shown in strip mode (71) or bank mode (72), the value its channel. */
    bool setsRecallModeAndChannel (int registerNumber) noexcept
    {
        return registerNumber == 71 || registerNumber == 72;
    }

    juce::MidiMessage framed (const std::vector<juce::uint8>& message)
    {
        std::vector<juce::uint8> frame;
        frame.reserve (message.size() + 3);
        frame.push_back (0xF0);
        frame.push_back (manufacturerId);
        frame.insert (frame.end(), message.begin(), message.end());
        frame.push_back (0xF7);

        return juce::MidiMessage (frame.data(), (int) frame.size(), 0.0);
    }
}

HardwareFrame::HardwareFrame (const std::vector<juce::uint8>& payload)
    : message (framed (payload)), stateKey (stateKeyOf (payload)), targets (targetsOf (payload))
{
}

std::vector<juce::uint8> HardwareFrame::getPayload() const
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();
    return size >= 3 ? std::vector<juce::uint8> (data + 2, data + size - 1) : std::vector<juce::uint8>();
}

int HardwareFrame::stateKeyOf (const std::vector<juce::uint8>& message)
{
    if (message.size() < 3)
        return -1;

    const auto type = message[0];
    const auto form = message[1];

    if (type == 0x01 && form < banks && (message[2] == 1 || message[2] == 2))
        return levelsKey (form, message[2]);

    if (type == 0x08 && (form & 0x0F) < banks)
        return cutsKey (form & 0x0F, (form & 0x10) != 0);

    if (type == 0x0A && form < zones * banks)
        return zoneModesKey (form / banks, form % banks);

    return -1;
}

HardwareFrame::Targets HardwareFrame::targetsOf (const std::vector<juce::uint8>& message)
{
    Targets result;

    if (const auto key = stateKeyOf (message); key >= 0)
    {
        result.set ((size_t) key);
        return result;
    }

    if (message.size() < 3)
        return result;

    const auto type = message[0];
    const auto form = message[1];

    // A register that acts keeps no value for a newer write to replace: every write of it counts.
    if (type == typeRegisterWrite && message.size() >= 6 && ! registerWriteActs (form & 0x7F))
    {
        const auto registerNumber = form & 0x7F;

        // Showing the RECALL page sets its mode and channel at once: what 51 and 49 each set alone.
        if (setsRecallModeAndChannel (registerNumber))
        {
            result.set ((size_t) (numStateKeys + recallChannelRegister));
            result.set ((size_t) (numStateKeys + recallModeRegister));
        }
        else
        {
            result.set ((size_t) (numStateKeys + registerNumber));
        }
    }

    if (type == 0x0A && form == 0x51)
        for (int zone = 0; zone < zones; ++zone)
            if ((message[2] >> zone) & 1)
                for (int bank = 0; bank < banks; ++bank)
                    result.set ((size_t) zoneModesKey (zone, bank));

    // A scene bank carries the large faders' levels and both cuts of each strip.
    if (type == typeSceneBank && (form & 0x0F) < banks)
    {
        const auto bank = form & 0x0F;

        if ((form & sceneLevels) != 0)
            result.set ((size_t) levelsKey (bank, 1));

        if ((form & sceneCuts) != 0)
        {
            result.set ((size_t) cutsKey (bank, false));
            result.set ((size_t) cutsKey (bank, true));
        }
    }

    return result;
}

int HardwareFrame::getLevelsKey() const noexcept
{
    if (stateKey >= 0 && stateKey < 2 * banks)
        return stateKey;

    // A scene bank applies the large faders' levels when its flags say so.
    const auto* data = message.getRawData();

    if (message.getRawDataSize() >= 5 && data[2] == typeSceneBank && (data[3] & 0x0F) < banks && (data[3] & sceneLevels) != 0)
        return levelsKey (data[3] & 0x0F, 1);

    return -1;
}

int HardwareFrame::levelsOffset() const
{
    if (getLevelsKey() < 0)
        return -1;

    // Type, bank and kind before a fader-levels frame's levels; type and flags with the bank before a scene bank's.
    return message.getRawData()[2] == 0x01 ? 3 : 2;
}

bool HardwareFrame::getLevels (std::array<juce::uint16, 8>& levels) const
{
    const auto offset = levelsOffset();
    const auto payload = getPayload();

    if (offset < 0 || payload.size() < (size_t) offset + 16)
        return false;

    for (size_t s = 0; s < 8; ++s)
        levels[s] = (juce::uint16) ((payload[(size_t) offset + 2 * s] << 7) | payload[(size_t) offset + 2 * s + 1]);

    return true;
}

HardwareFrame HardwareFrame::withLevels (const std::array<juce::uint16, 8>& levels) const
{
    const auto offset = levelsOffset();
    auto payload = getPayload();

    if (offset >= 0 && payload.size() >= (size_t) offset + 16)
    {
        for (size_t s = 0; s < 8; ++s)
        {
            payload[(size_t) offset + 2 * s] = (juce::uint8) ((levels[s] >> 7) & 0x7F);
            payload[(size_t) offset + 2 * s + 1] = (juce::uint8) (levels[s] & 0x7F);
        }
    }

    return HardwareFrame (payload);
}

bool HardwareFrame::setsItsTargetsAsOne() const noexcept
{
    const auto* data = message.getRawData();
    return message.getRawDataSize() >= 9 && data[2] == typeRegisterWrite && setsRecallModeAndChannel (data[3] & 0x7F);
}

bool HardwareFrame::setsMoreThanItsTargets() const noexcept
{
    const auto* data = message.getRawData();
    return message.getRawDataSize() >= 5 && data[2] == typeSceneBank && (data[3] & 0x0F) < banks && (data[3] & sceneSwitches) != 0;
}

HardwareFrame HardwareFrame::withoutPartsSetIn (const Targets& setElsewhere) const
{
    auto payload = getPayload();

    if (payload.size() < 2 || payload[0] != typeSceneBank || (payload[1] & 0x0F) >= banks)
        return HardwareFrame (payload);

    const auto bank = payload[1] & 0x0F;

    // The cuts travel in the switch words, both kinds together: they are left out only when both are set elsewhere.
    if (setElsewhere[(size_t) levelsKey (bank, 1)])
        payload[1] = (juce::uint8) (payload[1] & ~sceneLevels);

    if (setElsewhere[(size_t) cutsKey (bank, false)] && setElsewhere[(size_t) cutsKey (bank, true)])
        payload[1] = (juce::uint8) (payload[1] & ~sceneCuts);

    return HardwareFrame (payload);
}

bool HardwareFrame::isModeForWholeZones() const noexcept
{
    const auto* data = message.getRawData();
    return message.getRawDataSize() >= 7 && data[2] == 0x0A && data[3] == 0x51;
}

std::vector<HardwareFrame> HardwareFrame::modesByBank (const Targets& keep) const
{
    std::vector<HardwareFrame> parts;

    if (! isModeForWholeZones())
        return parts;

    const auto mode = (juce::uint8) (message.getRawData()[5] & 0x0F);

    // The per-bank layout: strips 2j and 2j+1 share a byte, the fourth bit of the odd strip's mode in the last.
    const auto pair = (juce::uint8) ((mode & 0x0F) | ((mode & 0x07) << 4));
    const auto fourthBits = (juce::uint8) ((mode & 0x08) != 0 ? 0x0F : 0);

    for (int zone = 0; zone < zones; ++zone)
        for (int bank = 0; bank < banks; ++bank)
            if (keep[(size_t) zoneModesKey (zone, bank)])
                parts.emplace_back (std::vector<juce::uint8> { 0x0A, (juce::uint8) (zone * banks + bank), pair, pair, pair, pair, fourthBits });

    return parts;
}

void HardwareFrame::tellModes (const std::function<void (int, int, const std::array<juce::uint8, 8>&)>& observer) const
{
    const auto payload = getPayload();

    if (payload.size() < 4 || payload[0] != 0x0A)
        return;

    const auto form = payload[1];
    std::array<juce::uint8, 8> modes {};

    if (form == 0x51)
    {
        modes.fill ((juce::uint8) (payload[3] & 0x0F));

        for (int zone = 0; zone < zones; ++zone)
            if ((payload[2] >> zone) & 1)
                for (int bank = 0; bank < banks; ++bank)
                    observer (zone, bank, modes);

        return;
    }

    if (form >= zones * banks || payload.size() < 7)
        return;

    // The layout of the per-bank report: strips 2j and 2j+1 share a byte, whose bit 7 travels in the last.
    for (int strip = 0; strip < 8; ++strip)
    {
        const auto j = strip / 2;
        const auto pair = (payload[(size_t) (2 + j)] & 0x7F) | (((payload[6] >> j) & 1) << 7);
        modes[(size_t) strip] = (juce::uint8) ((strip % 2 == 0 ? pair : pair >> 4) & 0x0F);
    }

    observer (form / banks, form % banks, modes);
}

bool HardwareFrame::registerWriteActs (int registerNumber) noexcept
{
    // RECALL shown (71 strip mode, 72 bank mode) is not among them: the console keeps the channel and the mode it
    // names, which the newest write decides, as for any setting.
    switch (registerNumber)
    {
        case 33:    // MIX ON/OFF pressed
        case 38:    // a group or link command, one step of a sequence
        case 48:    // a scene has been applied
        case 70:    // start of the read-back, also "leave"
        case 73:    // take a recall snapshot
        case 74:    // show a test pattern, or leave the test mode
        case 123:   // end of the read-back
        case 124:   // report the register named by the value
        case 126:   // calibrate the faders of a bank, or of all banks
        case 127:   // reset the console
            return true;

        default:
            return false;
    }
}
