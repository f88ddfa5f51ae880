/*
 * Tests the indicator pictures on the form, whose left edge, in twips, shows or hides a hover or a
 * selected bullet. Some tests drive an Indicators object alone through record, which collects each
 * (picture, left) move its callback reports in order. The rest build a FormFixture, send mouse
 * moves or click radio buttons, and read each picture's place back through left. The hover
 * pictures Picture5, Picture7, Picture8, Picture9 and Picture14 belong to Option1, Option2,
 * Option3, Option5 and Label4, as the data rows show. Picture6, Picture10, Picture11 and Picture12
 * are the selected pictures moved by clicks on the four options.
 */
#include "formfixture.h"
#include "ui/indicators.h"
#include "platform/twips.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>

using Moves = QList<QPair<QString, int>>;
// QFETCH can only carry a data column whose type is a registered metatype, and Moves is a list of
// pairs.
Q_DECLARE_METATYPE(Moves)

namespace {

// No form is involved: the callback only appends, so the returned list is exactly the moves
// Indicators asked for, in the order it asked.
Moves record(const std::function<void(Indicators &)> &handler)
{
    Moves moves;
    Indicators indicators([&moves](const QString &picture, int left) { moves.append({picture, left}); });
    handler(indicators);
    return moves;
}

} // namespace

class TestIndicators : public QObject
{
    Q_OBJECT
private slots:
    void moveHandlersWriteFiveHoverImages_data();
    void moveHandlersWriteFiveHoverImages();
    void clicksMoveSelectedImages_data();
    void clicksMoveSelectedImages();
    void optionsPressAndRelease();
    void noSelectedImageAtStart();
    void hoverThenSelectOnTheWindow();
    void moveOverControlWithoutHandlerChangesNothing_data();
    void moveOverControlWithoutHandlerChangesNothing();
    void deathMatchClickLeavesOptionsHover();
    void optionsRowNeverShowsSelectedImage();
    void imagesAreDecodedOnce();

private:
    // Converts the control's x in pixels back to twips, so the expectations can be written in the
    // form's own units (480, 4800); int() drops any fraction.
    static int left(Form1 &form, const char *picture) { return int(Twips::fromPixels(form.control(QLatin1String(picture))->x())); }
    static void moveOver(QWidget *widget)
    {
        // The event has no buttons, and its global point is mapped from the same local (2, 2), so
        // a handler reading either point sees the widget.
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                         Qt::NoButton, {});
        // sendEvent delivers at once, without the event loop, so the next line already sees the
        // handler's moves.
        QApplication::sendEvent(widget, &move);
    }
};

void TestIndicators::moveHandlersWriteFiveHoverImages_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QList<int>>("lefts");

    // Each control's row puts its own hover picture at 480 and the other four at 0, while a move
    // over the window itself sets all five to 0.
    QTest::newRow("Death Match") << "Option1" << QList<int>{480, 0, 0, 0, 0};
    QTest::newRow("Dark Match") << "Option2" << QList<int>{0, 480, 0, 0, 0};
    QTest::newRow("Real CTF") << "Option3" << QList<int>{0, 0, 480, 0, 0};
    QTest::newRow("All Levels") << "Option5" << QList<int>{0, 0, 0, 480, 0};
    QTest::newRow("Options") << "Label4" << QList<int>{0, 0, 0, 0, 480};
    QTest::newRow("window surface") << "Form1" << QList<int>{0, 0, 0, 0, 0};
}

void TestIndicators::moveHandlersWriteFiveHoverImages()
{
    QFETCH(QString, control);
    QFETCH(QList<int>, lefts);
    const QStringList pictures{"Picture5", "Picture7", "Picture8", "Picture9", "Picture14"};
    // On the real window, whatever was shown before.
    FormFixture fixture;
    // All five start at 480 here, so a handler that hides a picture must visibly move it to 0;
    // without this, the window row could not tell hiding from doing nothing.
    for (const QString &picture : pictures)
        fixture.form->setControlLeft(picture, 480);
    if (control == u"Form1")
        moveOver(fixture.form.get());
    else
        moveOver(fixture.form->control(control));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(left(*fixture.form, qPrintable(pictures[i])), lefts[i]);
}

void TestIndicators::clicksMoveSelectedImages_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<Moves>("moves");

    // Death Match names no Picture14: clicking Option1 leaves the options hover where it is (see
    // deathMatchClickLeavesOptionsHover), while the other rows expect it at 0.
    QTest::newRow("Death Match") << "Option1"
                                 << Moves{{"Picture6", 480}, {"Picture10", 0}, {"Picture11", 0}, {"Picture12", 0}};
    QTest::newRow("Dark Match") << "Option2"
                                << Moves{{"Picture14", 0}, {"Picture6", 0}, {"Picture10", 480}, {"Picture11", 0},
                                         {"Picture12", 0}};
    QTest::newRow("Real CTF") << "Option3"
                              << Moves{{"Picture6", 0}, {"Picture10", 0}, {"Picture11", 480}, {"Picture12", 0},
                                       {"Picture14", 0}};
    QTest::newRow("All Levels") << "Option5"
                                << Moves{{"Picture6", 0}, {"Picture10", 0}, {"Picture11", 0}, {"Picture12", 480},
                                         {"Picture14", 0}};
}

void TestIndicators::clicksMoveSelectedImages()
{
    QFETCH(QString, option);
    QFETCH(Moves, moves);
    FormFixture fixture;
    fixture.form->load();
    static_cast<QRadioButton *>(fixture.form->control(option))->click();
    for (const auto &[picture, place] : moves)
        QCOMPARE(left(*fixture.form, qPrintable(picture)), place);
}

void TestIndicators::optionsPressAndRelease()
{
    // Each call makes exactly one move: pressing shows Picture14 at 480, releasing puts it back at
    // 0.
    QCOMPARE(record([](Indicators &indicators) { indicators.optionsPressed(); }), (Moves{{"Picture14", 480}}));
    QCOMPARE(record([](Indicators &indicators) { indicators.optionsReleased(); }), (Moves{{"Picture14", 0}}));
}

void TestIndicators::noSelectedImageAtStart()
{
    FormFixture fixture;
    fixture.form->load();
    // After load, every selected picture waits at 4800, every hover picture at 0, and the normal
    // bullets stand at 480.
    for (const char *selected : {"Picture6", "Picture10", "Picture11", "Picture12", "Picture15"})
        QCOMPARE(left(*fixture.form, selected), 4800);
    for (const char *hover : {"Picture5", "Picture7", "Picture8", "Picture9", "Picture14"})
        QCOMPARE(left(*fixture.form, hover), 0);
    for (const char *normal : {"Picture1", "Picture2", "Picture3", "Picture4", "Picture13"})
        QCOMPARE(left(*fixture.form, normal), 480);
}

void TestIndicators::hoverThenSelectOnTheWindow()
{
    FormFixture fixture;
    Form1 &form = *fixture.form;
    form.load();
    moveOver(form.control(QStringLiteral("Option1")));
    QCOMPARE(left(form, "Picture5"), 480);
    // No move over the window comes between the two rows, so Option3's handler itself must hide
    // Picture5.
    moveOver(form.control(QStringLiteral("Option3"))); // straight from one row to the next
    QCOMPARE(left(form, "Picture5"), 0);
    QCOMPARE(left(form, "Picture8"), 480);
    static_cast<QRadioButton *>(form.control(QStringLiteral("Option2")))->click();
    // The click also rewrites Label3's count, which for the fixture's folder reads one Dark Match
    // level.
    QCOMPARE(left(form, "Picture10"), 480);
    QCOMPARE(static_cast<QLabel *>(form.control(QStringLiteral("Label3")))->text(),
             QStringLiteral("1 Dark Match levels here."));
}

void TestIndicators::moveOverControlWithoutHandlerChangesNothing_data()
{
    QTest::addColumn<QString>("control");
    for (const char *name : {"Label1", "Label2", "Label3", "Picture7", "Picture2", "Dir1", "File1", "List1"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestIndicators::moveOverControlWithoutHandlerChangesNothing()
{
    QFETCH(QString, control);
    FormFixture fixture;
    // A hover is set first, so a control that cleared the indicators would be seen to move
    // Picture7.
    moveOver(fixture.form->control(QStringLiteral("Option2")));
    QCOMPARE(left(*fixture.form, "Picture7"), 480);
    QWidget *target = fixture.form->control(control);
    // A scroll area receives mouse events on its viewport, so the move is sent there, where a real
    // pointer would land.
    if (auto *view = qobject_cast<QAbstractScrollArea *>(target))
        target = view->viewport();
    moveOver(target);
    QCOMPARE(left(*fixture.form, "Picture7"), 480);
}

void TestIndicators::deathMatchClickLeavesOptionsHover()
{
    FormFixture fixture;
    fixture.form->load();
    // Picture14 is placed by hand, since only an options press or hover puts it at 480.
    fixture.form->setControlLeft(QStringLiteral("Picture14"), 480);
    static_cast<QRadioButton *>(fixture.form->control(QStringLiteral("Option1")))->click();
    QCOMPARE(left(*fixture.form, "Picture14"), 480);
    static_cast<QRadioButton *>(fixture.form->control(QStringLiteral("Option3")))->click();
    QCOMPARE(left(*fixture.form, "Picture14"), 0);
}

void TestIndicators::optionsRowNeverShowsSelectedImage()
{
    FormFixture fixture;
    fixture.form->load();
    for (const char *option : {"Option1", "Option2", "Option3", "Option5"}) {
        static_cast<QRadioButton *>(fixture.form->control(QLatin1String(option)))->click();
        // Checked after every click, so no option ever brings the options row's selected picture
        // in from 4800.
        QCOMPARE(left(*fixture.form, "Picture15"), 4800);
    }
}

void TestIndicators::imagesAreDecodedOnce()
{
    FormFixture fixture;
    // The five copies of each bullet share one decoded image.
    const auto key = [&](const char *picture) {
        // Equal cache keys mean the pixmaps share one decoded image.
        return static_cast<QLabel *>(fixture.form->control(QLatin1String(picture)))->pixmap().cacheKey();
    };
    QCOMPARE(key("Picture1"), key("Picture13"));
    QCOMPARE(key("Picture5"), key("Picture14"));
    QCOMPARE(key("Picture6"), key("Picture15"));
    // Different bullets must not share an image, or the equal keys above would prove nothing.
    QVERIFY(key("Picture1") != key("Picture5"));
}

QTEST_MAIN(TestIndicators)
#include "tst_indicators.moc"
