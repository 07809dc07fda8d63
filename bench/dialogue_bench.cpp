// The program's own time in the dialogue with the modem, the real window
// offscreen against the simulated modem on a pseudo-terminal.
//
// Per answer: vandrel-sim records (--timing, CLOCK_MONOTONIC) when the last
// byte of each answer left it and when the next command had arrived; for the
// commands the program sends from its reply handler, the gap between the two
// is the program's overhead (pseudo-terminal, event loop, serial port,
// framer, handler, trace, groups, write). Per handshake and read: from the
// click on a port until the event loop idles after the read has shown the
// values, less what the dialogue must wait for: two ticks of 1200 ms, the
// modem's guard time after "+++" and the answers' time on the wire (the
// simulator paces them at 19200 baud; the commands reach it at once, so their
// wire time is not in the measurement and not in the allowance).

#include "event_wait.h"
#include "figures.h"
#include "idle_exit.h"
#include "ui/radio_group.h"
#include "window_bench.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QRadioButton>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace vandrel::bench;

constexpr int kTickMs = 1200;
constexpr int kGuardMs = 256; // the Kelvara preset's guard time
constexpr double kByteMs = 10.0 * 1000.0 / 19200.0;
// The answers of a read after its "+++": "OK", "4", "C", "4", "OK", each with CR.
constexpr int kReadAnswerBytes = 3 + 2 + 2 + 2 + 3;

struct Event {
    long long ns;
    bool reply;
    QByteArray text;
};

QList<Event> timingRecord(const QString& path)
{
    QList<Event> events;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return events;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() >= 3)
            events.append(Event{words[0].toLongLong(), words[1] == "reply", words.mid(2).join(' ')});
    }
    return events;
}

// The gaps between an answer and a command that the reply handler sent on
// it. A "+++" always follows a tick or a click, and so does the "ATCN" that
// follows the handshake's "+++"; every other command follows the answer to
// the one before.
QList<double> replyOverheadsMs(const QList<Event>& events)
{
    QList<double> gaps;
    QByteArray previousCommand;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        if (e.reply)
            continue;
        const bool fromTick = e.text == "+++" || (previousCommand == "+++" && e.text == "ATCN");
        if (!fromTick && i > 0 && events[i - 1].reply)
            gaps.append(double(e.ns - events[i - 1].ns) / 1e6);
        previousCommand = e.text;
    }
    return gaps;
}

[[noreturn]] void fail(const char* what, const QStringList& messages = {})
{
    std::fprintf(stderr, "dialogue benchmark: %s\n%s\n", what, qPrintable(messages.join('\n')));
    std::exit(1);
}

} // namespace

int main(int argc, char* argv[])
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    WindowBench bench; // before the application, which reads the environment
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vandrel"));
    QApplication::setOrganizationName(QStringLiteral("Hollin"));

    auto sim = bench.startSim(
        {"--baud-code", "4", "--guard-ms", QString::number(kGuardMs), "--paced", "--timing", bench.path("timing.txt")});
    if (!sim->ready())
        fail("vandrel-sim did not start");
    bench.linkPort(2, sim->device());
    bench.openWindow();
    const vandrel::link::ModemEngine& engine = bench.window().engine();
    const vandrel::link::LinkTimings& t = engine.timings();
    const vandrel::ui::RadioGroupModel& ports = bench.part<vandrel::ui::RadioGroup>("COMPorts")->model();
    vandrel::ui::RadioGroup* powerLevels = bench.part<vandrel::ui::RadioGroup>("PowerLevels");
    vandrel::ui::RadioGroup* channels = bench.part<vandrel::ui::RadioGroup>("Channels");
    QAction* save = bench.part<QAction>("SpTBXSave");
    if (ports.items().mid(0, 2) != QStringList{"1", "2"})
        fail("the program does not list COM1 and COM2",
             bench.messages + ports.items() + QStringList{bench.dataFolder(), sim->device()});

    // Handshake and read, on COM2 and COM1 in turn: each is a fresh port click.
    QList<double> overheadMs, totalMs;
    QList<long long> clicks, shownAt;
    // What the dialogue waits for by design: the handshake's "+++" is judged
    // after its hold (the modem's guard time is not known yet), the read's
    // "+++" keeps the guard time the modem showed and a margin of silence
    // after the last bit of "ATCN", and is judged just after the guard time
    // that follows it; then the answers' time on the wire.
    const double allowanceMs = t.handshakeTickMs + kGuardMs + t.guardMarginMs + kGuardMs + 5 +
        (kReadAnswerBytes + 5) * kByteMs;
    for (int i = 0; i < runs; ++i) {
        runFor(kGuardMs + 100); // the modem wants silence before "+++"
        const long long clicked = monotonicNs();
        clicks.append(clicked);
        bench.clickPort((i + 1) % 2);
        if (runUntil([&] { return engine.operation() == vandrel::link::Operation::Read; }, 3 * kTickMs) < 0)
            fail("the handshake did not reach a read", bench.messages);
        const long long shown = runUntil([&] { return !engine.busy(); }, 2 * kTickMs);
        if (shown < 0 || powerLevels->model().itemIndex() < 0 || channels->model().itemIndex() < 0)
            fail("the read did not show the values", bench.messages);
        shownAt.append(shown);
        totalMs.append(double(shown - clicked) / 1e6);
        overheadMs.append(totalMs.last() - allowanceMs);
    }

    // Writes of power and channel (with key and encryption), no baud change.
    QList<double> writeOverheadMs;
    for (int i = 0; i < runs; ++i) {
        // The program keeps quiet for the guard time before "+++"; a user's
        // pause longer than that, so that the figure is the program's own.
        runFor(kGuardMs + t.guardMarginMs + 100);
        powerLevels->button(i % 5 == powerLevels->model().itemIndex() ? (i + 1) % 5 : i % 5)->click();
        const int channel = 1 + i % 11 == channels->model().itemIndex() ? 1 + (i + 1) % 11 : 1 + i % 11;
        channels->button(channel)->click();
        const long long saved = monotonicNs();
        save->trigger();
        // "+++", ATPL, ATCH, ATKY, ATEE1, ATWR, ATCN: seven "OK" answers.
        const long long done = runUntil([&] { return !engine.busy(); }, 2 * kTickMs);
        if (done < 0 || !bench.messages.isEmpty())
            fail("a write did not end", bench.messages);
        writeOverheadMs.append(double(done - saved) / 1e6 - kGuardMs - 7 * 3 * kByteMs);
    }
    bench.closeWindow();
    sim->stop(SIGTERM);

    const QList<Event> events = timingRecord(bench.path("timing.txt"));
    const QList<double> perReply = replyOverheadsMs(events);
    // Where the rest of a handshake's overhead lies: from the click until
    // "+++" reached the modem, and from the last answer until the values
    // were shown.
    std::vector<double> clickToPlus, lastAnswerToShown;
    for (qsizetype run = 0; run < clicks.size(); ++run) {
        for (const Event& e : events) {
            if (!e.reply && e.text == "+++" && e.ns > clicks[run]) {
                clickToPlus.push_back(double(e.ns - clicks[run]) / 1e6);
                break;
            }
        }
        for (qsizetype i = events.size() - 1; i >= 0; --i) {
            if (events[i].reply && events[i].ns < shownAt[run]) {
                lastAnswerToShown.push_back(double(shownAt[run] - events[i].ns) / 1e6);
                break;
            }
        }
    }
    // Four per read and six per write.
    if (perReply.size() != qsizetype(runs) * (4 + 6))
        fail("the timing record does not hold every answer");

    const std::vector<double> replies(perReply.begin(), perReply.end());
    const std::vector<double> overheads(overheadMs.begin(), overheadMs.end());
    printInfo("dialogue.answers_measured", double(replies.size()), "count");
    printFigure("dialogue.reply_overhead_median", median(replies), "ms", "< 1", median(replies) < 1.0);
    printInfo("dialogue.reply_overhead_p90", percentile(replies, 0.9), "ms");
    printInfo("dialogue.reply_overhead_max", percentile(replies, 1.0), "ms");
    printInfo("dialogue.click_to_shown_median", median({totalMs.begin(), totalMs.end()}), "ms");
    printInfo("dialogue.click_to_shown_allowance", allowanceMs, "ms");
    printFigure("dialogue.handshake_read_overhead", median(overheads), "ms", "< 20", median(overheads) < 20.0);
    printInfo("dialogue.handshake_read_overhead_max", percentile(overheads, 1.0), "ms");
    printInfo("dialogue.click_to_plus_at_modem", median(clickToPlus), "ms");
    printInfo("dialogue.last_answer_to_shown", median(lastAnswerToShown), "ms");
    printInfo("dialogue.write_overhead_median", median({writeOverheadMs.begin(), writeOverheadMs.end()}), "ms");
    return median(replies) < 1.0 && median(overheads) < 20.0 ? 0 : 3;
}
