/*
 * Tests the options menu of Form2, the Dialogs helper and how Form1 wires them together. Tests
 * that drive real widgets use FormFixture together with whenModalOpens, which hands a callback the
 * window that opens next while the triggering call is still blocked. The other tests use
 * FakePlatform and FakeWindow, which append each hide, show, message, unload and end to one shared
 * log. That log lets the order of steps be compared as a plain string list.
 */
#include "ui/dialogs.h"
#include "fakeplatform.h"
#include "ui/form2.h"
#include "formfixture.h"
#include "modalhelper.h"
#include "platform/platformerror.h"
#include "platform/twips.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// Both enums serve as QTest data columns and in QCOMPARE, which needs them registered as
// metatypes.
Q_DECLARE_METATYPE(MessageStyle)
Q_DECLARE_METATYPE(Answer)

class TestOptionsMenu : public QObject
{
    Q_OBJECT
private slots:
    void menuEntriesInOrder();
    void formTwoIsMadeOnFirstNeedAndNeverShown();
    void pressOnOptionsPopsUpTheMenu_data();
    void pressOnOptionsPopsUpTheMenu();
    void choosingAboutShowsItAndBringsTheWindowBack();
    void onlyTheLeftButtonChoosesAnEntry_data();
    void onlyTheLeftButtonChoosesAnEntry();
    void dialogs_data();
    void dialogs();
    void aboutTextExactly();
    void thanksNoteShape();
    void exitConfirmation_data();
    void exitConfirmation();
    void failingExitBoxCountsAsNo();
    void enterAnswersNoInTheRealBox();
};

void TestOptionsMenu::menuEntriesInOrder()
{
    Form2 form2;
    const QList<QAction *> actions = form2.mnuFormYAY()->actions();
    QStringList names, captions;
    for (QAction *action : actions) {
        names.append(action->objectName());
        captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    // Object names are compared exactly as spelled, including the one beginning "nmu". Separators
    // are recorded as "-" in the captions list.
    QCOMPARE(names, (QStringList{"mnuAbout", "mnuSpace", "mnuLinkBrackenfold", "mnuMyNotes", "nmuSpacer2",
                                 "mnuNewDirectory", "mnuStartLevel", "mnuExit"}));
    QCOMPARE(captions, (QStringList{"About", "-", "Link To Brackenfold", "Quillon's Notes", "-", "New Directory",
                                    "Start This Level (DblClick)", "Exit ?"}));
    QCOMPARE(form2.mnuFormYAY()->title(), QStringLiteral("FormYAY"));
    QCOMPARE(form2.mnuFormYAY()->objectName(), QStringLiteral("mnuFormYAY"));
    QVERIFY(!form2.mnuFormYAY()->defaultAction());
}

// The form's form2() accessor creates Form2 on its first call and returns that same object
// afterwards, and the form stays hidden. The count is taken over top-level widgets, so a second
// instance would show up.
void TestOptionsMenu::formTwoIsMadeOnFirstNeedAndNeverShown()
{
    FormFixture fixture;
    const auto formTwos = [] {
        int count = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            count += widget->objectName() == u"Form2";
        return count;
    };
    QCOMPARE(formTwos(), 0);
    Form2 &first = fixture.form->form2();
    QCOMPARE(&fixture.form->form2(), &first);
    QCOMPARE(formTwos(), 1);
    QVERIFY(!first.isVisible());
    QCOMPARE(first.windowTitle(), QStringLiteral("Form2"));
}

void TestOptionsMenu::pressOnOptionsPopsUpTheMenu_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

// Any mouse button pressed on Label4 opens the menu. The menu is placed at (750, 3900) twips in
// form coordinates, mapped to the screen.
void TestOptionsMenu::pressOnOptionsPopsUpTheMenu()
{
    QFETCH(Qt::MouseButton, button);
    FormFixture fixture;
    Form1 &form = *fixture.form;
    QVERIFY(fixture.loadAndShow());
    QPoint menuAt;
    int hoverLeft = -1;
    whenModalOpens(
        [&](QWidget *menu) {
            menuAt = menu->pos();
            // Read while the menu is still open: Picture14 has moved to 480 twips. After the
            // release it must be back at 0.
            hoverLeft = form.control(QStringLiteral("Picture14"))->x();
            // Closing without a choice must leave the form visible and no modal window behind.
            menu->close(); // closed without a choice
        },
        true);
    QTest::mousePress(form.control(QStringLiteral("Label4")), button, {}, QPoint(5, 5));
    QCOMPARE(menuAt, form.mapToGlobal(QPoint(Twips::toPixels(750), Twips::toPixels(3900))));
    QCOMPARE(hoverLeft, Twips::toPixels(480));
    QVERIFY(form.isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    QTest::mouseRelease(form.control(QStringLiteral("Label4")), button, {}, QPoint(5, 5));
    QCOMPARE(form.control(QStringLiteral("Picture14"))->x(), 0);
}

void TestOptionsMenu::choosingAboutShowsItAndBringsTheWindowBack()
{
    FormFixture fixture;
    Form1 &form = *fixture.form;
    QVERIFY(fixture.loadAndShow());
    const QPoint place = form.pos();
    QString title;
    bool hiddenMeanwhile = false;
    whenModalOpens(
        [&](QWidget *menu) {
            // The inner callback is registered only after the menu has opened, so it catches the
            // box that the triggered entry opens, not the menu itself.
            whenModalOpens([&](QWidget *box) {
                title = box->windowTitle();
                hiddenMeanwhile = !form.isVisible();
                static_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
            });
            menu->findChild<QAction *>(QStringLiteral("mnuAbout"))->trigger();
            menu->close();
        },
        true);
    QTest::mousePress(form.control(QStringLiteral("Label4")), Qt::LeftButton, {}, QPoint(5, 5));
    // QTRY_COMPARE allows for the box opening only after the menu's own loop has returned.
    QTRY_COMPARE(title, QStringLiteral("About Brackenfold's Tarnwick"));
    QVERIFY(hiddenMeanwhile);
    QVERIFY(form.isVisible());
    QCOMPARE(form.pos(), place);
    // After the box the form must be back at its old place and still stay on top.
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
}

void TestOptionsMenu::onlyTheLeftButtonChoosesAnEntry_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("left") << Qt::LeftButton << true;
    QTest::newRow("right") << Qt::RightButton << false;
    QTest::newRow("middle") << Qt::MiddleButton << false;
}

// Form2::chosen must fire exactly once for a left click on an entry, and never for the other
// buttons.
void TestOptionsMenu::onlyTheLeftButtonChoosesAnEntry()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, chosen);
    Form2 form2;
    QList<MenuCommand> commands;
    connect(&form2, &Form2::chosen, this, [&](MenuCommand command) { commands << command; });
    QMenu *menu = form2.mnuFormYAY();
    menu->popup(QPoint(100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const QRect entry = menu->actionGeometry(menu->findChild<QAction *>(QStringLiteral("mnuNewDirectory")));
    // The pointer is moved first so that the entry is hovered before the press.
    QTest::mouseMove(menu, entry.center());
    QTest::mousePress(menu, button, {}, entry.center());
    QTest::mouseRelease(menu, button, {}, entry.center());
    QCOMPARE(commands, chosen ? QList<MenuCommand>{MenuCommand::NewDirectory} : QList<MenuCommand>());
    menu->close();
}

void TestOptionsMenu::dialogs_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("title");
    QTest::addColumn<MessageStyle>("style");

    QTest::newRow("About") << 0 << "About Brackenfold's Tarnwick" << MessageStyle::Ok;
    QTest::newRow("thanks") << 1 << "My special thanks!" << MessageStyle::Ok;
    QTest::newRow("exit") << 2 << "Exit Program for real?" << MessageStyle::YesNoDefaultNo;
}

// Each dialog hides the form, shows one message with the row's title and style, then shows the
// form again.
void TestOptionsMenu::dialogs()
{
    QFETCH(int, which);
    QFETCH(QString, title);
    QFETCH(MessageStyle, style);
    FakePlatform platform;
    FakeWindow form(platform.log);
    Dialogs dialogs(platform, form);
    // Each launcher is indexed by the row's which column, 0 to 2, in the same order as the data
    // rows.
    const std::array<std::function<void()>, 3> open{[&] { dialogs.showAbout(); }, [&] { dialogs.showThanks(); },
                                                     [&] { dialogs.confirmExit(); }};
    open[which]();
    // The messages list of the fake keeps each shown box, so first() is the only one opened here.
    QCOMPARE(platform.log, (QStringList{"hide", "message:" + title, "show"}));
    QCOMPARE(platform.messages.first().style, style);
    QVERIFY(form.visible);
}

// The about text uses carriage returns only. Split on them, index 0 is the heading, 1 and 4 to 6
// hold text, and 2 and 3 are blank.
void TestOptionsMenu::aboutTextExactly()
{
    const QString text = Dialogs::aboutText();
    QVERIFY(text.startsWith(QStringLiteral("   Quillon's ''Brackenfold Tarnwick'\r")));
    // A line feed would show as an extra break, since the real box turns each carriage return into
    // a new line.
    QVERIFY(!text.contains(u'\n'));
    QVERIFY(text.endsWith(u'\r'));
    const QStringList lines = text.split(u'\r');
    QCOMPARE(lines.size(), 8); // five lines and the empty text after the last return
    QVERIFY(!lines[1].isEmpty());
    QCOMPARE(lines[2], QString());
    QCOMPARE(lines[3], QString());
    for (int i = 4; i <= 6; ++i)
        QVERIFY(!lines[i].isEmpty());
    QCOMPARE(lines[7], QString());
}

// The thanks note is a single line, and the parentheses are counted in matching pairs.
void TestOptionsMenu::thanksNoteShape()
{
    const QString text = Dialogs::thanksText();
    QVERIFY(!text.contains(u'\r') && !text.contains(u'\n'));
    QCOMPARE(text.count(u'('), 8); // six people, the map makers and the developer, each with a remark
    QCOMPARE(text.count(u')'), 8);
}

void TestOptionsMenu::exitConfirmation_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QStringList>("log");

    // With Yes the log goes on to unload and end and never shows the form again.
    QTest::newRow("Yes ends the program") << Answer::Yes << QStringList{"hide", "message:Exit Program for real?", "unload", "end"};
    QTest::newRow("No comes back") << Answer::No << QStringList{"hide", "message:Exit Program for real?", "show"};
    // Any answer other than Yes, here Ok, takes the same path as No.
    QTest::newRow("any other answer is No") << Answer::Ok << QStringList{"hide", "message:Exit Program for real?", "show"};
}

void TestOptionsMenu::exitConfirmation()
{
    QFETCH(Answer, answer);
    QFETCH(QStringList, log);
    FakePlatform platform;
    FakeWindow form(platform.log);
    // The fake box returns the queued answers in turn.
    platform.messageAnswers = {answer};
    // Ending the program may surface as ProgramEnded. It is caught here so that the log can still
    // be compared.
    try {
        Dialogs(platform, form).confirmExit();
    } catch (const ProgramEnded &) {
    }
    QCOMPARE(platform.log, log);
    QCOMPARE(platform.messages.first().prompt, QStringLiteral("Are you sure that you want to EXIT Unreal Tarnwick?"));
}

// A box that cannot be shown throws PlatformError. confirmExit must absorb it, log no message and
// show the form again, as for No.
void TestOptionsMenu::failingExitBoxCountsAsNo()
{
    class FailingBoxes : public FakePlatform
    {
    public:
        Answer showMessage(const QString &, MessageStyle, const QString &) override { throw PlatformError(PlatformError::Kind::Refused, QStringLiteral("no box")); }
    } platform;
    FakeWindow form(platform.log);
    Dialogs(platform, form).confirmExit();
    QCOMPARE(platform.log, (QStringList{"hide", "show"}));
}

// The real exit box defaults to No, so pressing Enter keeps the program running and the form
// visible. Command2 is the button that asks.
void TestOptionsMenu::enterAnswersNoInTheRealBox()
{
    FormFixture fixture;
    Form1 &form = *fixture.form;
    QVERIFY(fixture.loadAndShow());
    QString prompt;
    whenModalOpens([&](QWidget *box) {
        prompt = static_cast<QMessageBox *>(box)->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    static_cast<QPushButton *>(form.control(QStringLiteral("Command2")))->click();
    QCOMPARE(prompt, QStringLiteral("Are you sure that you want to EXIT Unreal Tarnwick?"));
    QVERIFY(form.isVisible());
}

QTEST_MAIN(TestOptionsMenu)
#include "tst_optionsmenu.moc"
