/*
 * Connects the hardware link, the plug-in's server and the pages around one shared channel table.
 * Hardware reports (faders, cuts, modes, objects, heartbeats, registers) update the table, go to
 * the plug-in when it is alive, and reach the pages through post on the message thread. Plug-in
 * commands are dropped while mix is off or when the operator has written the same bank since.
 * Otherwise they go straight to the link or wait in pending banks. Two ticks do the periodic work:
 * messageTick for redraws, connection state, flushes, resync and read-back time-outs, and
 * hiResTick for draining queued register writes and the plug-in heartbeat. The two *TicksUntilWork
 * methods tell the caller how long it may sleep.
 */
#include "ConsoleCore.h"

namespace
{
    /** The plug-in's commands wait apart from the operator's, which never queue behind them. */
    constexpr auto pluginCommand = MidiController::FrameSource::pluginCommand;
}

ConsoleCore::ConsoleCore (std::function<juce::int64()> clockToUse)
    : clock (std::move (clockToUse)),
      readBack ([this] (juce::uint8 reg, juce::uint32 value)
                {
                    // The link is looked up at each send rather than captured, so read-back writes
                    // follow whatever setLinks installed last and are dropped while there is none.
                    if (auto* link = hardwareLink.get())
                        link->sendConfigUpdate (reg, (int) value);
                })
{
    // The 32-bit millisecond counter wraps after 49.7 days of uptime, which would leave a read-back
    // request or a pending mode waiting for ever; the high-resolution counter does not wrap.
    if (! clock)
        clock = [] { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); };
}

ConsoleCore::~ConsoleCore() = default;

void ConsoleCore::setLinks (MidiController* hardware, SimplifiedIPCServer* plugin)
{
    // Clearing the observer of a link that is being replaced stops it from calling into this
    // object. The same link passed again keeps its observer here, because the observer is replaced
    // further down anyway.
    if (auto* previous = hardwareLink.get(); previous != nullptr && previous != hardware)
        previous->setOperatorModesObserver ({});

    hardwareLink.set (hardware);
    ipcServer = plugin;

    // Without a link, the plug-in server is still recorded, but no backlog or observer is set.
    if (hardware == nullptr)
        return;

    // Each of the plug-in's commands holds a place in its pipe's backlog until it has gone out on the
    // wire, so a plug-in that sends faster than the wire carries is held back in its pipe.
    hardware->setPluginCommandBacklog (plugin != nullptr ? plugin->getInboundBacklog() : nullptr);

    // The pages' zone panels send their modes straight through the link; the plug-in's modes still
    // pending for the strips they cover are older and must not go out again with its next command.
    hardware->setOperatorModesObserver ([this] (int zone, int bank, const std::array<juce::uint8, 8>& modes)
    {
        pending.operatorSentModes (zone, bank, modes, now());
    });
}

juce::int64 ConsoleCore::now() const
{
    return clock();
}

bool ConsoleCore::isPluginAlive() const
{
    auto* server = ipcServer.load();
    return server != nullptr && server->isPluginAlive();
}

void ConsoleCore::post (std::function<void()> call)
{
    // A weak copy of lifeToken: the posted call runs only if the token still has an owner when the
    // message thread reaches it, so calls queued after it is released are skipped.
    std::weak_ptr<bool> token = lifeToken;

    juce::MessageManager::callAsync ([token, call = std::move (call)]
    {
        if (token.lock() != nullptr)
            call();
    });
}

//==============================================================================
void ConsoleCore::midiConnectionStatusChanged (bool connected, const juce::String&, const juce::String&)
{
    if (connected)
    {
        midiConnected = true;
        updateConnectionState();

        if (auto* link = hardwareLink.get())
        {
            // The link may already hold a system report when the connection comes up. Those values
            // are replayed, while both zero counts as nothing reported, so nothing is applied.
            const auto type = link->systemType.load();
            const auto count = link->channelCount.load();

            if (type != 0 || count != 0)
                systemInfoUpdated (type, count);
        }
    }
    else
    {
        // Clearing hardwareAlive too means the next heartbeat counts as the first one, which
        // starts the read-back again.
        midiConnected = false;
        hardwareAlive = false;
        updateConnectionState();
    }
}

void ConsoleCore::systemInfoUpdated (juce::uint8 type, juce::uint8 count)
{
    // Deferred to the message thread, where the size callback, the pages and applySystemInfo's
    // exchanges run together.
    post ([this, type, count] { applySystemInfo (type, count); });
}

void ConsoleCore::applySystemInfo (juce::uint8 type, int size)
{
    // The callback sees both sizes before systemSize changes. Going from 24 to 48 calls it with
    // (24, 48), and only afterwards does systemSize read 48.
    if (onSystemSizeChanging && size != systemSize.load())
        onSystemSizeChanging (systemSize.load(), size);

    const auto oldType = systemType.exchange (type);
    const auto oldSize = systemSize.exchange (size);

    // The pages learn which of type and size changed by comparing against the values the exchanges
    // returned.
    if (pages != nullptr)
        pages->systemInfoApplied (oldType != type, oldSize != size);

    messageTickWorkArrived();
}

void ConsoleCore::messageTickWorkArrived()
{
    if (onMessageTickWork)
        onMessageTickWork();
}

OperatorMark ConsoleCore::markPluginWritten() const
{
    auto* link = hardwareLink.get();
    // Without a link, a mark taken at place 0 is returned.
    return link != nullptr ? link->markPluginWritten() : OperatorMark::takenAt (0);
}

juce::uint64 ConsoleCore::pluginWrittenBy (OperatorMark mark) const
{
    return mark.writtenBy (markPluginWritten().writtenBy (0));
}

bool ConsoleCore::queueConfigWrite (int reg, int value, OperatorMark mark)
{
    // The write takes its place among the plug-in's commands as the operator acts, not when the
    // high-resolution tick hands it on.
    const bool queued = configQueue.push (reg, value, mark.isNow() ? markPluginWritten() : mark);

    // A write the queue refuses returns false and does not wake the high-resolution tick. An
    // accepted one wakes it so midiSendScan drains the write soon.
    if (queued && onHiResTickWork)
        onHiResTickWork();

    return queued;
}

void ConsoleCore::faderValueChanged (juce::uint8 channel, juce::uint8 faderKind, juce::uint16 level)
{
    // The plug-in hears of the level only when the table reports it as shown. Fader kind 1 goes
    // out as zone 0 and any other kind as zone 2, with the level clamped by
    // ChannelStateTable::clampLevel.
    const bool shown = channels.applyHardwareFader (channel, faderKind, level);

    // After the table holds the report: a fill that no longer takes the commanded level takes this one.
    pending.faderReported (channel, faderKind, level);

    if (shown)
    {
        messageTickWorkArrived();

        if (auto* server = ipcServer.load(); server != nullptr && server->isPluginAlive())
            server->sendZoneFaderState (faderKind == 1 ? 0 : 2, channel,
                                        (juce::uint16) ChannelStateTable::clampLevel (level));
    }
}

void ConsoleCore::heartbeatReceived()
{
    // The exchange makes the first heartbeat after a disconnect stand out. Only that one starts
    // the read-back and tells the pages; later ones just refresh the connection state.
    const bool wasAlive = hardwareAlive.exchange (true);
    updateConnectionState();

    if (! wasAlive)
    {
        startConfigRequestSequence();
        messageTickWorkArrived();
        post ([this] { if (pages != nullptr) pages->hardwareFirstHeartbeat(); });
    }
}

void ConsoleCore::automationObjectsChanged (juce::uint8 channel, juce::uint16 objects)
{
    // A report the table does not take changes nothing: no redraw, no page lights and no plug-in
    // message.
    if (! channels.applyHardwareObjects (channel, objects))
        return;

    messageTickWorkArrived();

    post ([this, channel, objects] { if (pages != nullptr) pages->showSwitchLights (channel, objects); });

    if (auto* server = ipcServer.load(); server != nullptr && server->isPluginAlive())
        server->sendObjectsState (channel, objects);
}

void ConsoleCore::cutStateChanged (juce::uint8 channel, bool cutOn, bool smallFader)
{
    if (channels.applyHardwareCut (channel, cutOn, smallFader))
    {
        messageTickWorkArrived();

        if (auto* server = ipcServer.load(); server != nullptr && server->isPluginAlive())
            server->sendZoneCutState (smallFader ? 3 : 1, channel, cutOn);
    }
    else
    {
        // A cut in playback is not forwarded, but its channel may still have been marked for redraw.
        messageTickWorkArrived();
    }
}

void ConsoleCore::automationModeChanged (juce::uint8 channel, juce::uint8 mode, juce::uint8 zone)
{
    if (! channels.applyHardwareMode (channel, mode, zone))
        return;

    messageTickWorkArrived();

    // The pending banks hear of the mode only after the table holds it.
    pending.modeReported (channel, zone, mode);

    // Only mode 1 in zone 1 (large fader) or zone 3 (small fader) is forwarded here at once,
    // together with that fader's cut state. Other modes reach the plug-in only through
    // refreshChannels when their zone is marked.
    if (mode == 1 && (zone == 1 || zone == 3))
    {
        if (auto* server = ipcServer.load(); server != nullptr && server->isPluginAlive())
        {
            server->sendZoneModeState (zone, channel, 1);
            server->sendZoneCutState (zone, channel, zone == 1 ? channels.getLargeCutState (channel)
                                                               : channels.getSmallCutState (channel));
        }
    }
}

void ConsoleCore::recallObjectsReceived (juce::uint8 channel, juce::uint8 count,
                                         const juce::uint8* objectNumbers, const juce::uint8* values)
{
    // The last channel is recorded even when it is out of range. Values are stored only for an
    // in-range channel with a count and both arrays present.
    lastRecallChannel = channel;

    if (count > 0 && channel < RecallDataModel::numChannels && objectNumbers != nullptr && values != nullptr)
        for (int i = 0; i < count; ++i)
            recallData.storeReceived (channel, objectNumbers[i], values[i]);

    if (channel >= RecallDataModel::numChannels || shownPage.load() != 1)
        return;

    recallChannelDirty[channel] = true;

    // At most one recallRefresh is posted until it runs. Reports arriving in between only set
    // their channel's mark, which that refresh then picks up.
    bool expected = false;
    if (recallRefreshPosted.compare_exchange_strong (expected, true))
        post ([this] { recallRefresh(); });
}

void ConsoleCore::recallRefresh()
{
    // The flag is taken before the marks are read: a channel marked from here on posts a refresh of its
    // own, where clearing the flag afterwards would strand a mark set while this one was running.
    recallRefreshPosted.exchange (false);

    std::vector<int> flagged;

    for (int c = 0; c < RecallDataModel::numChannels; ++c)
        if (recallChannelDirty[(size_t) c].exchange (false))
            flagged.push_back (c);

    // The page is checked again because the shown page may have changed between posting and
    // running.
    if (shownPage.load() == 1 && pages != nullptr)
        pages->showRecallChannels (lastRecallChannel.load(), flagged);
}

//==============================================================================
void ConsoleCore::configRegisterUpdated (juce::uint8 reg, juce::uint32 value)
{
    // The server is read once, so the switch and both lambdas use the same pointer for this
    // report.
    auto* server = ipcServer.load();
    auto tellPlugin = [server] (juce::uint8 r, juce::uint32 v)
    {
        if (server != nullptr && server->isPluginAlive())
            server->sendConfigState (r, v);
    };

    auto postPageUpdate = [this, reg, value]
    {
        post ([this, reg, value] { if (pages != nullptr) pages->showRegister (reg, value); });
    };

    switch (reg)
    {
        // Registers 2 and 3 pass only their low byte to the plug-in, so 0x1234 arrives as 0x34.
        // Registers 4 and 5 pass as 0 or 1.
        case 2: case 3:
            postPageUpdate();
            tellPlugin (reg, value & 0xFF);
            break;

        case 4: case 5:
            postPageUpdate();
            tellPlugin (reg, value != 0 ? 1 : 0);
            break;

        case 6: case 13:
            postPageUpdate();
            break;

        case 10:
            // mixOnOffManager tells the plug-in, once: every hardware heartbeat reports this register, so
            // a second message per report would double a stream the plug-in already gets several times a second.
            mixOn = value != 0 ? 1 : 0;
            mixOnOffManager (mixOn.load() != 0);
            break;

        // Other registers below registerValues' size are kept as their low byte and shown. Higher
        // numbers only feed the read-back.
        default:
            if (reg < registerValues.size())
            {
                registerValues[reg] = (juce::uint8) (value & 0xFF);
                postPageUpdate();
            }
            break;
    }

    // Every report, of any register, is offered to the read-back, which acts only on the one it
    // awaits.
    readBack.registerReported (reg, now());
}

void ConsoleCore::mixOnOffManager (bool on)
{
    // The plug-in is told on the calling thread. The pages, and the marking of every channel for
    // the next refreshChannels, happen on the message thread.
    if (auto* server = ipcServer.load(); server != nullptr && server->isPluginAlive())
        server->sendConfigState (10, on ? 1 : 0);

    post ([this, on]
    {
        if (pages != nullptr)
            pages->showMixOn (on);

        channels.markAllChannelsDirty();
        messageTickWorkArrived();
    });
}

void ConsoleCore::startConfigRequestSequence()
{
    readBack.start (now());
}

void ConsoleCore::stopReadBack()
{
    readBack.stop();
}

void ConsoleCore::midiSendScan()
{
    auto* link = hardwareLink.get();

    if (link == nullptr)
        return;

    // Each pass drains everything queued. Entries of another kind are popped and dropped, and the
    // register is cut to 7 bits, so 0xA6 goes out as 0x26.
    circularBuffer::Entry entry;

    while (configQueue.pop (entry))
        if (entry.kind == circularBuffer::registerWriteKind)
            link->sendConfigUpdate ((juce::uint8) (entry.reg & 0x7F), entry.value, entry.operatorMark);
}

//==============================================================================
void ConsoleCore::updateConnectionState()
{
    const bool usb = midiConnected.load();
    // The pages show connected only when USB is up and a heartbeat has arrived.
    const bool connected = usb && hardwareAlive.load();

    post ([this, connected] { if (pages != nullptr) pages->showHardwareConnected (connected); });

    // The exchange catches only the fall of USB. Mix is forced off once per disconnect, not on
    // every call while it stays down.
    if (previousUSBState.exchange (usb) && ! usb)
    {
        mixOn = 0;
        mixOnOffManager (false);
    }

    // Bit 1 means USB, bit 2 a live hardware and bit 4 the plug-in. USB with the plug-in but no
    // heartbeat gives 5.
    connectionBits = (juce::uint8) ((usb ? 1 : 0) | (hardwareAlive.load() ? 2 : 0) | (pluginConnected.load() ? 4 : 0));
}

void ConsoleCore::messageTick()
{
    // Until a system size is known every countdown stays frozen, and no read-back time-out is
    // checked.
    if (systemSize.load() == 0)
        return;

    if (pages != nullptr)
        latchSelected = pages->isLatchSelected();

    // A countdown runs its work at 0 and then restarts. From 10, the channel refresh falls on
    // every 11th tick, the connection update on every 167th and the device lists on every 1001st.
    if (refreshCountdown == 0)
    {
        refreshCountdown = 10;
        refreshChannels();
    }
    else
    {
        --refreshCountdown;
    }

    if (connectionCountdown == 0)
    {
        updateConnectionState();

        if (pages != nullptr)
            pages->showConnectionBits (connectionBits.load());

        connectionCountdown = 166;
    }
    else
    {
        --connectionCountdown;
    }

    if (deviceListCountdown == 0)
    {
        deviceListCountdown = 1000;

        if (pages != nullptr)
            pages->refreshDeviceLists();
    }
    else
    {
        --deviceListCountdown;
    }

    // flushPhase alternates between 0 and 1, so pending banks are flushed on every second tick.
    if (flushPhase++ > 0)
    {
        flushPhase = 0;
        flushPendingBanks();
    }

    resyncPlugin();
    // The time-out is checked on each tick, and messageTicksUntilWork brings the next tick forward
    // to the read-back's deadline.
    readBack.checkTimeout (now());
}

void ConsoleCore::refreshChannels()
{
    // Channels beyond the table's size are never redrawn, whatever systemSize says.
    const int count = juce::jmin (systemSize.load(), ChannelStateTable::numHardwareChannels);

    for (int c = 0; c < count; ++c)
    {
        if (! channels.takeChannelDirty (c))
            continue;

        ChannelView view;
        view.largeFaderLevel = channels.getLargeFaderLevel (c);
        view.smallFaderLevel = channels.getSmallFaderLevel (c);
        view.largeCut = channels.getLargeCutState (c);
        view.smallCutShown = channels.getSmallCutShown (c);
        view.automationObjects = channels.getAutomationObjects (c);

        if (pages != nullptr)
            pages->showChannel (c, view);

        for (int z = 0; z < ChannelStateTable::numZones; ++z)
        {
            if (! channels.takeZoneModeDirty (c, z))
                continue;

            const auto mode = channels.getZoneMode (c, z);

            if (pages != nullptr)
                pages->showZoneMode (c, z, mode);

            if (auto* server = ipcServer.load(); server != nullptr && server->isPluginAlive())
                server->sendZoneModeState ((juce::uint8) z, (juce::uint8) c, mode);
        }
    }
}

void ConsoleCore::flushPendingBanks()
{
    auto* link = hardwareLink.get();

    if (link == nullptr)
        return;

    // A bank whose previous frame of the same kind has not left yet stays pending, so the queue never
    // holds more than one frame per bank and kind and the newest state is never far behind.
    constexpr auto playback = MidiController::FrameSource::pluginPlayback;
    pending.flush ([link] (int bank, int kind, const juce::uint16* levels, const std::array<juce::uint64, 8>& stripPlaces)
                   { link->sendFaderLevels ((juce::uint8) bank, (juce::uint8) kind, levels, { playback, stripPlaces }); },
                   [link] (int bank, const bool* cuts, bool smallFader, juce::uint64 writtenPlace)
                   { link->sendCutStates ((juce::uint8) bank, cuts, smallFader, { playback, writtenPlace }); },
                   [link] (int bank, PendingCommandBanks::FrameKind kind)
                   {
                       switch (kind)
                       {
                           // Kind 1 is the large fader and kind 2 the small one, as
                           // sendFaderLevels numbers them.
                           case PendingCommandBanks::largeLevels: return link->countWaitingFaderLevels (bank, 1) > 0;
                           case PendingCommandBanks::smallLevels: return link->countWaitingFaderLevels (bank, 2) > 0;
                           case PendingCommandBanks::largeCuts:   return link->countWaitingCutStates (bank, false) > 0;
                           case PendingCommandBanks::smallCuts:   return link->countWaitingCutStates (bank, true) > 0;
                       }

                       return false;
                   });
}

void ConsoleCore::resyncPlugin()
{
    // The resync goes two channels per tick, so 48 channels take 24 ticks, spreading the messages
    // out.
    if (! pluginResyncPending || ! isPluginAlive())
        return;

    const int size = systemSize.load();

    for (int i = 0; i < 2; ++i)
    {
        const int c = pluginResyncChannel;

        // A system that shrank during the resync ends it early at the new size.
        if (c >= size)
            break;

        pluginResyncChannel = c + 1;
        auto* server = ipcServer.load();

        // A channel that cannot be sent still counts as done, so the resync moves on rather than
        // stalling.
        if (c >= ChannelStateTable::numHardwareChannels || server == nullptr || ! server->isPluginAlive())
            continue;

        const auto channel = (juce::uint8) c;

        for (int z = 0; z < ChannelStateTable::numZones; ++z)
            server->sendZoneModeState ((juce::uint8) z, channel, channels.getZoneMode (c, z));

        server->sendZoneFaderState (0, channel, (juce::uint16) channels.getLargeFaderLevel (c));
        server->sendZoneFaderState (2, channel, (juce::uint16) channels.getSmallFaderLevel (c));
        server->sendZoneCutState (1, channel, channels.getLargeCutState (c));
        server->sendZoneCutState (3, channel, channels.getSmallCutState (c));
        server->sendObjectsState (channel, channels.getAutomationObjects (c));
    }

    // Reaching the size ends the resync. A size of 0 ends it at once.
    if (pluginResyncChannel >= size)
    {
        pluginResyncPending = false;
        pluginResyncChannel = 0;
    }
}

void ConsoleCore::hiResTick()
{
    if (systemSize.load() != 0)
        countHiResTick();
}

void ConsoleCore::countHiResTick()
{
    // Queued writes drain whenever the countdown is even: 30, 28 and so on down to 0, which is 16
    // passes in each cycle of 31 ticks. The tick that finds 0 resets to 30 and returns without
    // counting toward the heartbeat.
    if (sendCountdown % 2 == 0)
    {
        midiSendScan();

        if (sendCountdown == 0)
        {
            sendCountdown = 30;
            return;
        }
    }

    // heartbeatCounter runs from 0 to 999, so the heartbeat falls on every 1000th counted tick and
    // goes only while a link and a live plug-in are both present.
    if (heartbeatCounter >= 999)
    {
        heartbeatCounter = 0;

        if (hardwareLink.get() != nullptr && isPluginAlive())
            sendPluginHeartbeat();
    }
    else
    {
        ++heartbeatCounter;
    }

    --sendCountdown;
}

int ConsoleCore::messageTicksUntilWork() const
{
    const int size = systemSize.load();

    if (size == 0)
        return -1;

    // Work done at a countdown of 0 is countdown + 1 ticks away: a connection countdown of 5 means
    // work on the 6th tick.
    auto ticks = juce::jmin (connectionCountdown, deviceListCountdown) + 1;

    if (channels.hasDirtyChannelBelow (size))
        ticks = juce::jmin (ticks, refreshCountdown + 1);

    // When flushPhase is already 1 the next tick flushes; otherwise the flush is two ticks away.
    if (hardwareLink.get() != nullptr && pending.hasPendingBanks())
        ticks = juce::jmin (ticks, flushPhase > 0 ? 1 : 2);

    if (pluginResyncPending && isPluginAlive())
        ticks = 1;

    // The milliseconds left before the deadline cap the ticks, with 1 as the floor. A deadline
    // already passed gives 1, and one 3 ms away with 6 ticks otherwise gives 3.
    if (const auto deadline = readBack.getTimeoutDeadline(); deadline >= 0)
        ticks = (int) juce::jlimit ((juce::int64) 1, (juce::int64) ticks, deadline - now());

    return ticks;
}

int ConsoleCore::hiResTicksUntilWork() const
{
    if (systemSize.load() == 0)
        return -1;

    // The heartbeat falls on the 1000th counted tick; the tick that resets the drain countdown is not counted.
    int countdown = sendCountdown, counter = heartbeatCounter, ticks = 1;

    // Replays countHiResTick on copies of its counters to find the tick that sends the next
    // heartbeat.
    for (;; ++ticks)
    {
        if (countdown == 0)
        {
            countdown = 30;
            continue;
        }

        if (counter >= 999)
            break;

        ++counter;
        --countdown;
    }

    // A queued write drains on the next tick whose countdown is even, which is one or two ticks
    // away.
    if (configQueue.getNumQueued() > 0)
        ticks = juce::jmin (ticks, sendCountdown % 2 == 0 ? 1 : 2);

    return ticks;
}

void ConsoleCore::sendPluginHeartbeat()
{
    auto* link = hardwareLink.get();
    auto* server = ipcServer.load();

    if (link != nullptr && server != nullptr)
        server->sendHeartbeatToPlugin (link->systemType.load(), link->channelCount.load(),
                                       link->connected.load(), latchSelected.load());
}

//==============================================================================
juce::uint64 ConsoleCore::placeOfPluginCommand() const
{
    auto* server = ipcServer.load();
    return server != nullptr ? server->getPlaceOfFrameInHand() : 0;
}

void ConsoleCore::pluginCommandMode (juce::uint8 zone, juce::int16 channel, juce::uint8 mode)
{
    auto* link = hardwareLink.get();

    // Mode commands are dropped while mix is off, without a link, or for a zone above 4.
    if (link == nullptr || zone > 4 || mixOn.load() == 0)
        return;

    const auto writtenPlace = placeOfPluginCommand();

    if (channel == -1)
    {
        // Channel -1 addresses every channel: the zone becomes a bit, so zone 2 gives the mask
        // 0x04.
        link->sendZoneAutomationModeGlobal ((juce::uint8) ((1 << zone) & 0xFF), mode, { pluginCommand, writtenPlace });
        return;
    }

    // Modes the operator has sent for the bank since the plug-in wrote this command are newer: the
    // command must neither follow them nor stay pending to ride along with the plug-in's next one.
    if ((juce::uint16) channel > 95 || link->operatorSentZoneModesSince (zone, channel / 8, writtenPlace))
        return;

    // The mode leaves as a frame for the channel's whole bank of eight strips: channel 19 belongs
    // to bank 2.
    const auto modes = pending.takeModeCommand (zone, channel, mode, channels, now());
    link->sendRawMessage (PendingCommandBanks::makeZoneModePayload (zone, channel / 8, modes), { pluginCommand, writtenPlace });
}

void ConsoleCore::pluginReadFader (juce::uint8 zone, juce::uint8 bank, juce::uint8 stripMask, const juce::uint16* levels)
{
    auto* link = hardwareLink.get();
    const auto writtenPlace = placeOfPluginCommand();

    // The operator check runs before putFaderLevels, so a stale command never enters the pending
    // banks. Zone 2 is checked against small-fader levels and any other zone against large ones.
    if (link != nullptr && mixOn.load() != 0
         && ! link->operatorSentFaderLevelsSince (bank, zone == 2 ? 2 : 1, writtenPlace)
         && pending.putFaderLevels (zone, bank, stripMask, levels, channels, writtenPlace, now()))
        messageTickWorkArrived();
}

void ConsoleCore::pluginReadCut (juce::uint8 zone, juce::uint8 bank, juce::uint8 cutBits)
{
    auto* link = hardwareLink.get();
    const auto writtenPlace = placeOfPluginCommand();

    if (link != nullptr && mixOn.load() != 0
         && ! link->operatorSentCutStatesSince (bank, zone == 3, writtenPlace)
         && pending.putCuts (zone, bank, cutBits, channels, writtenPlace))
        messageTickWorkArrived();
}

void ConsoleCore::pluginReadObjects (juce::uint8 channel, juce::uint16 objects)
{
    auto* link = hardwareLink.get();

    if (link == nullptr || channel >= 96 || mixOn.load() == 0)
        return;

    // Only the channel's own word is set, with the rest left zero: channel 13 fills word 5 of bank
    // 1.
    juce::uint32 words[8] {};
    words[channel % 8] = objects;
    link->sendAutomationObjects ((juce::uint8) (channel / 8), words, { pluginCommand, placeOfPluginCommand() });
}

void ConsoleCore::pluginCommandTransport (bool play)
{
    // Register 1 gets 2 for play and 0 for stop.
    if (auto* link = hardwareLink.get())
        link->sendConfigUpdate (1, play ? 2 : 0, { pluginCommand, placeOfPluginCommand() });
}

void ConsoleCore::pluginCommandConfig (juce::uint8 registerNumber, juce::uint32 value)
{
    if (auto* link = hardwareLink.get())
        link->sendConfigUpdate (registerNumber, (int) value, { pluginCommand, placeOfPluginCommand() });
}

void ConsoleCore::oscConnectionChanged (bool connected)
{
    pluginConnected = connected;
    updateConnectionState();

    if (connected)
        greetPlugin();

    if (pages != nullptr)
    {
        pages->showPluginLamps (connected, juce::jlimit (0, 96, systemSize.load()));
        pages->showConnectionBits (connectionBits.load());
    }
}

void ConsoleCore::pluginNeedsResync()
{
    greetPlugin();
}

void ConsoleCore::greetPlugin()
{
    // A new greeting restarts the resync from channel 0, even when one is still running.
    pluginResyncPending = true;
    pluginResyncChannel = 0;
    messageTickWorkArrived();

    if (auto* server = ipcServer.load(); server != nullptr && server->isPluginAlive())
    {
        if (hardwareLink.get() != nullptr)
            sendPluginHeartbeat();

        // The mix state goes to the plug-in right away; the channel states follow through
        // resyncPlugin.
        server->sendConfigState (10, (juce::uint32) mixOn.load());
    }
}

//==============================================================================
void ConsoleCore::pressAutomationSwitch (int channel, int switchIndex, OperatorMark mark)
{
    // Switch indexes 0 to 8 map to bits 2 to 10, so index 3 sends 32. Any other index sends an
    // empty press.
    const juce::uint32 press = (switchIndex >= 0 && switchIndex <= 8) ? (4u << switchIndex) : 0u;
    const int bank = channel / 8;

    // Negative channels and banks from 12 on, which means channels 96 and above, send nothing.
    if (channel < 0 || bank >= 12)
        return;

    juce::uint32 words[8] {};
    words[channel % 8] = press;

    if (auto* link = hardwareLink.get())
        link->sendAutomationObjects ((juce::uint8) bank, words, mark);
}

void ConsoleCore::consoleUnity (OperatorMark mark)
{
    auto* link = hardwareLink.get();

    if (link == nullptr)
        return;

    const juce::uint16 unity[8] = { 100, 100, 100, 100, 100, 100, 100, 100 };
    // The bank count rounds up: a system of 20 channels covers 3 banks.
    const int banks = (systemSize.load() + 7) / 8;

    // The plug-in's large-fader levels given before the operator acted and not yet sent are older than this
    // and would undo it; the link takes care of its frames already waiting for the wire.
    const auto written = pluginWrittenBy (mark);

    // Each bank is entered into the pending banks before its frame goes out, and register 48 is
    // set to 1 once all banks have been sent.
    for (int b = 0; b < banks; ++b)
    {
        pending.operatorSentFaderBank (false, b, unity, written, now());
        link->sendFaderLevels ((juce::uint8) b, 1, unity, OperatorMark::takenAt (written));
    }

    link->sendConfigUpdate (48, 1, OperatorMark::takenAt (written));
}

void ConsoleCore::sendSceneBank (int bank, const juce::uint16* levels, const juce::uint16* switchWords, juce::uint8 flags,
                                 OperatorMark mark)
{
    auto* link = hardwareLink.get();

    if (link == nullptr)
        return;

    const auto written = pluginWrittenBy (mark);

    // Flag 0x10 marks the levels as sent by the operator. Flag 0x20 drops the plug-in's pending
    // cuts for both faders.
    if ((flags & 0x10) != 0)
        pending.operatorSentFaderBank (false, bank, levels, written, now());

    if ((flags & 0x20) != 0)
    {
        pending.dropCutBank (false, bank, written);
        pending.dropCutBank (true, bank, written);
    }

    link->sendSnapshot ((juce::uint8) bank, levels, switchWords, flags, OperatorMark::takenAt (written));
}

void ConsoleCore::queueGroupEvent (int event, int groupSteps, int linkSteps, OperatorMark mark)
{
    // A step sequence writes register 38 as 0, then the first value, then 32 for each step up or
    // 16 for each step down. For example, groupSteps -2 writes 0, 1, 16, 16.
    auto queueSteps = [this, mark] (int first, int steps)
    {
        queueConfigWrite (38, 0, mark);
        queueConfigWrite (38, first, mark);

        for (int i = 0; i < std::abs (steps); ++i)
            queueConfigWrite (38, steps > 0 ? 32 : 16, mark);
    };

    switch (event)
    {
        case 0: queueSteps (1, groupSteps); break;
        case 1: queueSteps (2, linkSteps); break;
        case 4: queueConfigWrite (38, 50, mark); break;
        case 5: queueConfigWrite (38, 53, mark); break;
        case 6: queueConfigWrite (38, 48, mark); break;
        // Events other than 0, 1, 4, 5 and 6 queue nothing.
        default: break;
    }
}

void ConsoleCore::sendDirect (int reg, int value, OperatorMark mark)
{
    if (auto* link = hardwareLink.get())
        link->sendConfigUpdate ((juce::uint8) reg, value, mark);
}

void ConsoleCore::simulateConnection (bool connected, juce::uint8 type, juce::uint8 size)
{
    midiConnected = connected;
    // hardwareAlive is set directly, so a later real heartbeat does not count as the first and
    // does not start the read-back.
    hardwareAlive = connected;
    updateConnectionState();

    if (connected)
        systemInfoUpdated (type, size);
}
