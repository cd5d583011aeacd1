#include "BoxProbe.h"
#include "ui/Pictures.h"
#include "ui/Placement.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A host where modal windows do not hold the caller: each window is kept, unanswered, until
// the test answers it, as a page without nested loops would.
class LaterLoops final : public ModalLoops {
public:
    QDialog *shown = nullptr;
    std::unique_ptr<QDialog> owned;
    std::function<void(int)> finished;
    int runs = 0;

    void run(QDialog *dialog, std::function<void(int)> then) override
    {
        ++runs;
        shown = dialog;
        finished = std::move(then);
    }
    void runOwned(std::unique_ptr<QDialog> dialog, std::function<void(int)> then) override
    {
        owned = std::move(dialog);
        run(owned.get(), std::move(then));
    }
    void answer(int result)
    {
        if (finished)
            std::exchange(finished, {})(result);
    }
};

} // namespace

class TestPrompts final : public QObject {
    Q_OBJECT

private slots:
    void colourAnsweredLater_data();
    void colourAnsweredLater();
    void boxesReturnBeforeTheyClose();
    void chosenPolicyIsTheDefault();
    void ownLoopsPassTheResult_data();
    void ownLoopsPassTheResult();
    void fullStopRule_data();
    void fullStopRule();
    void realErrorBox();
};

void TestPrompts::colourAnsweredLater_data()
{
    QTest::addColumn<bool>("given");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("the window's dialog, confirmed") << true << int(QDialog::Accepted) << true;
    QTest::newRow("the window's dialog, cancelled") << true << int(QDialog::Rejected) << false;
    QTest::newRow("one for the occasion, confirmed") << false << int(QDialog::Accepted) << true;
    QTest::newRow("one for the occasion, cancelled") << false << int(QDialog::Rejected) << false;
}

// The colour comes after the prompt has returned, and only when the player confirms one; the
// dialog opens on the colour it is given.
void TestPrompts::colourAnsweredLater()
{
    QFETCH(bool, given);
    QFETCH(int, result);
    QFETCH(bool, confirmed);
    auto loops = std::make_shared<LaterLoops>();
    QColorDialog windowsDialog;
    const TPrompts prompts =
        TPrompts::standard(given ? std::function<QColorDialog *()>([&] { return &windowsDialog; })
                                 : std::function<QColorDialog *()>(),
                           loops);
    QList<QColor> answers;
    prompts.ChooseColor(QColor(200, 10, 10), [&](const QColor &colour) { answers << colour; });
    QCOMPARE(loops->runs, 1);
    QVERIFY(answers.isEmpty());
    auto *dialog = qobject_cast<QColorDialog *>(loops->shown);
    QVERIFY(dialog);
    QCOMPARE(dialog == &windowsDialog, given);
    QCOMPARE(dialog->currentColor(), QColor(200, 10, 10));

    dialog->setCurrentColor(QColor(0, 0, 255));
    static_cast<QDialog *>(dialog)->done(result); // what its buttons do
    loops->answer(result);
    QCOMPARE(answers, confirmed ? QList<QColor>{QColor(0, 0, 255)} : QList<QColor>{});
}

// A box handed to a policy that does not wait is the policy's, already filled in.
void TestPrompts::boxesReturnBeforeTheyClose()
{
    QApplication::setApplicationName(QStringLiteral("Tulvobash"));
    auto loops = std::make_shared<LaterLoops>();
    const TPrompts prompts = TPrompts::standard({}, loops);
    prompts.ShowError(QStringLiteral("Cannot open AVI"));
    auto *box = qobject_cast<QMessageBox *>(loops->owned.get());
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Cannot open AVI."));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->windowTitle(), QStringLiteral("Tulvobash"));

    QDialog about;
    prompts.ShowModal(&about);
    QCOMPARE(loops->shown, &about);
    QCOMPARE(loops->runs, 2);
}

// What start-up chooses is what the standard prompts run by, until it is taken back.
void TestPrompts::chosenPolicyIsTheDefault()
{
    QCOMPARE(hostPolicy().modalLoops, ownLoops());
    auto loops = std::make_shared<LaterLoops>();
    setHostPolicy({.modalLoops = loops});
    TPrompts::standard().ShowMessage(QStringLiteral("Ой!"));
    QCOMPARE(loops->runs, 1);
    setHostPolicy({});
    QCOMPARE(hostPolicy().modalLoops, ownLoops());
}

void TestPrompts::ownLoopsPassTheResult_data()
{
    QTest::addColumn<bool>("owned");
    QTest::addColumn<int>("result");
    for (const bool owned : {false, true}) {
        const QByteArray whose = owned ? "made for the occasion, " : "the caller's, ";
        QTest::newRow(whose + "accepted") << owned << int(QDialog::Accepted);
        QTest::newRow(whose + "cancelled") << owned << int(QDialog::Rejected);
        QTest::newRow(whose + "a code of its own") << owned << 7;
    }
}

// The desktop's loops return once the window has closed and hand on exactly its result, once:
// a cancel must never reach the continuation as a confirmation.
void TestPrompts::ownLoopsPassTheResult()
{
    QFETCH(bool, owned);
    QFETCH(int, result);
    auto dialog = std::make_unique<QDialog>();
    QPointer<QDialog> watched = dialog.get();
    // Answered from inside its own loop, once it shows.
    QTimer::singleShot(0, dialog.get(), [&] {
        QVERIFY(watched->isVisible());
        watched->done(result);
    });
    QList<int> passed;
    const auto finished = [&](int r) {
        passed << r;
        QVERIFY(!watched.isNull()); // the window still stands then
    };
    if (owned)
        ownLoops()->runOwned(std::move(dialog), finished);
    else
        ownLoops()->run(dialog.get(), finished);
    QCOMPARE(passed, QList<int>{result});
    if (owned)
        QVERIFY(watched.isNull());
}

void TestPrompts::fullStopRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("letter") << "Cannot open AVI"
                            << "Cannot open AVI.";
    QTest::newRow("Cyrillic letter") << "Ошибка"
                                     << "Ошибка.";
    QTest::newRow("digit") << "Code 7"
                           << "Code 7.";
    QTest::newRow("exclamation comes before '.'") << "Stop!"
                                                  << "Stop!";
    QTest::newRow("already a full stop") << "Done."
                                         << "Done.";
    QTest::newRow("comma comes before '.'") << "a,"
                                            << "a,";
    QTest::newRow("slash comes after '.'") << "a/"
                                           << "a/.";
    QTest::newRow("closing parenthesis") << "(x)"
                                         << "(x)";
    QTest::newRow("empty") << ""
                           << "";
}

// A full stop is added exactly when the last character comes after '.' in character order.
void TestPrompts::fullStopRule()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(errorBoxText(text), shown);
}

// Whatever a handler throws is reported, once, and goes no further.
// The standard error box: error icon, one "OK", the title as caption, the full stop added.
void TestPrompts::realErrorBox()
{
    QApplication::setApplicationName(QStringLiteral("tulvobash"));
    QApplication::setWindowIcon(design::firstIcon());
    SeenBox seen;
    answerNextBox(this, &seen);
    TPrompts::standard().ShowError(QStringLiteral("Cannot open AVI"));
    QVERIFY(seen.found);
    QCOMPARE(seen.text, QStringLiteral("Cannot open AVI."));
    QCOMPARE(seen.title, QStringLiteral("tulvobash"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
    // Short text or not, the box is wide enough to show its caption and carries the icon.
    QVERIFY2(seen.width >= placement::titleBarWidth(seen.title, QApplication::font()),
             qPrintable(QString::number(seen.width)));
    QVERIFY(seen.windowIcon);
}

// A longer caption or a larger face needs a wider title bar; an empty one still leaves room
// for the buttons.
QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"
