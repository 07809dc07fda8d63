// The toolbar in the narrow window: all six items in view, each caption whole
// under its icon, in the languages with the longest captions.

#include "i18n/builtin_table.h"
#include "ui/dpi.h"
#include "ui/toolbar.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolBar>
#include <QPixmap>
#include <QToolButton>

using namespace vandrel;

class TestToolbarFit : public QObject {
    Q_OBJECT
private slots:
    void everyItemInViewAndWhole_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 1;
        QTest::newRow("Spanish") << 5;
        QTest::newRow("Russian") << 11;
        QTest::newRow("Chinese") << 13;
        QTest::newRow("Swedish") << 10;
    }
    void everyItemInViewAndWhole()
    {
        QFETCH(int, language);
        ui::Toolbar dock;
        QFont font = QApplication::font();
        font.setPointSize(9);
        dock.setFont(font);
        const auto units = [&](int x) { return ui::MulDiv(x, dock.logicalDpiY(), ui::DesignPixelsPerInch); };
        // The narrow window (370 units) less a frame of 8 units on each side,
        // as the desktop may draw one.
        dock.resize(units(370 - 16), units(49));
        const i18n::TranslationTable table = i18n::builtinTable();
        QToolBar* bar = dock.toolBar();
        for (QAction* item : bar->actions()) {
            const i18n::TranslationRow* row = table.findRow(i18n::Section::Captions, item->objectName(),
                                                            Qt::CaseSensitive);
            // An empty cell leaves the design text, as the language change does.
            if (row && !row->cell(language).isEmpty())
                item->setText(row->cell(language));
        }
        // Any icon: its size is the toolbar's, as with the icon font's glyphs.
        QPixmap glyph(bar->iconSize());
        glyph.fill(Qt::blue);
        dock.setIcons([&](int) { return QIcon(glyph); });
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));

        QVERIFY2(!dock.chevronButton() || !dock.chevronButton()->isVisible(), "items moved behind the chevron");
        for (QAction* item : bar->actions()) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(item));
            QVERIFY(button);
            const QString name = item->objectName() + " \"" + item->text() + "\"";
            QVERIFY2(button->isVisible(), qPrintable(name));
            const QRect place = button->geometry();
            QVERIFY2(place.right() < dock.width(), qPrintable(name));
            QVERIFY2(place.bottom() < dock.height(), qPrintable(name));
            // Squeezed below the height it asks for, the caption loses its
            // lower edge.
            QVERIFY2(place.height() >= button->sizeHint().height(), qPrintable(name));
            QVERIFY2(place.width() >= button->fontMetrics().size(Qt::TextShowMnemonic, item->text()).width(),
                     qPrintable(name));
        }
    }
};

QTEST_MAIN(TestToolbarFit)
#include "test_toolbar_fit.moc"
