/*
 * Checks that SshAddress splits "user:password@host:port" into four fields, refuses malformed
 * text, and keeps its fields untouched when it refuses. It also checks that the static helpers
 * round-trip an accepted address: removing the password, detecting that it is gone, putting it
 * back and building from parts all give the original string. parse_data supplies the rows and
 * parse runs once per row.
 */
#include "SshAddress.h"

#include <QtTest>

// The SSH address taken apart: the user ends at the first ":", the password
// at the last "@"; what follows is a TCP host and port.
class SshAddressTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("address");
        // An empty list marks a row whose address must be refused, so no accepted address can have
        // an expected list of zero fields.
        QTest::addColumn<QStringList>("fields"); // user, password, host, port; empty when refused
        QTest::newRow("plain") << "diver:pw@10.0.0.5:22" << QStringList({ "diver", "pw", "10.0.0.5", "22" });
        QTest::newRow("at sign in password") << "bob:Tr0ub4dor@3@127.0.0.1:9393"
                                             << QStringList({ "bob", "Tr0ub4dor@3", "127.0.0.1", "9393" });
        QTest::newRow("colons in password") << "bob:a:b:@host:2222" << QStringList({ "bob", "a:b:", "host", "2222" });
        // The user is "bob" because it ends at the first ":". The last "@" comes before "h:1", so
        // the password "@:x@:" keeps both kinds of separator, even at its ends.
        QTest::newRow("both, and at the ends") << "bob:@:x@:@h:1" << QStringList({ "bob", "@:x@:", "h", "1" });
        QTest::newRow("empty password") << "bob:@h:22" << QStringList({ "bob", "", "h", "22" });
        QTest::newRow("no password") << "bob@h:22" << QStringList();
        QTest::newRow("no port") << "bob:pw@h" << QStringList();
        QTest::newRow("port 0") << "bob:pw@h:0" << QStringList();
        QTest::newRow("port 99999") << "bob:pw@h:99999" << QStringList();
        QTest::newRow("port in letters") << "bob:pw@h:ssh" << QStringList();
        QTest::newRow("empty host") << "bob:pw@:22" << QStringList();
        QTest::newRow("empty user") << ":pw@h:22" << QStringList();
        QTest::newRow("no at sign") << "bob:pw:h:22" << QStringList();
        QTest::newRow("empty") << "" << QStringList();
    }
    void parse()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, fields);
        SshAddress a;
        // The preset user shows whether a refused parse leaves the earlier fields alone.
        a.user = "kept";
        QCOMPARE(a.parse(address), !fields.isEmpty());
        if (fields.isEmpty()) {
            QCOMPARE(a.user, QString("kept"));
            // For a refused address, withoutPassword returns an empty string rather than a partial
            // one.
            QCOMPARE(SshAddress::withoutPassword(address), QString());
            return;
        }
        QCOMPARE(QStringList({ a.user, a.password, a.host, QString::number(a.port) }), fields);
        // Saved without the password and given one again, it is the same address.
        const QString saved = SshAddress::withoutPassword(address);
        QCOMPARE(saved, fields.at(0) + "@" + fields.at(2) + ":" + fields.at(3));
        QVERIFY(SshAddress::lacksPassword(saved));
        QVERIFY(!SshAddress::lacksPassword(address));
        QCOMPARE(SshAddress::withPassword(saved, a.password), address);
        QCOMPARE(SshAddress::make(a.user, a.password, a.host, QString::number(a.port)), address);
    }
};

QTEST_MAIN(SshAddressTest)
#include "tst_sshaddress.moc"
