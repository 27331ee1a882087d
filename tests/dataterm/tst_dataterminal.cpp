#include "ClippedWidgets.h"
#include "DataTerminal.h"
#include "ReceivedMessageList.h"
#include "ServiceSubWindow.h"
#include "ServiceWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// The data terminal in the window the program puts it in, offscreen and
// without a modem: what a hostile peer can send it, and a link that goes.
class DataTerminalTest : public QObject
{
    Q_OBJECT

private:
    template <typename T>
    static T* child(QWidget* parent, const char* name)
    {
        T* widget = parent->findChild<T*>(name);
        if (!widget)
            qFatal("no %s", name);
        return widget;
    }

private slots:
    // Opened as the program opens it, in a main window on a 1366 x 768
    // screen, or narrowed by the user as far as it goes, and then counting
    // gigabytes with a file and messages under way: nothing is cut off or
    // covered.
    void windowShowsEverything_data()
    {
        QTest::addColumn<bool>("narrowed");
        QTest::newRow("default size") << false;
        QTest::newRow("narrowed") << true;
    }

    void windowShowsEverything()
    {
        QFETCH(bool, narrowed);
        QMdiArea area;
        area.resize(1340, 620);
        area.show();
        auto* widget = new ServiceWidget;
        auto* terminal = new DataTerminal;
        widget->setService(terminal);
        QMdiSubWindow* window = ServiceSubWindow::open(&area, widget);
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        if (narrowed)
            window->resize(window->minimumSizeHint());
        terminal->instantMessageReceivedSlot(2, "hello");
        for (const char* count : { "handedOverLabel", "sentLabel", "receivedLabel", "droppedLabel" })
            child<QLabel>(terminal, count)->setText("1234567890");
        child<QLabel>(terminal, "rateLabel")->setText("24567 bytes/s");
        child<QLabel>(terminal, "transferLabel")
            ->setText("received.bin: 123456 of 456789 bytes reported sent, 2048 handed to the modem and not yet reported");
        QTRY_VERIFY2(clippedWidgets(window).isEmpty(), qPrintable(clippedWidgets(window).join('\n')));
    }

    // Huge messages and floods of small ones: a bounded list, a cut text,
    // and one scroll for a burst instead of one per message.
    void receivedMessagesAreBounded()
    {
        DataTerminal terminal;
        terminal.resize(800, 600);
        terminal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&terminal));
        auto* list = child<ReceivedMessageList>(&terminal, "receivedMessagesTree");

        terminal.instantMessageReceivedSlot(3, QString(1024 * 1024, 'm'));
        const QString shown = list->topLevelItem(0)->text(2);
        QVERIFY2(shown.size() < ReceivedMessageList::MaxTextLength + 40, qPrintable(QString::number(shown.size())));
        QVERIFY(shown.startsWith(QString(ReceivedMessageList::MaxTextLength, 'm')));
        QVERIFY(shown.contains("1048576"));
        QCOMPARE(list->topLevelItem(0)->toolTip(2), shown);

        QSignalSpy scrolls(list->verticalScrollBar(), &QScrollBar::valueChanged);
        const int burst = ReceivedMessageList::MaxRows + 100;
        for (int i = 0; i < burst; ++i)
            terminal.instantMessageReceivedSlot(2, QString("m%1").arg(i));
        QTRY_COMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
        QVERIFY2(scrolls.size() <= 2, qPrintable(QString::number(scrolls.size())));
        QCOMPARE(list->topLevelItemCount(), ReceivedMessageList::MaxRows);
        QCOMPARE(list->topLevelItem(0)->text(2), QString("m%1").arg(burst - ReceivedMessageList::MaxRows));
        QCOMPARE(list->topLevelItem(ReceivedMessageList::MaxRows - 1)->text(2), QString("m%1").arg(burst - 1));
    }

    // Opening a pipe would wait for a writer and freeze the window.
    void fileToSendMustBeARegularFile()
    {
        QTemporaryDir dir;
        const QString pipe = dir.filePath("pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        DataTerminal terminal;
        QSignalSpy errors(&terminal, &AbstractService::error);
        QVERIFY(!terminal.sendFile(pipe));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), "Cannot send " + pipe + ": not a regular file");
        QVERIFY(!terminal.sendFile(dir.path()));
    }

    // With the link down only sending stops: what came in can still be
    // read, switched to hex, cleared and saved.
    void linkDownDisablesOnlySending()
    {
        ServiceWidget window;
        auto* terminal = new DataTerminal;
        window.setService(terminal);
        const char* const usable[] = { "receivedView", "viewModeComboBox", "clearButton", "saveButton",
                                       "receivedMessagesTree", "sentMessagesTree", "receivedLabel" };
        const char* const sending[] = { "sendLineEdit", "sendButton", "sendFileButton", "messageLineEdit",
                                        "sendMessageButton" };
        for (bool up : { false, true, false }) {
            if (up)
                window.connectedSlot();
            else
                window.disconnectedSlot();
            for (const char* name : usable)
                QVERIFY2(child<QWidget>(terminal, name)->isEnabled(), name);
            for (const char* name : sending)
                QVERIFY2(child<QWidget>(terminal, name)->isEnabled() == up, name);
        }
    }
};

QTEST_MAIN(DataTerminalTest)
#include "tst_dataterminal.moc"
