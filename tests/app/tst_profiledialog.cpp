/*
 * Drives the profile manager dialog against a settings file made for each test function.
 * ModalAnswerer answers each message box with a chosen button and records "text|informative text"
 * for every box it saw, so the test can check which questions were asked. Clicks, list signals and
 * key presses stand in for the user. After each action the test reads back the dialog's result(),
 * action() and profileName(), or the settings themselves.
 */
#include "ModalAnswerer.h"
#include "ProfileDialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// QFETCH and addColumn need StandardButton registered as a metatype.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

// The profile manager on a settings store of the test's own, its questions
// answered by the test.
class ProfileDialogTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    // Replaced in init before every test function and data row.
    QScopedPointer<QSettings> settings;

    // Returns null when no child of that type has the object name.
    template <typename T>
    static T* child(ProfileDialog& d, const char* name) { return d.findChild<T*>(name); }
    static QPushButton* button(ProfileDialog& d, const char* name) { return child<QPushButton>(d, name); }
    static QStringList listed(ProfileDialog& d)
    {
        QStringList names;
        auto* list = child<QListWidget>(d, "profileListWidget");
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    // setCurrentItem does not emit itemClicked, and the dialog updates its buttons on the click
    // signal, so both are done to stand for a mouse pick.
    static void select(ProfileDialog& d, const QString& name)
    {
        auto* list = child<QListWidget>(d, "profileListWidget");
        QListWidgetItem* item = list->findItems(name, Qt::MatchExactly).value(0);
        QVERIFY(item);
        list->setCurrentItem(item);
        emit list->itemClicked(item);
    }

private slots:
    void init()
    {
        // Every row of a data-driven test uses the same file, because the name comes only from the
        // test function. clear() is what makes each row start from the same contents.
        settings.reset(new QSettings(dir.filePath(QString("%1.ini").arg(QTest::currentTestFunction())),
                                     QSettings::IniFormat));
        settings->clear();
        settings->setValue("config_version", "1.1");
        settings->setValue("pos", QPoint(1, 2));
        settings->setValue("history/tcp/names", QStringList({ "127.0.0.1" }));
        // Groups "__last_layout" and "history" and key "pos" are program settings. Only "harbour"
        // and "survey" must appear as profiles.
        settings->setValue("__last_layout/services/size", 1);
        settings->setValue("harbour/services/size", 1);
        settings->setValue("survey/services/size", 2);
    }

    void form()
    {
        ProfileDialog d(settings.data(), nullptr);
        QCOMPARE(d.windowTitle(), QString("Profile manager"));
        // The dialog has a fixed size.
        QCOMPARE(d.size(), QSize(375, 276));
        QCOMPARE(listed(d), QStringList({ "harbour", "survey" }));
        // Nothing picked yet: nothing to load or delete.
        for (const char* name : { "savePushButton", "loadPushButton", "deletePushButton" })
            QVERIFY2(!button(d, name)->isEnabled(), name);

        // A typed name alone enables Save, and profileName() follows the typed text.
        child<QLineEdit>(d, "profileLineEdit")->setText("x");
        QVERIFY(button(d, "savePushButton")->isEnabled());
        QCOMPARE(d.profileName(), QString("x"));
        child<QLineEdit>(d, "profileLineEdit")->clear();
        QVERIFY(!button(d, "savePushButton")->isEnabled());
        // Picking a profile enables Save even with an empty name field, because the selection then
        // supplies the name.
        select(d, "survey");
        QVERIFY(button(d, "savePushButton")->isEnabled());
        QVERIFY(button(d, "loadPushButton")->isEnabled());
        QVERIFY(button(d, "deletePushButton")->isEnabled());

        // "pushButton" closes the dialog as rejected.
        button(d, "pushButton")->click();
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    // Saving under a new name accepts at once; under a taken one only when
    // the user agrees to overwrite; the selected profile is the name when
    // none is typed.
    void save_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("name");
        // Each expected question is recorded as "text|informative text"; the overwrite box has no
        // informative text.
        const QString overwrite = "Are you sure you want to overwrite this profile?|";
        QTest::newRow("new name") << "dock" << "" << QMessageBox::Yes << QStringList() << true << "dock";
        QTest::newRow("taken, yes") << "harbour" << "" << QMessageBox::Yes << QStringList({ overwrite }) << true
                                    << "harbour";
        // Refusing the overwrite leaves the dialog open, yet action() and profileName() still
        // report the attempt.
        QTest::newRow("taken, no") << "harbour" << "" << QMessageBox::No << QStringList({ overwrite }) << false
                                   << "harbour";
        QTest::newRow("selected") << "" << "survey" << QMessageBox::Yes << QStringList({ overwrite }) << true
                                  << "survey";
        // The typed name takes precedence over the selection, and "dock" is new, so no question is
        // asked.
        QTest::newRow("typed wins") << "dock" << "survey" << QMessageBox::Yes << QStringList() << true << "dock";
    }
    void save()
    {
        QFETCH(QString, typed);
        QFETCH(QString, selected);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QStringList, asked);
        QFETCH(bool, accepted);
        QFETCH(QString, name);
        ProfileDialog d(settings.data(), nullptr);
        child<QLineEdit>(d, "profileLineEdit")->setText(typed);
        if (!selected.isEmpty())
            select(d, selected);
        // Created before the click so that it is ready when the question box opens.
        ModalAnswerer answerer(ModalAnswerer::clicking(answer));
        button(d, "savePushButton")->click();
        QCOMPARE(answerer.seen, asked);
        QCOMPARE(d.result() == QDialog::Accepted, accepted);
        QCOMPARE(d.action(), QString("save"));
        QCOMPARE(d.profileName(), name);
    }

    // Names that would nest groups or meet the store's own are refused with
    // a word why, and the dialog stays open.
    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("slash") << "a/b" << "A profile name cannot contain \"/\" or \"\\\".";
        QTest::newRow("backslash") << "a\\b" << "A profile name cannot contain \"/\" or \"\\\".";
        // The name is trimmed first, so spaces alone count as no name.
        QTest::newRow("blank") << "   " << "A profile needs a name.";
        QTest::newRow("last layout") << "__last_layout" << "The name \"__last_layout\" is kept for the program's own settings.";
        // The store's group is the lowercase "history", so this row shows that reserved names are
        // compared without regard to case.
        QTest::newRow("history") << "History" << "The name \"History\" is kept for the program's own settings.";
        // "size" is a top-level key of the window layout.
        QTest::newRow("window size") << "size" << "The name \"size\" is kept for the program's own settings.";
    }
    void refusedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        ProfileDialog d(settings.data(), nullptr);
        child<QLineEdit>(d, "profileLineEdit")->setText(name);
        ModalAnswerer answerer(ModalAnswerer::clicking(QMessageBox::Ok));
        button(d, "savePushButton")->click();
        QCOMPARE(answerer.seen, QStringList({ reason + "|" }));
        // The refusal is dismissed with Ok, and the dialog neither accepts nor closes.
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    void load()
    {
        {
            ProfileDialog d(settings.data(), nullptr);
            // With no selection, Load does nothing.
            button(d, "loadPushButton")->click(); // nothing selected
            QCOMPARE(d.result(), int(QDialog::Rejected));
            select(d, "survey");
            button(d, "loadPushButton")->click();
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(d.action(), QString("load"));
            QCOMPARE(d.profileName(), QString("survey"));
        }
        ProfileDialog d(settings.data(), nullptr);
        auto* list = child<QListWidget>(d, "profileListWidget");
        // A double click loads the item at once. Row 0 is "harbour".
        emit list->itemDoubleClicked(list->item(0));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.action(), QString("load"));
        QCOMPARE(d.profileName(), QString("harbour"));
    }

    // Keyboard only: arrows pick a profile and Enter loads it; a typed name
    // and Enter saves.
    void keyboard_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::newRow("pick and load") << "" << "load" << "survey";
        QTest::newRow("type and save") << "dock" << "save" << "dock";
    }
    void keyboard()
    {
        QFETCH(QString, typed);
        QFETCH(QString, action);
        QFETCH(QString, name);
        ProfileDialog d(settings.data(), nullptr);
        // Key events reach the focused widget only once the dialog is shown and active.
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QWidget* target = typed.isEmpty() ? static_cast<QWidget*>(child<QListWidget>(d, "profileListWidget"))
                                          : child<QLineEdit>(d, "profileLineEdit");
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        if (typed.isEmpty()) {
            // Starting with no current item, the two presses end on the second row, "survey".
            QTest::keyClick(target, Qt::Key_Down);
            QTest::keyClick(target, Qt::Key_Down);
            QVERIFY(button(d, "loadPushButton")->isEnabled());
        } else {
            QTest::keyClicks(target, typed);
        }
        // Return loads when the list has focus and saves when the name field has focus.
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.action(), action);
        QCOMPARE(d.profileName(), name);
    }

    void deleting_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("yes") << QMessageBox::Yes;
        QTest::newRow("no") << QMessageBox::No;
    }
    void deleting()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        const bool yes = answer == QMessageBox::Yes;
        ProfileDialog d(settings.data(), nullptr);
        select(d, "harbour");
        ModalAnswerer answerer(ModalAnswerer::clicking(answer));
        button(d, "deletePushButton")->click();
        QCOMPARE(answerer.seen, QStringList({ "Are you sure you want to delete this profile?|" }));
        // Only the answer decides whether the group is removed from the settings.
        QCOMPARE(settings->childGroups().contains("harbour"), !yes);
        QCOMPARE(listed(d), yes ? QStringList({ "survey" }) : QStringList({ "harbour", "survey" }));
        // Either way the selection is cleared, so Load and Delete become disabled and the dialog
        // stays open.
        QVERIFY(!child<QListWidget>(d, "profileListWidget")->currentItem());
        QVERIFY(!button(d, "loadPushButton")->isEnabled());
        QVERIFY(!button(d, "deletePushButton")->isEnabled());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(settings->childGroups().contains("survey"));
    }
};

QTEST_MAIN(ProfileDialogTest)
#include "tst_profiledialog.moc"
