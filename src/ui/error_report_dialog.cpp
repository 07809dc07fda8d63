/*
 * Shows one error report in a modal box, returns what the user chose and, on request, writes the
 * report to a folder. The constructor builds the box and ties each button to a handler; run()
 * places and executes it. The Continue, Restart and Close handlers leave their answer in choice_
 * before they end the box, while sending and showing details leave it open, so the user still has
 * to choose afterwards. sendReport() gathers the input, and the static saveBugReport() writes the
 * files from its arguments alone.
 */
#include "ui/error_report_dialog.h"

#include "ui/window_placement.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QVBoxLayout>

namespace vandrel::ui {

// A hidden main window is not used as the parent, but mainWindow_ keeps it all the same: run()
// takes its screen and sendReport() its picture.
ErrorReportDialog::ErrorReportDialog(const files::ErrorReport& report, const QString& reportFile, QWidget* mainWindow,
                                     ErrorReporter::Texts texts)
    : QDialog(mainWindow && mainWindow->isVisible() ? mainWindow : nullptr), report_(report), mainWindow_(mainWindow),
      texts_(std::move(texts))
{
    setObjectName(QStringLiteral("ErrorReportDialog"));
    setWindowTitle(QApplication::applicationName());
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(text("IDS_281"), this);
    layout->addWidget(message);
    auto* error = new QLabel(report.error, this);
    error->setWordWrap(true);
    layout->addWidget(error);
    if (!report.saved) {
        auto* unsaved = new QLabel(text("IDS_282").arg(QDir::toNativeSeparators(reportFile)), this);
        unsaved->setObjectName(QStringLiteral("unsavedLabel"));
        unsaved->setWordWrap(true);
        layout->addWidget(unsaved);
    }

    details_ = new QPlainTextEdit(report.text(), this);
    details_->setReadOnly(true);
    details_->setVisible(false);
    layout->addWidget(details_);

    auto* buttons = new QDialogButtonBox(this);
    auto add = [&](const char* name, const char* key) {
        // Buttons of the ActionRole don't make the button box emit accepted() or rejected(), so a
        // handler that is to end the box calls accept() itself.
        auto* b = buttons->addButton(text(key), QDialogButtonBox::ActionRole);
        b->setObjectName(QString::fromLatin1(name));
        // An auto-default button becomes the default when it gets the focus, and Return would then
        // press it instead of Continue.
        b->setAutoDefault(false);
        return b;
    };
    connect(add("sendButton", "IDS_283"), &QPushButton::clicked, this, [this] { sendReport(); });
    connect(add("showButton", "IDS_284"), &QPushButton::clicked, this, [this] {
        details_->setVisible(!details_->isVisible());
        adjustSize();
    });
    auto* cont = add("continueButton", "IDS_285");
    cont->setDefault(true);
    connect(cont, &QPushButton::clicked, this, [this] {
        choice_ = ErrorReporter::Choice::Continue;
        accept();
    });
    connect(add("restartButton", "IDS_286"), &QPushButton::clicked, this, [this] {
        choice_ = ErrorReporter::Choice::Restart;
        accept();
    });
    connect(add("closeButton", "IDS_287"), &QPushButton::clicked, this, [this] {
        choice_ = ErrorReporter::Choice::Close;
        accept();
    });
    layout->addWidget(buttons);
}

ErrorReporter::Choice ErrorReportDialog::run()
{
    choice_ = ErrorReporter::Choice::Continue; // closing the box continues
    // Over no window, Qt would centre the box on the main window that is not
    // shown yet, at the screen's edge.
    if (!parentWidget()) {
        const QScreen* screen = mainWindow_ ? mainWindow_->screen() : nullptr;
        centreOnScreen(*this, screen ? screen : QGuiApplication::primaryScreen());
    }
    exec();
    return choice_;
}

// Two steps, the form and then the folder; cancelling either returns to the error box with nothing
// written. The form lives on the stack until the end, so its fields can still be read after exec()
// has hidden it.
void ErrorReportDialog::sendReport()
{
    QDialog ask(this);
    ask.setObjectName(QStringLiteral("SendReportDialog"));
    ask.setWindowTitle(text("IDS_283"));
    auto* form = new QFormLayout(&ask);
    auto* contact = new QLineEdit(&ask);
    contact->setPlaceholderText(text("IDS_289"));
    auto* description = new QPlainTextEdit(&ask);
    description->setPlaceholderText(text("IDS_291"));
    form->addRow(text("IDS_288"), contact);
    form->addRow(text("IDS_290"), description);
    auto* explanation = new QLabel(text("IDS_292"), &ask);
    explanation->setWordWrap(true);
    form->addRow(explanation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &ask);
    buttons->button(QDialogButtonBox::Save)->setText(text("IDS_296"));
    buttons->button(QDialogButtonBox::Cancel)->setText(text("IDS_297"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    if (ask.exec() != QDialog::Accepted)
        return;
    const QString folder = QFileDialog::getExistingDirectory(this, text("IDS_293"), QDir::homePath());
    if (folder.isEmpty())
        return;
    const QString saved = saveBugReport(report_, contact->text(), description->toPlainText(), mainWindow_, folder);
    if (saved.isEmpty())
        QMessageBox::warning(this, windowTitle(), text("IDS_294").arg(QDir::toNativeSeparators(folder)));
    else
        QMessageBox::information(this, windowTitle(), text("IDS_295").arg(QDir::toNativeSeparators(saved)));
}

QString ErrorReportDialog::saveBugReport(const files::ErrorReport& report, const QString& contact,
                                         const QString& description, QWidget* mainWindow, const QString& folder)
{
    // The stamp is the time of the error, not of saving, so the text and the picture share it, and
    // saving the same report again into one folder replaces the earlier files.
    const QString stamp = report.time.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString textPath = QDir(folder).filePath(QStringLiteral("vandrel-bugreport-%1.txt").arg(stamp));
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed save
    // leaves an earlier file of that name as it was.
    QSaveFile file(textPath);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // Both values go in with one arg() call: with two calls, a "%2" typed into the contact field
    // would be taken for the place of the description.
    QString text = QStringLiteral("Contact: %1\r\nDescription:\r\n%2\r\n\r\n")
                       .arg(contact, QString(description).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    file.write(files::maskKeys(text).toUtf8() + report.text().toUtf8());
    // A failed write() is remembered and makes commit() fail, so this one check covers both.
    if (!file.commit())
        return {};
    // The picture comes after the text is in place, and the returned path speaks for the text file
    // alone.
    if (mainWindow)
        mainWindow->grab().save(QDir(folder).filePath(QStringLiteral("vandrel-screenshot-%1.png").arg(stamp)));
    return textPath;
}

} // namespace vandrel::ui
