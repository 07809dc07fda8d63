// A flood from the air: the modem in data mode fills the line at 19200 baud
// for a given time (60 s by default) while the window is shown, offscreen,
// with the trace in view. Measured in the program's own process: its CPU
// time, its resident memory once a second, and how late a 100 ms timer
// fires (the responsiveness of the user interface).
//
//   vandrel-bench-flood lines [seconds [runs]]   8-byte numbered lines, CR-terminated
//   vandrel-bench-flood bytes [seconds [runs]]   printable bytes without any CR
//
// With runs above 1, each run is a process of its own (simulator, window and
// all) and each figure is judged by its worst run, beside the median.
//
// The handshake and read come first, before the flood begins; then the port
// stays open and every line the modem delivers goes to the trace.

#include "event_wait.h"
#include "figures.h"
#include "idle_exit.h"
#include "process_stats.h"
#include "repeated_runs.h"
#include "ui/trace_panel.h"
#include "window_bench.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace vandrel::bench;

constexpr int kFloodStartMs = 6000; // after the simulator's start: the read is over by then
constexpr int kTimerMs = 100;
constexpr double kCpuPercentBound = 5.0;
constexpr int kTraceLinesKept = vandrel::ui::TracePanel::TraceLinesKept;

// How late each shot of a 100 ms timer fires, in ms, and once a second the
// resident memory and whether the trace holds as many lines as it keeps.
class Probe {
public:
    explicit Probe(const QTextDocument& trace) : trace_(trace) {}
    void start()
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { shot(); });
        due_ = monotonicNs() + kTimerMs * 1000000LL;
        timer_.start(kTimerMs);
    }
    std::vector<double> lateMs;
    std::vector<double> rssMiB;
    std::vector<bool> traceFull;

private:
    void shot()
    {
        const long long now = monotonicNs();
        lateMs.push_back(double(now - due_) / 1e6);
        if (lateMs.size() % (1000 / kTimerMs) == 0) {
            rssMiB.push_back(residentMiB());
            traceFull.push_back(trace_.blockCount() > kTraceLinesKept);
        }
        due_ = now + kTimerMs * 1000000LL;
        timer_.start(kTimerMs);
    }
    const QTextDocument& trace_;
    QTimer timer_;
    long long due_ = 0;
};

[[noreturn]] void fail(const char* what, const QStringList& messages = {})
{
    std::fprintf(stderr, "flood benchmark: %s\n%s\n", what, qPrintable(messages.join('\n')));
    std::exit(1);
}

} // namespace

int main(int argc, char* argv[])
{
    const QString kind = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    const int seconds = argc > 2 ? std::max(10, std::atoi(argv[2])) : 60;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    if (kind != "lines" && kind != "bytes")
        fail("usage: vandrel-bench-flood lines|bytes [seconds [runs]]");
    if (runs > 1)
        return repeatRuns({kind.toStdString(), std::to_string(seconds), "1"}, runs);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    WindowBench bench; // before the application, which reads the environment
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vandrel"));
    QApplication::setOrganizationName(QStringLiteral("Hollin"));

    auto sim = bench.startSim({"--baud-code", "4", "--guard-ms", "256", "--rx-fifo", "8", "--air-flood", kind,
                               "--air-start-ms", QString::number(kFloodStartMs)});
    if (!sim->ready())
        fail("vandrel-sim did not start");
    const long long simStarted = monotonicNs();
    bench.openWindow();
    const vandrel::link::ModemEngine& engine = bench.window().engine();
    runFor(400); // the modem wants its guard time of silence after power-up
    bench.clickPort(0);
    if (runUntil([&] { return engine.operation() == vandrel::link::Operation::Read; }, 4000) < 0 ||
        runUntil([&] { return !engine.busy(); }, 4000) < 0)
        fail("the handshake and read did not finish", bench.messages);
    if (monotonicNs() - simStarted > kFloodStartMs * 1000000LL)
        fail("the read ended after the flood had begun");

    QTextDocument* trace = bench.part<QPlainTextEdit>("TraceMemo")->document();
    const int blocksBefore = trace->blockCount();
    // Lines show at once; bytes without CR only every 4096 bytes (2 s).
    if (runUntil([&] { return trace->blockCount() > blocksBefore; }, kFloodStartMs + 5000) < 0)
        fail("no flood reached the trace", bench.messages);

    Probe probe(*trace);
    probe.start();
    const double rssStart = residentMiB();
    const double cpuStart = cpuMs() / 1e3;
    const long long wallStart = monotonicNs();
    runFor(seconds * 1000);
    const double cpuUsed = cpuMs() / 1e3 - cpuStart;
    const double wall = double(monotonicNs() - wallStart) / 1e9;
    const double rssEnd = residentMiB();

    const int lines = trace->blockCount();
    const QString last = trace->lastBlock().text().isEmpty() ? trace->lastBlock().previous().text()
                                                             : trace->lastBlock().text();
    bench.closeWindow();
    sim->stop(SIGTERM);
    if (!bench.messages.isEmpty())
        fail("the program reported an error", bench.messages);

    // Once the trace holds all the lines it keeps (the line flood brings 240
    // lines a second, so after 42 s), memory must be flat.
    const std::vector<double>& rss = probe.rssMiB;
    double peak = rssStart;
    for (double r : rss)
        peak = std::max(peak, r);
    const auto full = std::find(probe.traceFull.begin(), probe.traceFull.end(), true);
    const bool filled = full != probe.traceFull.end();
    const double growthWhenFull = filled ? rss.back() - rss[std::size_t(full - probe.traceFull.begin())] : 0;
    const double cpuPercent = 100.0 * cpuUsed / wall;
    const double p99 = percentile(probe.lateMs, 0.99);
    // The bound: what this flood's lines take in the trace in this time
    // (about 0.6 KiB a short line, 17 KiB a line of 4096 bytes), with room.
    constexpr double kBoundMiB = 16.0;
    // A run too short to fill the trace (--quick) cannot show it; a longer
    // one that did not fill it lost lines.
    constexpr int kLinesPerSecond = 19200 / 10 / 8;
    const bool canFill = seconds * 1000 > kFloodStartMs + kTraceLinesKept * 1000 / kLinesPerSecond + 2000;
    const bool flat = kind == "bytes" || (filled ? growthWhenFull < 1.0 : !canFill);
    const std::string prefix = "flood." + kind.toStdString() + ".";
    printInfo(prefix + "seconds", wall, "s");
    printFigure(prefix + "cpu", cpuPercent, "% core", "< 5", cpuPercent < kCpuPercentBound);
    printFigure(prefix + "timer_late_p99", p99, "ms", "< 50", p99 < 50.0);
    printInfo(prefix + "timer_late_max", percentile(probe.lateMs, 1.0), "ms");
    printInfo(prefix + "rss_start", rssStart, "MiB");
    printFigure(prefix + "rss_growth", peak - rssStart, "MiB", "< 16", peak - rssStart < kBoundMiB);
    if (kind == "lines") {
        if (filled || canFill)
            printFigure(prefix + "rss_growth_trace_full", growthWhenFull, "MiB", "< 1", flat);
        else
            printInfo(prefix + "trace_not_full_yet", 0, "-");
    }
    printInfo(prefix + "rss_end", rssEnd, "MiB");
    printInfo(prefix + "trace_lines", lines - 1, "lines");
    std::printf("# last trace line: %s\n", qPrintable(last.left(40)));
    return cpuPercent < kCpuPercentBound && p99 < 50.0 && peak - rssStart < kBoundMiB && flat ? 0 : 3;
}
