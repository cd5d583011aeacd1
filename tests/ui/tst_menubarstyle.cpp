#include "ui/MenuBarStyle.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

namespace {

// Fusion, counting the extension icons it is asked for.
class Counting final : public QProxyStyle {
public:
    Counting() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton)
            ++made;
        return QProxyStyle::standardIcon(icon, option, widget);
    }

    mutable int made = 0;
};

QImage picture(const QIcon &icon, int size, qreal ratio)
{
    return icon.pixmap(QSize(size, size), ratio)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class TestMenuBarStyle final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void extensionIconWhenDrawn();
    void samePictures_data();
    void samePictures();

private:
    Counting *m_counting = nullptr;
};

void TestMenuBarStyle::initTestCase()
{
    m_counting = new Counting;
    QApplication::setStyle(new MenuBarStyle(m_counting));
}

// A bar that fits never makes the icon; a bar too narrow shows the button, with its icon.
void TestMenuBarStyle::extensionIconWhenDrawn()
{
    m_counting->made = 0;
    QMenuBar bar;
    for (const char *title : {"Файл", "Настройка", "Помощь", "Окна", "Вид", "Правка"})
        bar.addMenu(QString::fromUtf8(title));
    bar.resize(bar.sizeHint().width() + 40, bar.sizeHint().height());
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.grab();
    QCOMPARE(m_counting->made, 0);

    bar.resize(60, bar.height());
    auto *extension = bar.findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
    QVERIFY(extension);
    QTRY_VERIFY(extension->isVisible());
    bar.grab();
    QCOMPARE(m_counting->made, 1);
    QVERIFY(!extension->icon().isNull());
}

void TestMenuBarStyle::samePictures_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("16") << 16 << 1.0;
    QTest::newRow("32") << 32 << 1.0;
    QTest::newRow("16 at 2") << 16 << 2.0;
}

// The icon made later is the one the style underneath gives, at every size and density.
void TestMenuBarStyle::samePictures()
{
    QFETCH(int, size);
    QFETCH(qreal, ratio);
    const QIcon later = QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    const QIcon now = m_counting->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, nullptr);
    QVERIFY(!later.isNull());
    QCOMPARE(later.actualSize(QSize(size, size)), now.actualSize(QSize(size, size)));
    const QImage want = picture(now, size, ratio);
    QVERIFY(!want.isNull());
    QCOMPARE(picture(later, size, ratio), want);
    // Any other icon is the style's own.
    QCOMPARE(picture(QApplication::style()->standardIcon(QStyle::SP_DialogOkButton), size, ratio),
             picture(m_counting->standardIcon(QStyle::SP_DialogOkButton, nullptr, nullptr), size, ratio));
}

QTEST_MAIN(TestMenuBarStyle)
#include "tst_menubarstyle.moc"
