/*
 * Builds the main window from controlTable and checks each control's place, text, font, colour,
 * stacking and tab order. It also checks what screen readers are told, and that the option texts
 * fit their places. Other tests cover the outline mask and the one-pixel shape borders drawn
 * inside it, centring on the screen, and dragging the window by pressing its bare surface. The
 * last tests read the raw bytes of the artwork and icon files. Most tests build a fresh
 * FormFixture, and some also call load and show, which shape, fill and place the window. The data
 * functions take their rows from controlTable itself, so a new row there becomes a new test row.
 */
#include "ui/controltable.h"
#include "formfixture.h"
#include "ui/formshaper.h"
#include "ui/placement.h"
#include "platform/twips.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>

// The main window as the control table builds it, its outline, placement and dragging.
class TestForm1 : public QObject
{
    Q_OBJECT
private slots:
    void controlsFollowTheTable_data();
    void controlsFollowTheTable();
    void windowProperties();
    void windowedControlsStackInTableOrder();
    void tabOrderFollowsTheTable();
    void tabEntersTheGroupAtItsSelectedOption_data();
    void tabEntersTheGroupAtItsSelectedOption();
    void startState();
    void artworkIsDrawnForTheScreen();
    void picturesSayWhatTheyShow_data();
    void picturesSayWhatTheyShow();
    void optionTextsFitTheirPlaces_data();
    void optionTextsFitTheirPlaces();
    void captionsShowTheirTextAsItIs_data();
    void captionsShowTheirTextAsItIs();
    void loadShapesRaisesAndFillsTheWindow();
    void outlineIsTheTwoRoundedRectangles_data();
    void outlineIsTheTwoRoundedRectangles();
    void shapeBordersShowOnAllFourSides_data();
    void shapeBordersShowOnAllFourSides();
    void centring_data();
    void centring();
    void pressOnSurfaceDrags_data();
    void pressOnSurfaceDrags();
    void pressOnAControlNeverDrags_data();
    void pressOnAControlNeverDrags();
    void dragByHandFollowsTheMouse();
    void artworkFormats_data();
    void artworkFormats();
    void iconIsOne24BitImage();
};

// One row per control that is not a shape; shapes are checked through FormShaper and the grabbed
// window instead.
void TestForm1::controlsFollowTheTable_data()
{
    QTest::addColumn<QString>("name");
    for (const ControlRow &row : controlTable) {
        if (row.kind != ControlKind::Shape)
            QTest::newRow(row.name) << QString::fromLatin1(row.name);
    }
}

void TestForm1::controlsFollowTheTable()
{
    QFETCH(QString, name);
    FormFixture fixture;
    const ControlRow &row = controlRow(name);
    QWidget *widget = fixture.form->control(name);
    QVERIFY(widget);
    QCOMPARE(widget->objectName(), name);
    QCOMPARE(widget->parentWidget(), fixture.form.get());
    // The table holds twips and the widget holds pixels; left, top, width and height are each
    // converted separately.
    QCOMPARE(widget->geometry(), QRect(Twips::toPixels(row.left), Twips::toPixels(row.top),
                                       Twips::toPixels(row.width), Twips::toPixels(row.height)));
    QCOMPARE(widget->toolTip(), QString::fromUtf8(row.toolTip));
    // Only labels of the Label kind are compared by text: pictures are QLabels too, but they carry
    // no caption.
    if (auto *label = qobject_cast<QLabel *>(widget); label && row.kind == ControlKind::Label)
        QCOMPARE(label->text(), QString::fromUtf8(row.text));
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        QCOMPARE(button->text(), QString::fromUtf8(row.text));
    // A table font size of zero or less is not checked.
    if (row.fontPoints > 0)
        QCOMPARE(widget->font().pointSizeF(), row.fontPoints);
    // Colours as 0x00BBGGRR: the sage of the options and status lines, the lists' light grey.
    const QHash<quint32, QColor> backs{{Colour::Sage, QColor(89, 135, 113)}, {Colour::LightGrey, QColor(224, 224, 224)}};
    // A coloured row must use one of the two known colours, and autoFillBackground must be on, or
    // a child widget's palette background is not painted.
    if (row.back != Colour::Default) {
        QVERIFY(backs.contains(row.back));
        QCOMPARE(widget->palette().color(widget->backgroundRole()), backs.value(row.back));
        QVERIFY(widget->autoFillBackground());
    }
    // Every control keeps its mouse events from being passed on to the window beneath it.
    QVERIFY(widget->testAttribute(Qt::WA_NoMousePropagation));
    if (row.kind == ControlKind::Picture) {
        const auto *picture = qobject_cast<QLabel *>(widget);
        QCOMPARE(picture->pixmap().size(), QSize(17, 17));
    }
}

void TestForm1::windowProperties()
{
    FormFixture fixture;
    Form1 &form = *fixture.form;
    QCOMPARE(form.windowTitle(), QString::fromUtf8("Unreal \u00AE Tarnwick"));
    QCOMPARE(form.size(), QSize(336, 361));
    // Equal minimum and maximum sizes make the window's size fixed.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!(form.windowFlags() & Qt::WindowMinMaxButtonsHint));
    QCOMPARE(form.font().family(), QStringLiteral("Arial"));
    QCOMPARE(form.font().pointSizeF(), 8.25);
    QCOMPARE(form.windowIcon().availableSizes().value(0), QSize(32, 32));
    // Before load() the window sits at the origin; load() centres it, as
    // loadShapesRaisesAndFillsTheWindow shows.
    QCOMPARE(form.pos(), QPoint(0, 0));
}

void TestForm1::windowedControlsStackInTableOrder()
{
    FormFixture fixture;
    const QObjectList stack = fixture.form->children(); // bottom first
    // Walks the table from its first row. Each windowed control must sit lower in the stack than
    // the one before it, so the first row is the topmost. Labels are only required to lie beneath
    // all of them.
    int above = INT_MAX;
    int highestLabel = -1;
    for (const ControlRow &row : controlTable) {
        if (row.kind == ControlKind::Shape)
            continue;
        const int index = int(stack.indexOf(fixture.form->control(QString::fromLatin1(row.name))));
        if (row.kind == ControlKind::Label) {
            highestLabel = std::max(highestLabel, index);
            continue;
        }
        QVERIFY2(index < above, row.name);
        above = index;
    }
    QVERIFY(highestLabel < above); // every label beneath every windowed control
}

void TestForm1::tabOrderFollowsTheTable()
{
    FormFixture fixture;
    QStringList chain;
    QWidget *current = fixture.form->control(QStringLiteral("Command1"));
    // Takes eight steps along the focus chain from Command1. It skips widgets that take no focus
    // and widgets without a name, so only named, focusable controls are listed.
    for (int i = 0; i < 8; ++i) {
        chain.append(current->objectName());
        current = current->nextInFocusChain();
        while (current->focusPolicy() == Qt::NoFocus || !current->objectName().size())
            current = current->nextInFocusChain();
    }
    QCOMPARE(chain, (QStringList{"Command1", "Option1", "Option2", "Option3", "Option5", "Dir1", "File1", "Command2"}));
}

void TestForm1::tabEntersTheGroupAtItsSelectedOption_data()
{
    QTest::addColumn<QString>("selected");
    // Option5 is the option checked at start, as startState checks.
    QTest::newRow("all levels, as at start") << "Option5";
    QTest::newRow("dark match") << "Option2";
    QTest::newRow("death match") << "Option1";
}

void TestForm1::tabEntersTheGroupAtItsSelectedOption()
{
    QFETCH(QString, selected);
    FormFixture fixture;
    QVERIFY(fixture.loadAndShow());
    Form1 &form = *fixture.form;
    QApplication::setActiveWindow(&form);
    static_cast<QRadioButton *>(form.control(selected))->click();
    QWidget *command1 = form.control(QStringLiteral("Command1"));
    command1->setFocus(Qt::OtherFocusReason);
    // From Command1, Tab enters the options at the checked one rather than the first. A second Tab
    // leaves the group for Dir1, and Backtab comes back to the checked option.
    QTest::keyClick(command1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.control(selected));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.control(QStringLiteral("Dir1")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), form.control(selected));
}

void TestForm1::captionsShowTheirTextAsItIs_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    // Each text holds something a label could interpret instead of showing it: an entity, tags, or
    // an & that a button would take as a mnemonic.
    QTest::newRow("entity") << "Label1" << "Location of Maps: C:\\R&amp;D";
    QTest::newRow("markup") << "Label2" << "c:\\<b>bold</b>\\maps";
    QTest::newRow("ampersand") << "Label3" << "3 maps in R&D";
}

// What a screen reader is given is what the window shows.
void TestForm1::captionsShowTheirTextAsItIs()
{
    QFETCH(QString, caption);
    QFETCH(QString, text);
    FormFixture fixture;
    auto *label = qobject_cast<QLabel *>(fixture.form->control(caption));
    dynamic_cast<Caption *>(label)->setText(text);
    // The accessible name must equal the text exactly, so none of these texts may be rendered as
    // markup.
    QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), text);
}

void TestForm1::optionTextsFitTheirPlaces_data()
{
    QTest::addColumn<QString>("option");
    for (const ControlRow &row : controlTable) {
        if (row.kind == ControlKind::OptionButton)
            QTest::newRow(row.name) << QString::fromLatin1(row.name);
    }
}

// Run at several scales too (see CMakeLists.txt): the text must fit at every one.
void TestForm1::optionTextsFitTheirPlaces()
{
    QFETCH(QString, option);
    FormFixture fixture;
    auto *button = qobject_cast<QRadioButton *>(fixture.form->control(option));
    QStyleOptionButton style;
    style.initFrom(button);
    style.text = button->text();
    // The area the style gives the text beside the radio indicator, for this button's own font and
    // size.
    const QRect room = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &style, button);
    // A trailing blank ("Death Match ") shows nothing.
    const int needed = button->fontMetrics().horizontalAdvance(button->text().trimmed());
    // The text area must start at least 17 pixels in, the width of the 17-by-17 pictures, and must
    // end inside the button. The trimmed text must also fit within it.
    QVERIFY2(room.left() >= 17, "the text starts under the bullet");
    QVERIFY2(room.right() < button->width(), qPrintable(QStringLiteral("room ends at %1").arg(room.right())));
    QVERIFY2(needed <= room.width(), qPrintable(QStringLiteral("%1 px of text in %2 px").arg(needed).arg(room.width())));
}

void TestForm1::picturesSayWhatTheyShow_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("name");

    // Each option has a picture per state; Death Match has Picture1, Picture5 and Picture6. The
    // name gives both the option and the state, so a screen reader can tell the pictures apart.
    QTest::newRow("Death Match, selected") << "Picture6" << "Death Match selected";
    QTest::newRow("Death Match, under the pointer") << "Picture5" << "Death Match under the pointer";
    QTest::newRow("Death Match, plain") << "Picture1" << "Death Match not selected";
    QTest::newRow("Real CTF, selected") << "Picture11" << "Real CTF selected";
    QTest::newRow("All Levels, plain") << "Picture4" << "All Levels not selected";
    QTest::newRow("Options, under the pointer") << "Picture14" << "Options under the pointer";
}

void TestForm1::picturesSayWhatTheyShow()
{
    QFETCH(QString, picture);
    QFETCH(QString, name);
    FormFixture fixture;
    QWidget *control = fixture.form->control(picture);
    QCOMPARE(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name), name);
}

// Run at 2x too (see CMakeLists.txt): a denser screen gets the artwork drawn at 2x, shown
// pixel for pixel, not the 1x pictures scaled up.
void TestForm1::artworkIsDrawnForTheScreen()
{
    FormFixture fixture;
    const qreal screenRatio = fixture.form->devicePixelRatioF();
    // Any ratio above 1 gets the 2x artwork, so a 1.25 screen uses ratio 2.
    const int ratio = screenRatio > 1 ? 2 : 1;
    for (const ControlRow &row : controlTable) {
        if (row.kind != ControlKind::Picture)
            continue;
        const QPixmap bullet = qobject_cast<QLabel *>(fixture.form->control(QLatin1String(row.name)))->pixmap();
        // The pixmaps carry the ratio, so their device size is 17 by 17 at 1x and 34 by 34 at 2x.
        QCOMPARE(bullet.devicePixelRatio(), qreal(ratio));
        QCOMPARE(bullet.size(), QSize(17, 17) * ratio);
    }
    if (screenRatio != ratio)
        return; // at 1.25x the 2x pictures are scaled down: nothing to compare pixel for pixel
    const QString source = ratio > 1 ? QStringLiteral(":/artwork/background@2x.jpg") : QStringLiteral(":/artwork/background.jpg");
    const QImage drawn = QImage(source).convertToFormat(QImage::Format_RGB32);
    const QImage shown = fixture.form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // At 2x the area becomes (200, 40, 200, 80), and the same pixels are compared in the window
    // grab and in the source image.
    const QRect title(100 * ratio, 20 * ratio, 100 * ratio, 40 * ratio); // lettering, no control on it
    QCOMPARE(shown.copy(title), drawn.copy(title));
}

void TestForm1::startState()
{
    FormFixture fixture;
    // At start only Option5 is checked, File1 lists *.unr files, and List1 sits at 10000 twips
    // from the top.
    const auto *all = static_cast<QRadioButton *>(fixture.form->control(QStringLiteral("Option5")));
    QVERIFY(all->isChecked());
    for (const char *other : {"Option1", "Option2", "Option3"})
        QVERIFY(!static_cast<QRadioButton *>(fixture.form->control(QLatin1String(other)))->isChecked());
    auto *file1 = fixture.form->control(QStringLiteral("File1"));
    QCOMPARE(dynamic_cast<FileView *>(file1)->pattern(), QStringLiteral("*.unr"));
    QCOMPARE(fixture.form->control(QStringLiteral("List1"))->y(), Twips::toPixels(10000));
}

void TestForm1::loadShapesRaisesAndFillsTheWindow()
{
    FormFixture fixture;
    Form1 &form = *fixture.form;
    // Before load() the fixture's window is not shown, and load() leaves it hidden. It also sets
    // stay-on-top and the outline mask, and fills the captions.
    form.load();
    QVERIFY(!form.isVisible()); // found at the default place: the window shows after the load
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(form.mask(), FormShaper::outline());
    QCOMPARE(static_cast<QLabel *>(form.control(QStringLiteral("Label1")))->text(),
             QStringLiteral("Location of Maps: C:\\Unreal\\Maps"));
    QCOMPARE(static_cast<QLabel *>(form.control(QStringLiteral("Label3")))->text(),
             QStringLiteral("5 maps in this selection"));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // The window is centred with rounding. For example, a 1920 by 1080 screen gives ((1920 − 336)
    // / 2, (1080 − 361) / 2) = (792, 359.5), which qRound turns into (792, 360).
    QCOMPARE(form.pos(), QPoint(qRound((screen.width() - 336) / 2.0), qRound((screen.height() - 361) / 2.0)));
    form.show();
    form.hide();
    form.show();
    // Stay-on-top must survive a hide and a second show.
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    // Shown through a plain QWidget, as Qt itself shows windows, it takes the focus all the same.
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());
    // QWidget::show and hide are not virtual, so calls through this reference skip any show or
    // hide declared in Form1. The window must still end up active.
    QWidget &plain = form;
    plain.hide();
    plain.show();
    QTRY_VERIFY(form.isActiveWindow());
}

void TestForm1::outlineIsTheTwoRoundedRectangles_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("inside");

    QTest::newRow("title strip middle") << QPoint(160, 45) << true;
    QTest::newRow("panel middle") << QPoint(160, 220) << true;
    QTest::newRow("title strip left edge") << QPoint(19, 45) << true;
    QTest::newRow("left of title strip") << QPoint(18, 45) << false;
    QTest::newRow("title strip right edge") << QPoint(317, 45) << true;
    QTest::newRow("right of title strip") << QPoint(318, 45) << false;
    QTest::newRow("band between the rectangles") << QPoint(160, 92) << false;
    QTest::newRow("band, top of the panel") << QPoint(160, 95) << false;
    QTest::newRow("panel top edge") << QPoint(160, 96) << true;
    QTest::newRow("panel bottom edge") << QPoint(160, 340) << true;
    QTest::newRow("below the panel: the buttons") << QPoint(60, 350) << false;
    QTest::newRow("title strip corner") << QPoint(19, 3) << false;
    // Both parked-picture points lie beside the rounded rectangles, at x 8 and x 325.
    QTest::newRow("parked pictures at Left 0") << QPoint(8, 150) << false;
    QTest::newRow("parked pictures at Left 4800") << QPoint(325, 150) << false;
}

void TestForm1::outlineIsTheTwoRoundedRectangles()
{
    QFETCH(QPoint, point);
    QFETCH(bool, inside);
    const QRegion outline = FormShaper::outline();
    // The bounding rectangle runs from x 19 to 317 and from y 3 to 340. The edge rows probe both
    // sides of these limits: 18 and 318 fall outside, and y 92 and 95 lie in the band above the
    // panel, which starts at 96. The corner point (19, 3) falls outside the rounding.
    QCOMPARE(outline.boundingRect(), QRect(19, 3, 299, 338));
    QCOMPARE(outline.contains(point), inside);
}

void TestForm1::shapeBordersShowOnAllFourSides_data()
{
    QTest::addColumn<QString>("shape");
    for (const ControlRow &row : controlTable) {
        if (row.kind == ControlKind::Shape)
            QTest::newRow(row.name) << QString::fromLatin1(row.name);
    }
}

void TestForm1::shapeBordersShowOnAllFourSides()
{
    QFETCH(QString, shape);
    FormFixture fixture;
    const QImage window = fixture.form->grab().toImage();
    // The border is drawn in the palette's WindowText colour. The midpoints of the four sides of
    // each shape's bounding rectangle must lie inside the outline and show that colour.
    const QColor border = fixture.form->palette().color(QPalette::WindowText);
    const QRect bounds = FormShaper::shapeRegion(controlRow(shape)).boundingRect();
    const QPoint middle = bounds.center();
    const QList<QPoint> sides{{bounds.left(), middle.y()}, {bounds.right(), middle.y()},
                              {middle.x(), bounds.top()}, {middle.x(), bounds.bottom()}};
    for (const QPoint side : sides) {
        QVERIFY2(FormShaper::outline().contains(side), qPrintable(QStringLiteral("%1,%2").arg(side.x()).arg(side.y())));
        QCOMPARE(window.pixelColor(side), border);
        // One pixel wide: the next pixel inwards is the surface.
        const QPoint inwards = side + QPoint(side.x() == bounds.left() ? 1 : side.x() == bounds.right() ? -1 : 0,
                                             side.y() == bounds.top() ? 1 : side.y() == bounds.bottom() ? -1 : 0);
        QVERIFY(window.pixelColor(inwards) != border);
    }
}

void TestForm1::centring_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QPointF>("expected");

    // Each expected value is half the screen size minus the window size on that axis: (12000 −
    // 5040) / 2 = 3480 and (9000 − 5415) / 2 = 1792.5. The row names are these sizes divided by
    // 15, and 5040 by 5415 divided by 15 is the 336 by 361 window.
    QTest::newRow("800x600") << 12000.0 << 9000.0 << QPointF(3480, 1792.5);
    QTest::newRow("1920x1080") << 28800.0 << 16200.0 << QPointF(11880, 5392.5);
    // A screen smaller than the window gives a negative position; the result is not clamped.
    QTest::newRow("smaller than the window") << 3000.0 << 3000.0 << QPointF(-1020, -1207.5);
}

void TestForm1::centring()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QPointF, expected);
    QCOMPARE(centredPosition(ScreenMetrics{width, height, 15, 15}, QSizeF(5040, 5415)), expected);
}

void TestForm1::pressOnSurfaceDrags_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("point");
    // Each point is free of controls, and each of the three buttons must start a drag.
    QTest::newRow("left on the panel") << Qt::LeftButton << QPoint(305, 250);
    QTest::newRow("right on the title") << Qt::RightButton << QPoint(160, 45);
    QTest::newRow("middle on a shape's edge") << Qt::MiddleButton << QPoint(25, 200);
}

void TestForm1::pressOnSurfaceDrags()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, point);
    FormFixture fixture;
    fixture.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.form.get()));
    // Makes sure the point is bare surface rather than a child widget.
    QVERIFY(!fixture.form->childAt(point));
    QTest::mousePress(fixture.form.get(), button, {}, point);
    QVERIFY(fixture.form->findChild<WindowDragger *>()->isDragging());
    QTest::mouseRelease(fixture.form.get(), button, {}, point);
    QVERIFY(!fixture.form->findChild<WindowDragger *>()->isDragging());
}

void TestForm1::pressOnAControlNeverDrags_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"Label1", "Label2", "Label3", "Picture1", "Picture13", "Option1", "Dir1", "File1"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestForm1::pressOnAControlNeverDrags()
{
    QFETCH(QString, name);
    FormFixture fixture;
    QVERIFY(fixture.loadAndShow());
    QWidget *target = fixture.form->control(name);
    // A scroll area takes mouse events on its viewport, so the press is sent there.
    if (auto *view = qobject_cast<QAbstractScrollArea *>(target))
        target = view->viewport();
    // The window must not start dragging for any button pressed on the control.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(target, button, {}, QPoint(3, 3));
        QVERIFY(!fixture.form->findChild<WindowDragger *>()->isDragging());
        QTest::mouseRelease(target, button, {}, QPoint(3, 3));
    }
}

void TestForm1::dragByHandFollowsTheMouse()
{
    FormFixture fixture;
    Form1 &form = *fixture.form;
    form.move(100, 100);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The right button is pressed at (305, 250). Moving 30 right and 20 down must move the window
    // from (100, 100) to (130, 120).
    const QPoint start(305, 250);
    QTest::mousePress(&form, Qt::RightButton, {}, start);
    // Built by hand so the move event carries the held right button in its buttons and also a
    // global position.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 20)), form.mapToGlobal(QPointF(start + QPoint(30, 20))),
                     Qt::NoButton, Qt::RightButton, {});
    QApplication::sendEvent(&form, &move);
    QCOMPARE(form.pos(), QPoint(130, 120));
    QTest::mouseRelease(&form, Qt::RightButton, {}, start);
}

void TestForm1::artworkFormats_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    // The background is 328 by 354 and each bullet is 17 by 17.
    QTest::newRow("background") << ":/artwork/background.jpg" << QSize(328, 354);
    for (const char *bullet : {"normal", "hover", "selected"})
        QTest::newRow(bullet) << QStringLiteral(":/artwork/bullet-%1.jpg").arg(QLatin1String(bullet)) << QSize(17, 17);
}

// Baseline JPEG, 8 bits, three components, none subsampled.
void TestForm1::artworkFormats()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFile jpeg(file);
    QVERIFY(jpeg.open(QIODevice::ReadOnly));
    const QByteArray data = jpeg.readAll();
    // The file must start with the JPEG start-of-image marker.
    QVERIFY(data.startsWith("\xFF\xD8"));
    // The baseline frame marker opens the frame header. Counted from the marker: two length bytes
    // follow, then precision at 4, height at 5–6 and width at 7–8 (big-endian), and the component
    // count at 9. Each component then takes three bytes, with its sampling byte at 11, 14 and 17.
    const qsizetype baseline = data.indexOf("\xFF\xC0");
    QVERIFY(baseline > 0);
    QCOMPARE(data.indexOf("\xFF\xC2"), -1); // not progressive
    const auto byte = [&](qsizetype at) { return quint8(data[baseline + at]); };
    QCOMPARE(byte(4), 8);
    QCOMPARE(QSize(byte(7) << 8 | byte(8), byte(5) << 8 | byte(6)), size);
    QCOMPARE(byte(9), 3);
    for (int component = 0; component < 3; ++component)
        QCOMPARE(byte(11 + 3 * component), 0x11);
}

void TestForm1::iconIsOne24BitImage()
{
    QFile icon(QStringLiteral(":/artwork/tarnwick.ico"));
    QVERIFY(icon.open(QIODevice::ReadOnly));
    const QByteArray data = icon.readAll();
    // Reads a little-endian 16-bit value.
    const auto word = [&](int at) { return quint8(data[at]) | quint8(data[at + 1]) << 8; };
    QCOMPARE(word(2), 1); // an icon
    QCOMPARE(word(4), 1); // one image
    // The single directory entry follows the 6-byte header. Its width and height bytes are at 6
    // and 7, and its bit count is at 12.
    QCOMPARE(quint8(data[6]), 32);
    QCOMPARE(quint8(data[7]), 32);
    QCOMPARE(word(12), 24);
    // With one entry, the image data starts at 6 + 16 = 22, and its bitmap header keeps the bit
    // count 14 bytes in.
    QCOMPARE(word(22 + 14), 24); // the bitmap's own bits per pixel
    // Qt's ICO reader must also decode the image at 32 by 32.
    QCOMPARE(QImage::fromData(data, "ICO").size(), QSize(32, 32));
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
