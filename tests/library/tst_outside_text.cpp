// Titles, authors, notes and folder paths come from files, feeds and peers: every
// screen shows them exactly as they stand, never as markup.
#include "app/ui/dialog_frame.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/plain_label.h"
#include "dialog_driver.h"
#include "game/ui/rate_dialog.h"
#include "game/ui/solver_header.h"
#include "game/ui/solver_page.h"
#include "home_fixture.h"
#include "library/ui/suggestion_card.h"
#include "testsupport/test_registry.h"

#include <QLabel>
#include <QTextDocument>
#include <QWindow>

using namespace wordlark;
using test::HomeFixture;
using test::HomeFolders;

namespace {

// Every label under `root` that shows `text`; empty when each shows it as plain text,
// else the labels that would read it as markup.
struct LabelsShowing {
    int count = 0;
    QStringList markup;
};

LabelsShowing labelsShowing(const QWidget *root, const QString &text) {
    LabelsShowing found;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->text().contains(text))
            continue;
        ++found.count;
        if (label->textFormat() != Qt::PlainText)
            found.markup.append(label->objectName() + QStringLiteral(": ") + label->text());
    }
    return found;
}

} // namespace

class TestOutsideText : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QTRY_VERIFY(!QApplication::activeModalWidget()); }

    void shownVerbatim_data();
    void shownVerbatim();
    void toolTipsShowTextAsItStands_data();
    void toolTipsShowTextAsItStands();
    void windowTitleShowsPlaceholderAsItStands();
};

void TestOutsideText::shownVerbatim_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("image") << QStringLiteral("<img src=//evilhost/share/x.png>");
    QTest::newRow("bold") << QStringLiteral("<b>Bold</b> move");
    QTest::newRow("entity") << QStringLiteral("Salt &amp; Pepper");
    QTest::newRow("lone <") << QStringLiteral("1 < 2 and more");
}

void TestOutsideText::shownVerbatim() {
    QFETCH(QString, text);
    QString library;
    HomeFixture f([&](HomeFolders &folders, Settings &settings) {
        library = folders.folder.filePath(QStringLiteral("in ") + text);
        QVERIFY(QDir().mkpath(library));
        settings.libraryPath = library;
    });
    QVERIFY2(f.scanned(), "the scan did not end");

    // The empty library names its folder.
    const LabelsShowing empty = labelsShowing(f.page, library);
    QCOMPARE(empty.count, 1);
    QVERIFY2(empty.markup.isEmpty(), qPrintable(empty.markup.join(u'\n')));

    test::PuzBuilder builder = test::sampleCrossword(5, 5, 1);
    builder.title = text.toLatin1();
    builder.author = text.toLatin1();
    builder.notes = text.toLatin1();
    builder.copyright = text.toLatin1();
    f.folders.folder.write(QStringLiteral("in ") + text + QStringLiteral("/hostile.puz"), builder.build());
    f.page->rescan();
    QTRY_VERIFY2(f.state().current(), "no suggestion after the scan");

    // The suggestion card: title, author and notes.
    SuggestionCard *card = f.page->card();
    QCOMPARE(card->titleText(), text);
    QVERIFY(card->metaText().contains(text));
    const LabelsShowing shown = labelsShowing(f.page, text);
    QVERIFY(shown.count >= 1);
    QVERIFY2(shown.markup.isEmpty(), qPrintable(shown.markup.join(u'\n')));

    // The rating dialog asks about the title; the notice that follows names it.
    LabelsShowing asked;
    auto watch = std::make_unique<QObject>();
    test::onDialog<RateDialog>(watch.get(), [&](RateDialog *dialog) {
        asked = labelsShowing(dialog, text);
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Mark Done"))
                button->click();
        }
    });
    f.page->markDone();
    QCOMPARE(asked.count, 1);
    QVERIFY2(asked.markup.isEmpty(), qPrintable(asked.markup.join(u'\n')));
    QTRY_VERIFY(f.notice().contains(text));
    const LabelsShowing noticed = labelsShowing(f.app->notices(), text);
    QCOMPARE(noticed.count, 1);
    QVERIFY2(noticed.markup.isEmpty(), qPrintable(noticed.markup.join(u'\n')));
    f.app->notices()->dismiss();

    // The solver's header and the puzzle-info dialog.
    f.page->play(f.state().indexOf(QStringLiteral("hostile")));
    auto *solver = qobject_cast<SolverPage *>(f.app->navigator()->top());
    QVERIFY2(solver, "the solver did not open");
    QCOMPARE(solver->findChild<SolverHeader *>()->title(), text);
    QString infoTitle;
    LabelsShowing info;
    test::onDialog<DialogFrame>(watch.get(), [&](DialogFrame *dialog) {
        infoTitle = dialog->windowTitle();
        info = labelsShowing(dialog, text);
        dialog->accept();
    });
    solver->showInfo();
    QCOMPARE(infoTitle, text);
    // Title, author, copyright, notes and the file's folder.
    QCOMPARE(info.count, 5);
    QVERIFY2(info.markup.isEmpty(), qPrintable(info.markup.join(u'\n')));
}

void TestOutsideText::toolTipsShowTextAsItStands_data() {
    shownVerbatim_data();
    QTest::newRow("plain") << QStringLiteral("OtterMango is here");
}

void TestOutsideText::toolTipsShowTextAsItStands() {
    QFETCH(QString, text);
    // A tooltip reads its text as markup when it looks like markup, as this does.
    const QString tip = plainToolTip(text);
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    QCOMPARE(shown.toPlainText(), text);
    if (!Qt::mightBeRichText(text))
        QCOMPARE(tip, text); // plain text stays as it is
}

void TestOutsideText::windowTitleShowsPlaceholderAsItStands() {
    QWidget window;
    setPlainWindowTitle(&window, QStringLiteral("Puzzle [*] of the day"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowHandle()->title(), QStringLiteral("Puzzle [*] of the day"));
}

WORDLARK_TEST(TestOutsideText)
#include "tst_outside_text.moc"
