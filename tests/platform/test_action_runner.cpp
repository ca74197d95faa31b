// A long action shown by ActionRunner: its end notice, its stop, the failure
// of one that throws, and one action at a time.
#include "platform/action_runner.h"

#include <QProgressDialog>
#include <QWidget>
#include <QtTest>

#include <new>
#include <stdexcept>

class TestActionRunner : public QObject
{
    Q_OBJECT

private slots:
    void endsWithItsNotice_data();
    void endsWithItsNotice();
    void oneAtATime();
};

void TestActionRunner::endsWithItsNotice_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("its lines, under its notice title") << 0 << "结果"
                                                       << "第一行\n第二行";
    QTest::newRow("told to stop") << 1 << "结果"
                                  << "已停止";
    QTest::newRow("out of memory") << 2 << "结果"
                                   << "导出失败：内存不足";
    QTest::newRow("another throw") << 3 << "结果"
                                   << "导出失败：the disk went away";
}

void TestActionRunner::endsWithItsNotice()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QWidget window;
    std::vector<std::pair<QString, QString>> notices;
    ActionRunner runner(
        &window, [&notices](const QString& t, const QString& x) { notices.emplace_back(t, x); });
    std::atomic<bool> started{false};
    LongAction action{QStringLiteral("导出"),
                      QStringLiteral("正在导出"),
                      QStringLiteral("取消"),
                      10,
                      [kind, &started](const LongAction::Control& control) {
                          control.progress(5);
                          started = true;
                          if (kind == 1) {
                              while (!control.stopped())
                                  QThread::msleep(5);
                              return QStringList{QStringLiteral("已停止")};
                          }
                          if (kind == 2)
                              throw std::bad_alloc();
                          if (kind == 3)
                              throw std::runtime_error("the disk went away");
                          return QStringList{QStringLiteral("第一行"), QStringLiteral("第二行")};
                      },
                      QStringLiteral("结果")};
    QStringList ended;
    QVERIFY(runner.start(std::move(action), [&ended](const QStringList& lines) { ended = lines; }));
    QVERIFY(runner.running());
    if (kind == 1) {
        QTRY_VERIFY(started.load());
        auto* box = window.findChild<QProgressDialog*>();
        QVERIFY(box);
        emit box->canceled(); // its 取消
    }
    QTRY_VERIFY(!runner.running());
    QCOMPARE(notices.size(), size_t(1));
    QCOMPARE(notices[0].first, title);
    QCOMPARE(notices[0].second, text);
    QCOMPARE(ended.join(QLatin1Char('\n')), text);
    QVERIFY(!window.findChild<QProgressDialog*>()); // the box went with the action
}

void TestActionRunner::oneAtATime()
{
    QWidget window;
    int notices = 0;
    const auto waiting = [](const LongAction::Control& control) {
        while (!control.stopped())
            QThread::msleep(5);
        return QStringList{QStringLiteral("停了")};
    };
    {
        ActionRunner runner(&window, [&notices](const QString&, const QString&) { ++notices; });
        QVERIFY(runner.start({QStringLiteral("一"), QString(), QString(), 0, waiting}));
        QVERIFY(!runner.start({QStringLiteral("二"), QString(), QString(), 0, waiting}));
    }
    // Going away stopped the running one and waited for it, without a notice.
    QCoreApplication::processEvents();
    QCOMPARE(notices, 0);
}

QTEST_MAIN(TestActionRunner)
#include "test_action_runner.moc"
