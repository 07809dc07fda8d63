#include "ui/error_report_dialog.h"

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
#include <QVBoxLayout>

namespace vandrel::ui {

ErrorReportDialog::ErrorReportDialog(const files::ErrorReport& report, const QString& reportFile, QWidget* mainWindow)
    : QDialog(mainWindow), report_(report), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("ErrorReportDialog"));
    setWindowTitle(QApplication::applicationName());
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(QStringLiteral("An error occurred in the application."), this);
    layout->addWidget(message);
    auto* error = new QLabel(report.error, this);
    error->setWordWrap(true);
    layout->addWidget(error);
    if (!report.saved) {
        auto* unsaved = new QLabel(
            QStringLiteral("This report could not be saved in %1.").arg(QDir::toNativeSeparators(reportFile)), this);
        unsaved->setObjectName(QStringLiteral("unsavedLabel"));
        unsaved->setWordWrap(true);
        layout->addWidget(unsaved);
    }

    details_ = new QPlainTextEdit(report.text(), this);
    details_->setReadOnly(true);
    details_->setVisible(false);
    layout->addWidget(details_);

    auto* buttons = new QDialogButtonBox(this);
    auto add = [&](const char* name, const QString& text) {
        auto* b = buttons->addButton(text, QDialogButtonBox::ActionRole);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    connect(add("sendButton", QStringLiteral("send bug report")), &QPushButton::clicked, this,
            [this] { sendReport(); });
    connect(add("showButton", QStringLiteral("show bug report")), &QPushButton::clicked, this, [this] {
        details_->setVisible(!details_->isVisible());
        adjustSize();
    });
    auto* cont = add("continueButton", QStringLiteral("continue application"));
    cont->setDefault(true);
    connect(cont, &QPushButton::clicked, this, [this] {
        choice_ = ErrorReporter::Choice::Continue;
        accept();
    });
    connect(add("restartButton", QStringLiteral("restart application")), &QPushButton::clicked, this, [this] {
        choice_ = ErrorReporter::Choice::Restart;
        accept();
    });
    connect(add("closeButton", QStringLiteral("close application")), &QPushButton::clicked, this, [this] {
        choice_ = ErrorReporter::Choice::Close;
        accept();
    });
    layout->addWidget(buttons);
}

ErrorReporter::Choice ErrorReportDialog::run()
{
    choice_ = ErrorReporter::Choice::Continue; // closing the box continues
    exec();
    return choice_;
}

void ErrorReportDialog::sendReport()
{
    QDialog ask(this);
    ask.setWindowTitle(QStringLiteral("send bug report"));
    auto* form = new QFormLayout(&ask);
    auto* contact = new QLineEdit(&ask);
    contact->setPlaceholderText(QStringLiteral("name and e-mail address"));
    auto* description = new QPlainTextEdit(&ask);
    description->setPlaceholderText(QStringLiteral("what were you doing when the error occurred?"));
    form->addRow(QStringLiteral("Your contact details:"), contact);
    form->addRow(QStringLiteral("Description:"), description);
    form->addRow(new QLabel(QStringLiteral("The report and a picture of the window are saved into a folder you "
                                           "choose; send them to your support contact. Nothing is sent by itself."),
                            &ask));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &ask);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    if (ask.exec() != QDialog::Accepted)
        return;
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Save the bug report in"),
                                                             QDir::homePath());
    if (folder.isEmpty())
        return;
    const QString saved = saveBugReport(report_, contact->text(), description->toPlainText(), mainWindow_, folder);
    if (saved.isEmpty())
        QMessageBox::warning(this, windowTitle(), QStringLiteral("The report could not be saved in %1.").arg(folder));
    else
        QMessageBox::information(this, windowTitle(), QStringLiteral("The report was saved as %1.").arg(saved));
}

QString ErrorReportDialog::saveBugReport(const files::ErrorReport& report, const QString& contact,
                                         const QString& description, QWidget* mainWindow, const QString& folder)
{
    const QString stamp = report.time.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString textPath = QDir(folder).filePath(QStringLiteral("vandrel-bugreport-%1.txt").arg(stamp));
    QSaveFile file(textPath);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QString text = QStringLiteral("Contact: %1\r\nDescription:\r\n%2\r\n\r\n")
                       .arg(contact, QString(description).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    file.write(files::maskKeys(text).toUtf8() + report.text().toUtf8());
    if (!file.commit())
        return {};
    if (mainWindow)
        mainWindow->grab().save(QDir(folder).filePath(QStringLiteral("vandrel-screenshot-%1.png").arg(stamp)));
    return textPath;
}

} // namespace vandrel::ui
