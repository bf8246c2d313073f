/*
 * Wraps another port system so that each opened port becomes a logging decorator. openInput and
 * openOutput open the real port and wrap it. The wrappers share one Writer, which hands out port
 * serials and writes flushed lines. Because each wrapper holds the writer through a shared_ptr,
 * open ports keep logging after the StandInTrafficLog itself is destroyed.
 */
#include "standin/StandInTrafficLog.h"

class StandInTrafficLog::Writer
{
public:
    explicit Writer (const juce::File& file) : stream (file) {}

    int nextSerial()
    {
        // Serials start at 1 and are shared by inputs and outputs, so each port opened through
        // this writer gets its own number. The counter is atomic, so it needs no lock.
        return ++lastSerial;
    }

    void write (const juce::String& line)
    {
        // The lock keeps lines written from different threads whole and in a single order. If the
        // file could not be opened, lines are silently dropped.
        const juce::ScopedLock sl (lock);

        if (stream.openedOk())
        {
            stream << line << "\n";
            // Flushing after each line lets a process reading the file see the line at once.
            stream.flush();
        }
    }

private:
    juce::CriticalSection lock;
    juce::FileOutputStream stream;
    std::atomic<int> lastSerial { 0 };
};

namespace
{
    class LoggedInput : public MidiPortInput
    {
    public:
        // serial is declared after writer, so writer is already set when the initializer list
        // calls nextSerial().
        LoggedInput (std::unique_ptr<MidiPortInput> in, std::shared_ptr<StandInTrafficLog::Writer> w)
            : inner (std::move (in)), writer (std::move (w)), serial (writer->nextSerial())
        {
            writer->write ("open-in " + juce::String (serial) + " " + inner->getIdentifier());
        }

        ~LoggedInput() override
        {
            // The real port is destroyed first, so the close line is written after the port has
            // actually closed.
            inner = nullptr;
            writer->write ("close-in " + juce::String (serial));
        }

        void start() override                        { inner->start(); }
        void stop() override                         { inner->stop(); }
        juce::String getName() const override        { return inner->getName(); }
        juce::String getIdentifier() const override  { return inner->getIdentifier(); }

    private:
        std::unique_ptr<MidiPortInput> inner;
        std::shared_ptr<StandInTrafficLog::Writer> writer;
        const int serial;
    };

    class LoggedOutput : public MidiPortOutput
    {
    public:
        LoggedOutput (std::unique_ptr<MidiPortOutput> out, std::shared_ptr<StandInTrafficLog::Writer> w)
            : inner (std::move (out)), writer (std::move (w)), serial (writer->nextSerial())
        {
            writer->write ("open-out " + juce::String (serial) + " " + inner->getIdentifier());
        }

        ~LoggedOutput() override
        {
            // As with inputs, the real port closes before its close line is written.
            inner = nullptr;
            writer->write ("close-out " + juce::String (serial));
        }

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            // The message is logged only after it has been handed to the real port, and the hex
            // string covers the whole raw message.
            inner->sendMessageNow (message);
            writer->write ("to-console " + juce::String (serial) + " "
                           + juce::String::toHexString (message.getRawData(), message.getRawDataSize()));
        }

        juce::String getName() const override        { return inner->getName(); }
        juce::String getIdentifier() const override  { return inner->getIdentifier(); }

    private:
        std::unique_ptr<MidiPortOutput> inner;
        std::shared_ptr<StandInTrafficLog::Writer> writer;
        const int serial;
    };
}

StandInTrafficLog::StandInTrafficLog (MidiPortSystem& portsToLog, const juce::File& logFile)
    : ports (portsToLog), writer (std::make_shared<Writer> (logFile))
{
}

StandInTrafficLog::~StandInTrafficLog() = default;

juce::Array<MidiPortInfo> StandInTrafficLog::getAvailableInputs()   { return ports.getAvailableInputs(); }
juce::Array<MidiPortInfo> StandInTrafficLog::getAvailableOutputs()  { return ports.getAvailableOutputs(); }

std::unique_ptr<MidiPortInput> StandInTrafficLog::openInput (const juce::String& identifier, MidiPortInputCallback* callback)
{
    // When the real system cannot open the port, nullptr is returned, and nothing is logged and no
    // serial is used.
    if (auto in = ports.openInput (identifier, callback))
        return std::make_unique<LoggedInput> (std::move (in), writer);

    return nullptr;
}

std::unique_ptr<MidiPortOutput> StandInTrafficLog::openOutput (const juce::String& identifier)
{
    if (auto out = ports.openOutput (identifier))
        return std::make_unique<LoggedOutput> (std::move (out), writer);

    return nullptr;
}
