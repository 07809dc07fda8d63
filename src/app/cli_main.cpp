// vandrel-cli's entry point: the command line read, the user's language and
// data folder found, one command run to its end.

#include "cli/cli_options.h"
#include "cli/cli_runner.h"
#include "cli/cli_texts.h"
#include "files/folders.h"
#include "files/termination_watcher.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

void writeLine(std::FILE* stream, const QString& line)
{
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Flushed line by line: into a pipe or a file, stdout would otherwise hold its lines back and
    // those of stderr would overtake them.
    std::fflush(stream);
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace vandrel;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vandrel-cli"));

    const cli::ParsedOptions parsed = cli::parseOptions(QCoreApplication::arguments().mid(1));
    if (!parsed.options) {
        writeLine(stderr, QStringLiteral("vandrel-cli: ") + parsed.error);
        writeLine(stderr, QStringLiteral("Try 'vandrel-cli --help'."));
        return cli::kUsage;
    }
    if (parsed.options->command == cli::Command::Help) {
        // The last character goes, as writeLine adds a line break of its own.
        writeLine(stdout, cli::usageText().chopped(1));
        return cli::kDone;
    }

    const QString dataFolder = files::dataFolder();
    // Built before the folder is checked, since the refusal of an empty folder takes its words
    // from here too. The lambda below only refers to texts, which must live as long as the lambda
    // is in use.
    const cli::CliTexts texts(dataFolder);
    const auto text = [&texts](const char* key) { return texts.text(key); };
    if (dataFolder.isEmpty()) {
        writeLine(stderr, files::dataFolderRefusal(text));
        return cli::kNotDone;
    }
    if (!texts.warning().isEmpty())
        writeLine(stderr, texts.warning());

    cli::CliRunner runner(
        *parsed.options, dataFolder, text,
        {[](const QString& line) { writeLine(stdout, line); }, [](const QString& line) { writeLine(stderr, line); }});
    // Stays the result if the event loop ends without the runner having reported finished.
    int code = cli::kNotDone;
    QObject::connect(&runner, &cli::CliRunner::finished, &app, [&code](int exitCode) {
        code = exitCode;
        QCoreApplication::exit(exitCode);
    });
    // Ctrl-C, SIGTERM, SIGHUP: command mode left and the port released first.
    files::TerminationWatcher termination;
    QObject::connect(&termination, &files::TerminationWatcher::requested, &runner, &cli::CliRunner::interrupt);
    // Started from inside the event loop: exit() does nothing before exec() runs, so a command
    // that finished at once would otherwise leave the loop waiting for ever.
    QTimer::singleShot(0, &runner, &cli::CliRunner::start);
    app.exec();
    return code;
}
