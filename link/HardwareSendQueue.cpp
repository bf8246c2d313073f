#include "link/HardwareSendQueue.h"
#include "link/MonotonicClock.h"

#include <algorithm>

namespace
{
    constexpr juce::int64 nanosPerMilli = 1000000;

    // The sender is always waited for to the end, never killed: a thread killed in the middle of a send would
    // leave the queue's lock held, or end the process as it unwinds. It ends within one send and one pause of
    // being told, and a send is what anyone who queues a frame already waits for under the lock; on a busy
    // machine the wait can last longer than any fixed bound.
    constexpr int waitForSenderToEnd = -1;
}

//==============================================================================
/** Drains the queue, one frame at a time with the pause between them; while nothing waits it sleeps until a
    frame is queued. */
class HardwareSendQueue::SenderThread  : public juce::Thread
{
public:
    explicit SenderThread (HardwareSendQueue& queueToDrain)
        : juce::Thread ("MessageSenderThread"), owner (queueToDrain)
    {
    }

    ~SenderThread() override
    {
        stopThread (waitForSenderToEnd);
    }

    void run() override
    {
        // The pause is kept from the end of one send to the start of the next on the monotonic clock, so that
        // the wire runs at its full rate rather than losing the wake-up latency of a relative sleep each time.
        MonotonicClock::useFineTimerSlack();

        while (! threadShouldExit())
        {
            if (! owner.hasFrameToSend())
            {
                // Nothing to send: sleep until a frame is queued or the thread is stopped.
                wait (-1);
                continue;
            }

            owner.waitForSendGap();

            if (threadShouldExit())
                break;

            owner.sendNextFrame();
        }
    }

private:
    HardwareSendQueue& owner;

    JUCE_DECLARE_NON_COPYABLE (SenderThread)
};

//==============================================================================
HardwareSendQueue::Sender::Sender (OperatorMark operatorMark) noexcept
    : source (FrameSource::operatorControl), mark (operatorMark), pluginPlace (0), stripPlaces {}
{
}

HardwareSendQueue::Sender::Sender (FrameSource pluginSource, juce::uint64 writtenPlace) noexcept
    : source (pluginSource), mark (OperatorMark::now()), pluginPlace (writtenPlace), stripPlaces {}
{
    // The operator's frames carry a mark, not a place: Sender (OperatorMark) makes them.
    jassert (pluginSource != FrameSource::operatorControl);
    stripPlaces.fill (writtenPlace);
}

HardwareSendQueue::Sender::Sender (FrameSource pluginSource, const std::array<juce::uint64, 8>& places) noexcept
    : source (pluginSource), mark (OperatorMark::now()),
      pluginPlace (*std::max_element (places.begin(), places.end())), stripPlaces (places)
{
    jassert (pluginSource != FrameSource::operatorControl);
}

//==============================================================================
HardwareSendQueue::HardwareSendQueue()
    : senderThread (std::make_unique<SenderThread> (*this))
{
}

HardwareSendQueue::~HardwareSendQueue()
{
    stopSender();
    detachOutput();
}

void HardwareSendQueue::attachOutput (std::unique_ptr<MidiPortOutput> newOutput)
{
    stopSender();

    {
        const juce::ScopedLock sl (lock);
        output = std::move (newOutput);
        forgetQueuedFrames();
        senderThread = std::make_unique<SenderThread> (*this);
    }

    senderThread->startThread();
}

std::unique_ptr<MidiPortOutput> HardwareSendQueue::detachOutput()
{
    // Frames are sent under the lock, so once it is held no send on this output is under way.
    const juce::ScopedLock sl (lock);
    forgetPluginCommands();
    return std::move (output);
}

void HardwareSendQueue::stopSender()
{
    // Taken out under the lock, which queueing holds while it wakes the thread, and stopped outside it,
    // since the thread needs the lock to finish its pass.
    std::unique_ptr<SenderThread> stopping;
    {
        const juce::ScopedLock sl (lock);
        stopping = std::move (senderThread);
    }

    if (stopping != nullptr)
        stopping->stopThread (waitForSenderToEnd);
}

bool HardwareSendQueue::hasOutput() const
{
    const juce::ScopedLock sl (lock);
    return output != nullptr;
}

juce::String HardwareSendQueue::getOutputName() const
{
    const juce::ScopedLock sl (lock);
    return output != nullptr ? output->getName() : juce::String();
}

//==============================================================================
void HardwareSendQueue::queue (HardwareFrame frame, const Sender& sender)
{
    QueuedFrame queued { std::move (frame), {}, 0 };

    const juce::ScopedLock sl (lock);

    if (output == nullptr || (pluginFramesRefused && sender.source != FrameSource::operatorControl))
        return;

    if (sender.source != FrameSource::operatorControl)
    {
        queued.writtenPlace = sender.pluginPlace;
        queuePluginFrame (std::move (queued), sender.source, sender.stripPlaces);
        return;
    }

    // Told before the frame can leave, so that the console's answer to it always comes after.
    if (operatorFrameObserver)
        operatorFrameObserver (queued.frame);

    // The operator's command takes its place among the plug-in's when the operator acted: what the plug-in
    // had written by then is older, wherever it waits; what it wrote since is newer.
    queued.writtenPlace = sender.mark.writtenBy (pluginCommandBacklog != nullptr ? pluginCommandBacklog->markWritten() : 0);
    queueOperatorFrame (std::move (queued));
}

void HardwareSendQueue::queueOperatorFrame (QueuedFrame&& queued)
{
    const auto mark = queued.writtenPlace;

    // An operator's command handed on after the plug-in's newer commands would undo them: it leaves out the
    // parts they set, and goes only while something is left (a scene bank's switch words, which the plug-in
    // never sets whole, always are).
    if (const auto newer = ageing.setByPluginSince (queued.frame.getTargets(), mark); newer.any())
    {
        if (newer == queued.frame.getTargets() && ! queued.frame.setsMoreThanItsTargets())
            return;

        queueNewestOperatorFrame ({ queued.frame.withoutPartsSetIn (newer), {}, mark });
        return;
    }

    queueNewestOperatorFrame (std::move (queued));
}

void HardwareSendQueue::queueNewestOperatorFrame (QueuedFrame&& queued)
{
    const auto targets = queued.frame.getTargets();
    const auto mark = queued.writtenPlace;

    // The operator's frame leaves before the plug-in's waiting ones, which would then undo it.
    dropPluginFramesOlderThan (targets, mark);
    ageing.operatorSet (targets, mark);

    // Strips the plug-in has given levels for since the operator acted keep the plug-in's newest, which the
    // operator's frame then carries, so no waiting frame of the plug-in's levels of the bank has anything newer.
    std::array<juce::uint16, 8> levels;
    const auto levelsKey = queued.frame.getLevelsKey();

    if (levelsKey < 0 || ! queued.frame.getLevels (levels))
    {
        appendFrame (std::move (queued), FrameSource::operatorControl);
        return;
    }

    dropPluginLevelsFrames (levelsKey);

    if (ageing.takeNewerPluginLevels (levelsKey, mark, levels) == 0)
    {
        appendFrame (std::move (queued), FrameSource::operatorControl);
        return;
    }

    appendFrame ({ queued.frame.withLevels (levels), {}, mark }, FrameSource::operatorControl);
}

void HardwareSendQueue::queuePluginFrame (QueuedFrame&& queued, FrameSource source,
                                          const std::array<juce::uint64, 8>& stripPlaces)
{
    const auto& targets = queued.frame.getTargets();

    // A plug-in command written before the operator's command for what it sets has been overtaken, and so has
    // one that sets its targets as one command, for any of them; one for whole zones still sets the banks the
    // operator left alone, as the plug-in asked.
    if (const auto overtaken = ageing.setByOperatorSince (targets, queued.writtenPlace); overtaken.any())
    {
        if (overtaken == targets || queued.frame.setsItsTargetsAsOne())
            return;

        if (queued.frame.isModeForWholeZones())
        {
            for (auto& part : queued.frame.modesByBank (targets & ~overtaken))
            {
                ageing.pluginQueued (part.getTargets(), queued.writtenPlace);
                appendFrame ({ std::move (part), {}, queued.writtenPlace }, source);
            }

            return;
        }
    }

    std::array<juce::uint16, 8> levels;

    if (const auto levelsKey = queued.frame.getLevelsKey(); levelsKey >= 0 && queued.frame.getLevels (levels))
        ageing.pluginQueuedLevels (levelsKey, stripPlaces, levels);
    else
        ageing.pluginQueued (targets, queued.writtenPlace);

    appendFrame (std::move (queued), source);
}

void HardwareSendQueue::appendFrame (QueuedFrame&& queued, FrameSource source)
{
    if (const auto key = queued.frame.getStateKey(); key >= 0)
        ++waitingStateFrames[(size_t) key];

    if (source == FrameSource::pluginCommand)
    {
        if (pluginCommandBacklog != nullptr)
            queued.backlogPlace = pluginCommandBacklog->take();

        const auto commands = ++pluginCommandCount;

        if (commands > pluginCommandHighWaterMark.load())
            pluginCommandHighWaterMark = commands;
    }

    sendQueues[(size_t) source].push_back (std::move (queued));

    const auto size = ++queuedCount;

    if (size > queueHighWaterMark.load())
        queueHighWaterMark = size;

    if (senderThread != nullptr)
        senderThread->notify();
}

void HardwareSendQueue::countOut (const QueuedFrame& queued, FrameSource source)
{
    if (const auto key = queued.frame.getStateKey(); key >= 0)
        --waitingStateFrames[(size_t) key];

    --queuedCount;

    if (source == FrameSource::pluginCommand)
        --pluginCommandCount;
}

void HardwareSendQueue::dropPluginFramesOlderThan (const Targets& targets, juce::uint64 mark)
{
    if (targets.none())
        return;

    // A frame the plug-in wrote after the operator acted is newer and stays.
    auto covered = [&] (const QueuedFrame& queued)
    {
        return CommandAgeing::writtenBefore (queued.writtenPlace, mark) && (queued.frame.getTargets() & targets).any();
    };

    for (auto source : { FrameSource::pluginPlayback, FrameSource::pluginCommand })
    {
        auto& waiting = sendQueues[(size_t) source];

        if (std::none_of (waiting.begin(), waiting.end(), covered))
            continue;

        // The frames kept are moved into a new queue rather than shifted within this one (see HardwareFrame).
        std::deque<QueuedFrame> kept;

        for (auto& queued : waiting)
        {
            if (! covered (queued))
            {
                kept.push_back (std::move (queued));
                continue;
            }

            const auto rest = queued.frame.getTargets() & ~targets;
            std::vector<HardwareFrame> parts;

            // A mode for whole zones that also sets banks the operator left alone still sets those, bank by
            // bank; a frame that sets its targets as one is older as a whole; what else sets more than the
            // operator's frame is kept whole.
            if (rest.any() && ! queued.frame.setsItsTargetsAsOne())
            {
                if (! queued.frame.isModeForWholeZones())
                {
                    kept.push_back (std::move (queued));
                    continue;
                }

                parts = queued.frame.modesByBank (rest);
            }

            countOut (queued, source);

            // The first part holds the frame's backlog place; a frame dropped whole gives it back as it goes.
            bool first = true;

            for (auto& part : parts)
            {
                if (const auto key = part.getStateKey(); key >= 0)
                    ++waitingStateFrames[(size_t) key];

                ++queuedCount;

                if (source == FrameSource::pluginCommand)
                    ++pluginCommandCount;

                kept.push_back ({ std::move (part), first ? std::move (queued.backlogPlace) : InboundBacklog::Place(), queued.writtenPlace });
                first = false;
            }
        }

        waiting.swap (kept);
    }
}

void HardwareSendQueue::dropPluginLevelsFrames (int levelsKey)
{
    auto ofTheBank = [levelsKey] (const QueuedFrame& queued) { return queued.frame.getStateKey() == levelsKey; };

    for (auto source : { FrameSource::pluginPlayback, FrameSource::pluginCommand })
    {
        auto& waiting = sendQueues[(size_t) source];

        if (std::none_of (waiting.begin(), waiting.end(), ofTheBank))
            continue;

        // The frames kept are moved into a new queue rather than shifted within this one (see HardwareFrame);
        // one dropped gives its backlog place back as it goes.
        std::deque<QueuedFrame> kept;

        for (auto& queued : waiting)
        {
            if (ofTheBank (queued))
                countOut (queued, source);
            else
                kept.push_back (std::move (queued));
        }

        waiting.swap (kept);
    }
}

void HardwareSendQueue::forgetWaitingFrames()
{
    const juce::ScopedLock sl (lock);
    forgetQueuedFrames();
}

void HardwareSendQueue::forgetQueuedFrames()
{
    for (auto& waiting : sendQueues)
        waiting.clear();

    queuedCount = 0;
    pluginCommandCount = 0;

    for (auto& count : waitingStateFrames)
        count = 0;
}

void HardwareSendQueue::forgetPluginCommands()
{
    auto& commands = sendQueues[(size_t) FrameSource::pluginCommand];

    for (auto& queued : commands)
        if (const auto key = queued.frame.getStateKey(); key >= 0)
            --waitingStateFrames[(size_t) key];

    queuedCount -= (int) commands.size();
    pluginCommandCount = 0;
    commands.clear();
}

void HardwareSendQueue::refusePluginFrames()
{
    const juce::ScopedLock sl (lock);
    pluginFramesRefused = true;
}

//==============================================================================
std::deque<HardwareSendQueue::QueuedFrame>* HardwareSendQueue::nextQueueToSend()
{
    auto& own = sendQueues[(size_t) FrameSource::operatorControl];
    auto& playback = sendQueues[(size_t) FrameSource::pluginPlayback];
    auto& commands = sendQueues[(size_t) FrameSource::pluginCommand];

    if (! own.empty())
        return &own;

    if (playback.empty())
        return commands.empty() ? nullptr : &commands;

    return commands.empty() || ! playbackSentLast ? &playback : &commands;
}

bool HardwareSendQueue::hasFrameToSend() const
{
    const juce::ScopedLock sl (lock);
    return output != nullptr && queuedCount.load() > 0;
}

void HardwareSendQueue::waitForSendGap() const
{
    MonotonicClock::sleepUntilNanos (lastSendEndNanos.load() + sendDelayMs * nanosPerMilli);
}

void HardwareSendQueue::sendWaitingFramesNow()
{
    do
        waitForSendGap();
    while (sendNextFrame() != SendResult::nothingToSend);
}

HardwareSendQueue::SendResult HardwareSendQueue::sendNextFrame()
{
    const juce::ScopedLock sl (lock);
    auto* waiting = nextQueueToSend();

    if (output == nullptr || waiting == nullptr)
        return SendResult::nothingToSend;

    // Another thread may have sent while this one slept to the end of the pause: the pause is checked again
    // where the send happens, under the lock, so two senders never put frames on the wire back to back.
    if (MonotonicClock::nowNanos() < lastSendEndNanos.load() + sendDelayMs * nanosPerMilli)
        return SendResult::pauseNotOver;

    const auto source = waiting == &sendQueues[(size_t) FrameSource::operatorControl] ? FrameSource::operatorControl
                      : waiting == &sendQueues[(size_t) FrameSource::pluginPlayback]  ? FrameSource::pluginPlayback
                                                                                        : FrameSource::pluginCommand;

    if (source != FrameSource::operatorControl)
        playbackSentLast = source == FrameSource::pluginPlayback;

    auto queued = std::move (waiting->front());
    waiting->pop_front();
    countOut (queued, source);

    output->sendMessageNow (queued.frame.getMessage());

    // The command has left: its place lets the plug-in's pipe be read once more.
    queued.backlogPlace.release();

    // Stamped once the send is over, still under the lock, so that neither a wait for the lock nor a pause of
    // this thread in the middle of a send ever shortens the pause before the next frame.
    lastSendEndNanos = MonotonicClock::nowNanos();
    return SendResult::sent;
}

//==============================================================================
int HardwareSendQueue::countWaiting (int stateKey) const
{
    return stateKey >= 0 && stateKey < HardwareFrame::numStateKeys ? waitingStateFrames[(size_t) stateKey].load() : 0;
}

bool HardwareSendQueue::operatorSetAllSince (const Targets& targets, juce::uint64 writtenPlace) const
{
    return ageing.operatorSetAllSince (targets, writtenPlace);
}

juce::uint64 HardwareSendQueue::markPluginWritten() const
{
    const juce::ScopedLock sl (lock);
    return pluginCommandBacklog != nullptr ? pluginCommandBacklog->markWritten() : 0;
}

void HardwareSendQueue::setPluginCommandBacklog (std::shared_ptr<InboundBacklog> backlog)
{
    const juce::ScopedLock sl (lock);

    // Another pipe's places start again from 1: the marks recorded against this one's mean nothing to them.
    if (backlog != pluginCommandBacklog)
        ageing.forget();

    pluginCommandBacklog = std::move (backlog);
}

void HardwareSendQueue::setOperatorFrameObserver (std::function<void (const HardwareFrame&)> observer)
{
    const juce::ScopedLock sl (lock);
    operatorFrameObserver = std::move (observer);
}
