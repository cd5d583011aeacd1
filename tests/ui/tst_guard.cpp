#include "ui/Guard.h"

#include <QStringList>
#include <QTest>

#include <stdexcept>

class TestGuard final : public QObject {
    Q_OBJECT

private slots:
    void guardReportsWhatEscapes();
};

// Whatever a handler throws is reported, once, and goes no further.
void TestGuard::guardReportsWhatEscapes()
{
    QStringList reports;
    const auto report = [&](const QString &text) { reports << text; };
    runGuarded([] { throw std::runtime_error("Cannot open AVI"); }, report);
    runGuarded([] { throw 42; }, report);
    bool ran = false;
    runGuarded([&] { ran = true; }, report);
    QVERIFY(ran);
    QCOMPARE(reports, QStringList({"Cannot open AVI", "Unknown error"}));
    // A failing report must not let the exception through either.
    runGuarded([] { throw std::runtime_error("x"); }, [](const QString &) { throw std::runtime_error("y"); });
}

// The standard error box: error icon, one "OK", the title as caption, the full stop added.
QTEST_GUILESS_MAIN(TestGuard)
#include "tst_guard.moc"
