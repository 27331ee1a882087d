/*
 * Tests the replay controls against a real ReplayConnection on a recording built once in
 * initTestCase and shared by every test through `path`. Each test makes its own link and ReplayBar
 * on that file, then either drives the bar's child widgets, found by object name, and checks the
 * link, or changes the link directly and checks that the widgets follow. Separately, ServiceWidget
 * is checked to add a bar only when its modem's connection is a replay.
 */
#include "AbstractService.h"
#include "CraftedRecording.h"
#include "MockConnection.h"
#include "Modem.h"
#include "ReplayBar.h"
#include "ReplayConnection.h"
#include "ServiceWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// A service with nothing but a name, enough for ServiceWidget to be given one in
// shownOnlyForAReplay.
class PlainService : public AbstractService
{
public:
    PlainService() { name = "Plain service"; }
    AbstractService* createInstance() override { return new PlainService; }
};

}

// The replay's controls, on a real replay of a small recording.
class ReplayBarTest : public QObject
{
    Q_OBJECT

private:
    // Kept for the whole test case, since every test reopens the recording saved in it.
    QTemporaryDir dir;
    QString path;

    // Returns the first descendant of w of type T with this object name, or null when none
    // matches.
    template <typename T>
    static T* child(QWidget& w, const char* name) { return w.findChild<T*>(name); }

private slots:
    void initTestCase()
    {
        CraftedRecording recording;
        // Chunk i is received at i * 1000000 on the microsecond scale that positionUs uses, so the
        // 101 chunks span 0 to 100 s; the slider maximum of 1000 tenths and the "01:40" duration
        // below come from this.
        for (int i = 0; i <= 100; ++i)
            recording.received(qint64(i) * 1000000, QByteArray::number(i) + " ");
        path = CraftedRecording::save(dir, "session.pcapng", recording.file());
        // An empty path means the save failed.
        QVERIFY(!path.isEmpty());
    }

    // Only a service window on a replay gets the bar.
    void shownOnlyForAReplay_data()
    {
        QTest::addColumn<bool>("replay");
        QTest::newRow("replay") << true;
        QTest::newRow("live link") << false;
    }
    void shownOnlyForAReplay()
    {
        QFETCH(bool, replay);
        auto* service = new PlainService;
        // The cast gives both arms of the conditional the same pointer type.
        AbstractConnection* link = replay ? static_cast<AbstractConnection*>(new ReplayConnection(path))
                                          : new MockConnection("m");
        service->setModem(new Modem(link));
        ServiceWidget widget;
        widget.setService(service);
        QCOMPARE(widget.findChild<ReplayBar*>() != nullptr, replay);
    }

    void pauseButtonHoldsTheLink()
    {
        ReplayConnection link(path);
        ReplayBar bar(&link, nullptr);
        QVERIFY(link.open());
        auto* pause = child<QToolButton>(bar, "replayPauseButton");
        pause->click();
        QVERIFY(link.isPaused());
        pause->click();
        QVERIFY(!link.isPaused());
    }

    // Paused or sped up by someone else (a second window on the same
    // replay), the bar shows it.
    void showsWhatWasChangedElsewhere()
    {
        ReplayConnection link(path);
        ReplayBar bar(&link, nullptr);
        // Both changes are made on the link after the bar exists, so the widgets can only show
        // them by following the link.
        link.setPaused(true);
        link.setSpeed(10);
        QVERIFY(child<QToolButton>(bar, "replayPauseButton")->isChecked());
        QCOMPARE(child<QComboBox>(bar, "replaySpeedComboBox")->currentText(), QString("10x"));
    }

    void speedChoices_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("speed");
        QTest::newRow("1x") << "1x" << 1;
        QTest::newRow("2x") << "2x" << 2;
        QTest::newRow("10x") << "10x" << 10;
        QTest::newRow("max") << "Max" << int(ReplayClock::maxSpeed);
    }
    void speedChoices()
    {
        QFETCH(QString, shown);
        QFETCH(int, speed);
        ReplayConnection link(path);
        // 7 is not among the offered speeds, so each row passes only if picking its item really
        // sets the speed.
        link.setSpeed(7); // anything the list does not hold
        ReplayBar bar(&link, nullptr);
        auto* box = child<QComboBox>(bar, "replaySpeedComboBox");
        const int index = box->findText(shown);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's pick; emitting
        // it by hand makes the bar act as on a user's choice.
        emit box->activated(index);
        QCOMPARE(link.speed(), speed);
    }

    // The slider follows the replay, and moved by the user it moves the replay.
    void sliderFollowsAndSeeks()
    {
        ReplayConnection link(path);
        // Paused first, so the position stays at 0 and moves only by the seeks below.
        link.setPaused(true);
        ReplayBar bar(&link, nullptr);
        auto* slider = child<QSlider>(bar, "replayPositionSlider");
        QVERIFY(link.open());
        // The slider is enabled only some time after open() returns, so it is polled.
        QTRY_VERIFY(slider->isEnabled());
        QCOMPARE(slider->maximum(), 1000); // 100 s in tenths
        // As by a drag: nothing happens until the handle is let go.
        slider->setSliderDown(true);
        slider->setValue(500);
        // While the handle is held down, value changes do not seek.
        QCOMPARE(link.positionUs(), qint64(0));
        slider->setSliderDown(false);
        // Released at 500 tenths: 500 * 100000 us = 50 s.
        QCOMPARE(link.positionUs(), qint64(50000000));
        // As by a click beside the handle or a key.
        slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        // One tenth is 100000 us, so the page step seeks to the slider's new value times that.
        QCOMPARE(link.positionUs(), qint64(slider->value()) * 100000);
        link.seek(75000000);
        // A seek made on the link moves the slider to 75 s / 0.1 s = 750.
        QTRY_COMPARE(slider->value(), 750);
        QTRY_COMPARE(child<QLabel>(bar, "replayTimeLabel")->text(), QString("01:15 / 01:40"));
    }

    void discardedWritesShown()
    {
        ReplayConnection link(path);
        ReplayBar bar(&link, nullptr);
        QVERIFY(link.open());
        // "AT?S\n" is 5 bytes; the replay discards them and the bar reports the count.
        link.write("AT?S\n");
        QCOMPARE(child<QLabel>(bar, "replayDiscardedLabel")->text(), QString("Writes discarded: 5 bytes"));
    }
};

QTEST_MAIN(ReplayBarTest)
#include "tst_replaybar.moc"
