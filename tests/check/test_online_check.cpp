#include "capture/check_questions.h"
#include "check/online_check.h"
#include "check/user_agents.h"
#include "support/check_service_double.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

#include <deque>

using Outcome = check_questions::Answer;
Q_DECLARE_METATYPE(Outcome)

namespace {

const QString kTaxnum = QStringLiteral("91330106MA2H8K3L7Q");

OnlineCheck::Invoice invoice()
{
    return {QStringLiteral("033001900211"), QStringLiteral("12345678"), QStringLiteral("100.00"),
            QStringLiteral("20210316"), QStringLiteral("12345678901234567890")};
}

// What the clerk is asked about the answer for `inv`, and how it ends.
Outcome checked(const OnlineCheck& check, testing_support::NoticeScript& asker,
                const OnlineCheck::Invoice& inv = invoice())
{
    return check_questions::ask(check.findings(check.fetch(inv), inv, kTaxnum), asker.asker());
}

} // namespace

// The check's request and bounds, and what its findings make the clerk be asked.
class TestOnlineCheck : public QObject
{
    Q_OBJECT

private slots:
    void requestTarget_data();
    void requestTarget();
    void sendsOneListedUserAgent();
    void answers_data();
    void answers();
    void unreachableProceedsSilently();
    void silentServiceProceedsAfterTimeout();
    void boundedAnswerProceeds_data();
    void boundedAnswerProceeds();
    void uncheckedReasons_data();
    void uncheckedReasons();
    void recheckStatus_data();
    void recheckStatus();
};

void TestOnlineCheck::requestTarget_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("checkCode");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("usual") << "033001900211"
                           << "12345678901234567890"
                           << QByteArray("/check?fpdm=033001900211&fphm=12345678&date=20210316"
                                         "&code=567890&channel=");
    QTest::newRow("four-character check code sent whole")
        << "033001900211"
        << "AB12"
        << QByteArray("/check?fpdm=033001900211&fphm=12345678&date=20210316&code=AB12&channel=");
    QTest::newRow("query characters and Chinese encoded")
        << QStringLiteral("A&B=C D中") << "123456"
        << QByteArray("/check?fpdm=A%26B%3DC%20D%E4%B8%AD&fphm=12345678&date=20210316"
                      "&code=123456&channel=");
    QTest::newRow("last six by code points")
        << "1" << QStringLiteral("xx12345𠀋")
        << QByteArray("/check?fpdm=1&fphm=12345678&date=20210316&code=12345%F0%A0%80%8B"
                      "&channel=");
}

void TestOnlineCheck::requestTarget()
{
    QFETCH(QString, code);
    QFETCH(QString, checkCode);
    QFETCH(QByteArray, target);
    testing_support::CheckServiceDouble service(R"({"message":"ok"})");
    testing_support::NoticeScript asker;
    OnlineCheck check(QStringLiteral("127.0.0.1"), quint16(service.port));
    OnlineCheck::Invoice inv = invoice();
    inv.code = code;
    inv.checkCode = checkCode;
    QCOMPARE(checked(check, asker, inv), Outcome::Proceed);
    const auto seen = service.seen();
    QCOMPARE(seen.size(), size_t(1));
    QCOMPARE(QByteArray::fromStdString(seen[0].target), target);
    // The service reads back exactly the values sent.
    const auto fpdm = seen[0].params.find("fpdm");
    QVERIFY(fpdm != seen[0].params.end());
    QCOMPARE(QString::fromStdString(fpdm->second), code);
    QVERIFY(seen[0].params.count("channel") == 1);
}

void TestOnlineCheck::sendsOneListedUserAgent()
{
    QVERIFY(user_agents::count() >= 20);
    testing_support::CheckServiceDouble service(R"({"message":"ok"})");
    testing_support::NoticeScript asker;
    OnlineCheck check(QStringLiteral("127.0.0.1"), quint16(service.port));
    for (int i = 0; i < 5; ++i)
        checked(check, asker);
    for (const auto& seen : service.seen()) {
        bool listed = false;
        for (int i = 0; i < user_agents::count(); ++i)
            listed = listed || user_agents::at(i) == seen.userAgent;
        QVERIFY2(listed, seen.userAgent.c_str());
        QVERIFY(seen.userAgent.find("Chrome/") != std::string::npos);
    }
}

void TestOnlineCheck::answers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QList<bool>>("script");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QStringList>("notices");

    const QString notOwn = QStringLiteral("当前发票信息非本企业发票请核对！");
    const QString notOwnPp = QStringLiteral("当前发票信息非本企业发票请核对!!");
    // The amount question names the code's amount (100.00) and the service's.
    const auto amount = [](const char* named) {
        return QStringLiteral("提示信息：检测到发票金额可能有误！是否仍要进行报销操作\n"
                              "二维码金额：100.00，核验金额：") +
               QString::fromUtf8(named);
    };
    const QString anomaly =
        QStringLiteral("提示信息：检测到该发票可能存在异常！是否仍要进行报销操作");
    const QList<bool> ok;

    QTest::newRow("no top-level message, other buyer")
        << QByteArray(R"({"data":{"gfsbh_dzfp":"OTHER"}})") << ok << Outcome::Proceed
        << QStringList();
    QTest::newRow("top-level message not text")
        << QByteArray(R"({"message":1,"data":{"gfsbh_dzfp":"OTHER"}})") << ok << Outcome::Proceed
        << QStringList();
    QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << ok << Outcome::Proceed
                              << QStringList();
    QTest::newRow("invalid UTF-8")
        << QByteArray("{\"message\":\"\xff\xfe\"}") << ok << Outcome::Proceed << QStringList();
    QTest::newRow("array at top") << QByteArray(R"([{"message":"x"}])") << ok << Outcome::Proceed
                                  << QStringList();
    QTest::newRow("no data") << QByteArray(R"({"message":"ok"})") << ok << Outcome::Proceed
                             << QStringList();
    QTest::newRow("data not an object") << QByteArray(R"({"message":"ok","data":["gfsbh_dzfp"]})")
                                        << ok << Outcome::Proceed << QStringList();

    for (const char* empty : {R"("")", "0", "0.0", "false", "null", "[]", "{}"})
        QTest::newRow(qPrintable(QStringLiteral("buyer empty: %1").arg(empty)))
            << (QByteArray(R"({"message":"ok","data":{"gfsbh_dzfp":)") + empty + "}}") << ok
            << Outcome::Proceed << QStringList();
    QTest::newRow("buyer is us")
        << QByteArray(R"({"message":"ok","data":{"gfsbh_dzfp":"91330106MA2H8K3L7Q",)"
                      R"("gfsbh_pp":"91330106MA2H8K3L7Q"}})")
        << ok << Outcome::Proceed << QStringList();
    QTest::newRow("other buyer") << QByteArray(R"({"message":"ok","data":{"gfsbh_dzfp":"X"}})")
                                 << ok << Outcome::NotOwn
                                 << QStringList{notOwn + "\n购买方纳税人识别号：X"};
    QTest::newRow("other buyer and the service's word")
        << QByteArray(R"({"message":"ok","data":{"gfsbh_dzfp":"X","message":"该发票已被红冲"}})")
        << ok << Outcome::NotOwn
        << QStringList{notOwn + "\n购买方纳税人识别号：X\n核验结果：该发票已被红冲"};
    QTest::newRow("buyer number not text")
        << QByteArray(R"({"message":"ok","data":{"gfsbh_dzfp":913301}})") << ok << Outcome::NotOwn
        << QStringList{notOwn};
    QTest::newRow("other buyer, second variant")
        << QByteArray(R"({"message":"ok","data":{"gfsbh_dzfp":"","gfsbh_pp":"X"}})") << ok
        << Outcome::NotOwn << QStringList{notOwnPp + "\n购买方纳税人识别号：X"};
    QTest::newRow("both variants other: first notice only")
        << QByteArray(R"({"message":"ok","data":{"gfsbh_dzfp":"X","gfsbh_pp":"Y","je_pp":"1"}})")
        << ok << Outcome::NotOwn << QStringList{notOwn + "\n购买方纳税人识别号：X"};

    QTest::newRow("amount same") << QByteArray(R"({"message":"ok","data":{"je_dzfp":"100.00"}})")
                                 << ok << Outcome::Proceed << QStringList();
    // Codes write an amount with 0 to 2 decimals: the same sum is the same amount.
    QTest::newRow("amount without its zeros")
        << QByteArray(R"({"message":"ok","data":{"je_dzfp":"100","je_pp":"100.0"}})") << ok
        << Outcome::Proceed << QStringList();
    QTest::newRow("amount a cent apart")
        << QByteArray(R"({"message":"ok","data":{"je_dzfp":"100.01"}})") << ok << Outcome::Proceed
        << QStringList{amount("100.01")};
    QTest::newRow("amount null, second absent")
        << QByteArray(R"({"message":"ok","data":{"je_dzfp":null}})") << ok << Outcome::Proceed
        << QStringList{amount("无")};
    QTest::newRow("amount as number differs")
        << QByteArray(R"({"message":"ok","data":{"je_dzfp":100.00}})") << ok << Outcome::Proceed
        << QStringList{amount("100.00")};
    QTest::newRow("both amounts differ, OK twice")
        << QByteArray(R"({"message":"ok","data":{"je_dzfp":"1","je_pp":"2"}})") << ok
        << Outcome::Proceed << QStringList{amount("1"), amount("2")};
    QTest::newRow("amount Cancel stops the check")
        << QByteArray(R"({"message":"ok","data":{"je_dzfp":"1","je_pp":"2","message":"bad"}})")
        << QList<bool>{false} << Outcome::Abandon << QStringList{amount("1")};

    QTest::newRow("remark: too many queries")
        << QByteArray(R"({"message":"ok","data":{"message":"查询超过当日次数"}})") << ok
        << Outcome::Proceed << QStringList();
    QTest::newRow("remark: only one word")
        << QByteArray(R"({"message":"ok","data":{"message":"超过"}})") << ok << Outcome::Proceed
        << QStringList{anomaly + "\n核验结果：超过"};
    QTest::newRow("remark: other text, Cancel")
        << QByteArray(R"({"message":"ok","data":{"message":"查验成功"}})") << QList<bool>{false}
        << Outcome::Abandon << QStringList{anomaly + "\n核验结果：查验成功"};
    QTest::newRow("remark: empty text") << QByteArray(R"({"message":"ok","data":{"message":""}})")
                                        << ok << Outcome::Proceed << QStringList{anomaly};
    QTest::newRow("remark not text") << QByteArray(R"({"message":"ok","data":{"message":7}})") << ok
                                     << Outcome::Proceed << QStringList();
    QTest::newRow("amount OK then remark Cancel")
        << QByteArray(R"({"message":"ok","data":{"je_pp":"9","message":"x"}})")
        << QList<bool>{true, false} << Outcome::Abandon
        << QStringList{amount("9"), anomaly + "\n核验结果：x"};
}

void TestOnlineCheck::answers()
{
    QFETCH(QByteArray, body);
    QFETCH(QList<bool>, script);
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, notices);

    testing_support::CheckServiceDouble service(body.toStdString());
    testing_support::NoticeScript asker;
    asker.answers.assign(script.begin(), script.end());
    OnlineCheck check(QStringLiteral("127.0.0.1"), quint16(service.port));
    QCOMPARE(checked(check, asker), outcome);
    QCOMPARE(asker.texts(), notices);
    for (const auto& r : asker.notices) {
        QCOMPARE(QString::fromStdString(r.title), QStringLiteral("提示信息"));
        QVERIFY(r.topMost);
        const bool question = QString::fromStdString(r.text).contains(QStringLiteral("是否仍要"));
        QCOMPARE(r.buttons == platform::NoticeButtons::Doubt, question);
    }
}

void TestOnlineCheck::unreachableProceedsSilently()
{
    testing_support::NoticeScript asker;
    OnlineCheck check(QStringLiteral("127.0.0.1"), testing_support::closedPort());
    QCOMPARE(checked(check, asker), Outcome::Proceed);
    QVERIFY(asker.notices.empty());
}

void TestOnlineCheck::silentServiceProceedsAfterTimeout()
{
    // Listening, so the system completes the connection, but never answering.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    testing_support::NoticeScript asker;
    OnlineCheck check(QStringLiteral("127.0.0.1"), silent.serverPort());
    QCOMPARE(checked(check, asker), Outcome::Proceed);
    QVERIFY(asker.notices.empty());
}

void TestOnlineCheck::boundedAnswerProceeds_data()
{
    // Each answer would name another buyer if it were read whole.
    const std::string otherBuyer = R"({"message":"ok","data":{"gfsbh_dzfp":"913300000000000000"})";
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("trickleMs");
    QTest::newRow("trickled past the total limit")
        << QByteArray::fromStdString(otherBuyer + "}") << 150;
    QTest::newRow("2 MiB, past the body limit")
        << QByteArray::fromStdString(otherBuyer + R"(,"pad":")" + std::string(2 << 20, 'x') + "\"}")
        << 0;
}

void TestOnlineCheck::boundedAnswerProceeds()
{
    QFETCH(QByteArray, body);
    QFETCH(int, trickleMs);
    testing_support::CheckServiceDouble service(body.toStdString(), trickleMs);
    testing_support::NoticeScript asker;
    OnlineCheck::Limits limits;
    limits.total = std::chrono::milliseconds(1000); // 10 s in the program
    OnlineCheck check(QStringLiteral("127.0.0.1"), quint16(service.port), limits);
    QElapsedTimer t;
    t.start();
    QCOMPARE(checked(check, asker), Outcome::Proceed);
    QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
    QVERIFY(asker.notices.empty());
}

void TestOnlineCheck::uncheckedReasons_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status"); // 0: nobody listens; -1: listening, never answering
    QTest::addColumn<QString>("reason");
    const QByteArray judged =
        R"({"message":"ok","data":{"gfsbh_dzfp":"91330106MA2H8K3L7Q","message":"正常"}})";
    QTest::newRow("judged") << judged << 200 << "";
    QTest::newRow("judged by its state code")
        << QByteArray(R"({"message":"ok","data":{"fpztDm":0}})") << 200 << "";
    QTest::newRow("judged by the service's words")
        << QByteArray(R"({"message":"ok","data":{"message":"该发票已作废"}})") << 200 << "";
    // An answer that names no state, no buyer and no word on the invoice, or
    // a state code in a form of its own, says nothing: not a check.
    const QString unexpected = QStringLiteral("未核验：核验服务应答格式不符");
    QTest::newRow("nothing said") << QByteArray(R"({"message":"ok","data":{}})") << 200
                                  << unexpected;
    QTest::newRow("only 正常 said")
        << QByteArray(R"({"message":"ok","data":{"message":"正常"}})") << 200 << unexpected;
    QTest::newRow("a state code in an array")
        << QByteArray(
               R"({"message":"ok","data":{"fpztDm":["3"],"gfsbh_dzfp":"91330106MA2H8K3L7Q"}})")
        << 200 << unexpected;
    QTest::newRow("a state code as a fraction")
        << QByteArray(R"({"message":"ok","data":{"fpztDm":3.0}})") << 200 << unexpected;
    QTest::newRow("an unknown state code")
        << QByteArray(R"({"message":"ok","data":{"fpztDm":"8"}})") << 200 << unexpected;
    QTest::newRow("daily limit")
        << QByteArray(R"({"message":"ok","data":{"message":"超过该张发票当日查验次数"}})") << 200
        << QStringLiteral("未核验：超过该张发票当日查验次数");
    QTest::newRow("server error") << judged << 500
                                  << QStringLiteral("未核验：核验服务应答异常（HTTP status 500）");
    QTest::newRow("redirect") << judged << 302
                              << QStringLiteral("未核验：核验服务应答异常（HTTP status 302）");
    QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << 200
                              << QStringLiteral("未核验：核验服务应答格式不符");
    QTest::newRow("no data: its message")
        << QByteArray(R"({"message":"查无此票"})") << 200 << QStringLiteral("未核验：查无此票");
    QTest::newRow("no message") << QByteArray(R"({"data":{}})") << 200
                                << QStringLiteral("未核验：核验服务应答格式不符");
    QTest::newRow("nobody listens") << judged << 0 << QStringLiteral("未核验：无法连接核验服务");
    QTest::newRow("never answers")
        << judged << -1 << QStringLiteral("未核验：核验服务未在时限内应答");
}

// Whatever keeps the service from judging the invoice is named, so the claim
// is stored and shown as not checked.
void TestOnlineCheck::uncheckedReasons()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, reason);
    testing_support::CheckServiceDouble service(body.toStdString());
    service.setStatus(std::max(status, 200));
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    const quint16 port = status == 0    ? testing_support::closedPort()
                         : status == -1 ? silent.serverPort()
                                        : quint16(service.port);
    OnlineCheck::Limits limits;
    limits.read = std::chrono::milliseconds(300);
    const OnlineCheck check(QStringLiteral("127.0.0.1"), port, limits);
    QCOMPARE(OnlineCheck::uncheckedReason(check.fetch(invoice())), reason);
}

void TestOnlineCheck::recheckStatus_data()
{
    QTest::addColumn<QString>("answer"); // the body; "!" and a reason: no answer
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("dailyLimit");
    const auto body = [](const char* data) {
        return QStringLiteral(R"({"message":"查验成功","data":%1})").arg(QString::fromUtf8(data));
    };
    QTest::newRow("state code 3") << body(R"({"fpztDm":"3"})") << "红冲" << false;
    QTest::newRow("state code 2, a number") << body(R"({"fpztDm":2})") << "作废" << false;
    QTest::newRow("state code 1") << body(R"({"fpztDm":"1"})") << "失控" << false;
    QTest::newRow("state code 4") << body(R"({"fpztDm":"4"})") << "异常" << false;
    QTest::newRow("state code 0") << body(R"({"fpztDm":"0","message":"查验成功"})") << "正常"
                                  << false;
    QTest::newRow("the service's words")
        << body(R"({"message":"该发票已被红冲"})") << "红冲" << false;
    QTest::newRow("a red-letter invoice, in words")
        << body(R"({"message":"已开具红字发票"})") << "红冲" << false;
    QTest::newRow("another buyer")
        << body(R"({"gfsbh_dzfp":"913301000000000002"})") << "非本单位" << false;
    QTest::newRow("a remark") << body(R"({"message":"发票状态异常"})") << "异常" << false;
    QTest::newRow("our buyer, a remark")
        << body(R"({"gfsbh_dzfp":"91330106MA2H8K3L7Q","message":"请核对"})") << "异常" << false;
    QTest::newRow("our buyer, nothing remarked")
        << body(R"({"gfsbh_dzfp":"91330106MA2H8K3L7Q"})") << "正常" << false;
    // Never 正常 for an answer that does not say so in a known form.
    QTest::newRow("nothing said") << body("{}") << "未应答" << false;
    QTest::newRow("a state code in an array")
        << body(R"({"fpztDm":["3"],"gfsbh_dzfp":"91330106MA2H8K3L7Q"})") << "未应答" << false;
    QTest::newRow("a state code as a fraction") << body(R"({"fpztDm":3.0})") << "未应答" << false;
    QTest::newRow("an unknown state code") << body(R"({"fpztDm":"8"})") << "未应答" << false;
    QTest::newRow("a state code that is true") << body(R"({"fpztDm":true})") << "未应答" << false;
    QTest::newRow("no data") << QStringLiteral(R"({"message":"查验成功"})") << "未应答" << false;
    QTest::newRow("no such invoice")
        << QStringLiteral(R"({"message":"查无此票"})") << "查无此票" << false;
    QTest::newRow("no such invoice, in the data")
        << body(R"({"message":"所查发票不存在"})") << "查无此票" << false;
    QTest::newRow("daily limit") << body(R"({"message":"超过该张发票当日查验次数"})") << "未应答"
                                 << true;
    QTest::newRow("server error") << "!HTTP status 500"
                                  << "未应答" << false;
    QTest::newRow("not JSON") << "<html>busy</html>"
                              << "未应答" << false;
}

// What a re-check keeps of an answer: the platform's state code first, then
// another buyer, then the service's words; anything but an answer is 未应答.
void TestOnlineCheck::recheckStatus()
{
    QFETCH(QString, answer);
    QFETCH(QString, state);
    QFETCH(bool, dailyLimit);
    const Result<std::string> given = answer.startsWith(QLatin1Char('!'))
                                          ? Result<std::string>::failure(answer.mid(1))
                                          : Result<std::string>::success(answer.toStdString());
    const OnlineCheck::Status status = OnlineCheck::status(given, kTaxnum);
    QCOMPARE(status.state, state);
    QCOMPARE(status.dailyLimit, dailyLimit);
}

QTEST_GUILESS_MAIN(TestOnlineCheck)
#include "test_online_check.moc"
