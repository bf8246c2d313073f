#pragma once

#include "link/CommandAgeing.h"
#include "link/HardwareFrame.h"
#include "link/InboundBacklog.h"
#include "link/MidiPortSystem.h"
#include "link/OperatorMark.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>

/**
    The frames waiting for the hardware's wire, and the thread that sends them one at a time.

    Each frame waits in the queue of its source. The operator's and the program's own frames go first, so a
    page's command never waits behind the plug-in's; the plug-in's playback frames (fader levels and cuts, at
    most one per bank and kind) and its commands share the rest of the wire, turn about, so neither starves
    the other. Within each source frames leave in the order they were queued.

    Going first must not let an older command undo a newer one (CommandAgeing): a frame of the operator's
    drops every waiting frame of the plug-in's written before the operator acted that sets nothing but what
    it sets itself, so the console ends with the newest command for each setting, whoever gave it; waiting
    frames of the plug-in's that also set something else are kept, except that a mode for whole zones still
    goes out bank by bank for the banks the operator left alone, and that a write of the RECALL page's mode
    and channel together (71, 72) is dropped once the operator has set either of them
    (HardwareFrame::setsItsTargetsAsOne()). A bank's fader levels are of one age per
    strip: the operator's levels frame carries, for each strip the plug-in has given a level since the
    operator acted, the plug-in's newest level instead of the operator's, and so replaces every waiting
    frame of the plug-in's levels for that bank, whose strips are each either older or carried along. A plug-in command the operator has overtaken
    is not queued; an operator's command handed on after the plug-in's newer commands leaves out the parts of
    a scene bank they set, and is not queued when they set everything it sets, unless it carries more (a scene
    bank's switch words). A frame that sets nothing a newer one replaces (a press, a request, a notice) is an
    event: every one of them reaches the console, whoever sent it.

    Between two frames there is a pause of at least sendDelayMs, from the end of one send to the start of
    the next, the only flow control towards the hardware. It is checked, and the frame sent, under the queue's
    lock, so whichever threads send (the sender thread, and the last flush on the way out beside it) no two
    frames ever leave closer together.

    Any thread may queue frames; the output is attached and detached by the owner's thread.
*/
class HardwareSendQueue
{
public:
    using Targets = HardwareFrame::Targets;

    /** Who a frame is sent for, which decides the queue it waits in. */
    enum class FrameSource
    {
        operatorControl,    /**< the pages, scenes, setup actions and the program's own requests */
        pluginPlayback,     /**< the plug-in's fader levels and cuts, merged per bank before they are queued */
        pluginCommand       /**< the plug-in's commands, each an event of its own: register writes, switch presses, modes, transport */
    };

    /** Who sends a frame and how old it is among the plug-in's commands: the operator, with the mark of the
        act, or the plug-in, with the place in its stream of the command the frame carries out. */
    struct Sender
    {
        /** The operator's frame (or the program's own), marked when the operator acted. */
        Sender (OperatorMark operatorMark = OperatorMark::now()) noexcept;

        /** The plug-in's frame, with the place in its stream of what it carries out; 0 for none. */
        Sender (FrameSource pluginSource, juce::uint64 writtenPlace = 0) noexcept;

        /** The plug-in's fader levels of one bank, with the place of each strip's level in its stream; 0 for a
            strip it did not name, which carries the newest level the sender knows for it. */
        Sender (FrameSource pluginSource, const std::array<juce::uint64, 8>& stripPlaces) noexcept;

        FrameSource source;
        OperatorMark mark;
        juce::uint64 pluginPlace;                   /**< the newest of stripPlaces */
        std::array<juce::uint64, 8> stripPlaces;    /**< for fader levels; all pluginPlace for a frame of one age */
    };

    /** The pause between two frames on the wire. */
    static constexpr int sendDelayMs = 1;

    HardwareSendQueue();

    /** Stops the sender thread, then closes the output. */
    ~HardwareSendQueue();

    //==============================================================================
    /** Sends on this output from now on: the sender thread is replaced and the frames waiting are dropped. */
    void attachOutput (std::unique_ptr<MidiPortOutput> newOutput);

    /** Takes the output away and returns it; no send on it is under way once this returns. The frames waiting
        stay (the sender idles) until the next output drops them, but for the plug-in's commands, which give
        their backlog places back at once so that its pipe is read again meanwhile. */
    std::unique_ptr<MidiPortOutput> detachOutput();

    /** Stops the sender thread; the frames waiting stay. */
    void stopSender();

    /** True while an output is attached. */
    bool hasOutput() const;

    /** The attached output's name; empty without one. */
    juce::String getOutputName() const;

    //==============================================================================
    /** Queues a frame for its sender; dropped without an output, or when it is the plug-in's and the plug-in's
        frames are refused. */
    void queue (HardwareFrame frame, const Sender& sender);

    /** Drops every frame waiting. */
    void forgetWaitingFrames();

    /** Refuses every frame the plug-in sends from now on; those already waiting stay queued. */
    void refusePluginFrames();

    /** Sends every frame waiting on the calling thread, beside the sender thread and with the same pause,
        and returns once none waits (or no output is attached). */
    void sendWaitingFramesNow();

    //==============================================================================
    /** Frames waiting with this state key (HardwareFrame::getStateKey()). */
    int countWaiting (int stateKey) const;

    /** True when the operator has set every one of these targets since the plug-in wrote its command with
        this place; false for no targets or place 0. */
    bool operatorSetAllSince (const Targets& targets, juce::uint64 writtenPlace) const;

    /** How far the plug-in has written now, read or not (InboundBacklog::markWritten()); 0 without a backlog. */
    juce::uint64 markPluginWritten() const;

    int getNumQueued() const                            { return queuedCount.load(); }
    int getQueueHighWaterMark() const                   { return queueHighWaterMark.load(); }
    int getNumPluginCommandsQueued() const              { return pluginCommandCount.load(); }
    int getPluginCommandHighWaterMark() const           { return pluginCommandHighWaterMark.load(); }

    /** The backlog in which each plug-in command holds a place while it waits for the wire; null for none. */
    void setPluginCommandBacklog (std::shared_ptr<InboundBacklog> backlog);

    /** Called with every operator's frame just before it is queued, under the queue's lock, so before the
        frame can leave: it must be quick and must not queue frames. Empty for none. */
    void setOperatorFrameObserver (std::function<void (const HardwareFrame&)> observer);

private:
    class SenderThread;

    /** A waiting frame, its place in the plug-in's stream (a plug-in command's own; the mark of an operator's
        act), and for a plug-in command the backlog place it holds until it leaves. */
    struct QueuedFrame
    {
        HardwareFrame frame;
        InboundBacklog::Place backlogPlace;
        juce::uint64 writtenPlace = 0;
    };

    enum class SendResult { sent, pauseNotOver, nothingToSend };

    /** Sends the next frame if an output is attached and the pause since the last send is over. */
    SendResult sendNextFrame();

    /** Sleeps until sendDelayMs after the end of the last send, whichever thread sent it. */
    void waitForSendGap() const;

    /** True while an output is attached and a frame waits. */
    bool hasFrameToSend() const;

    /** The queue the next frame is taken from, or null when all are empty; under the lock. */
    std::deque<QueuedFrame>* nextQueueToSend();

    void queueOperatorFrame (QueuedFrame&& queued);

    /** Queues an operator's frame that sets nothing the plug-in has set since the operator acted. */
    void queueNewestOperatorFrame (QueuedFrame&& queued);

    void queuePluginFrame (QueuedFrame&& queued, FrameSource source, const std::array<juce::uint64, 8>& stripPlaces);

    /** Appends a frame to its source's queue, as it is; under the lock. */
    void appendFrame (QueuedFrame&& queued, FrameSource source);

    /** Drops the plug-in's waiting frames written at or before the mark that set nothing outside these
        targets; one for whole zones that also sets other banks is replaced by per-bank frames for those. */
    void dropPluginFramesOlderThan (const Targets& targets, juce::uint64 mark);

    /** Drops every waiting frame of the plug-in's that sets this bank's fader levels (a levels state key). */
    void dropPluginLevelsFrames (int levelsKey);

    void forgetQueuedFrames();
    void forgetPluginCommands();
    void countOut (const QueuedFrame& frame, FrameSource source);

    static constexpr int numSources = 3;
    std::array<std::deque<QueuedFrame>, numSources> sendQueues;
    bool playbackSentLast = false;
    bool pluginFramesRefused = false;
    std::shared_ptr<InboundBacklog> pluginCommandBacklog;
    std::function<void (const HardwareFrame&)> operatorFrameObserver;
    CommandAgeing ageing;
    std::unique_ptr<MidiPortOutput> output;
    std::unique_ptr<SenderThread> senderThread;
    juce::CriticalSection lock;

    // Changed under the lock with the queues; read without it, so that a caller deciding whether to queue
    // never waits for a send in progress.
    std::array<std::atomic<int>, HardwareFrame::numStateKeys> waitingStateFrames {};
    std::atomic<int> queuedCount { 0 }, queueHighWaterMark { 0 };
    std::atomic<int> pluginCommandCount { 0 }, pluginCommandHighWaterMark { 0 };

    /** When the last send ended, on the monotonic clock; written under the lock. */
    std::atomic<juce::int64> lastSendEndNanos { 0 };

    JUCE_DECLARE_NON_COPYABLE (HardwareSendQueue)
};
