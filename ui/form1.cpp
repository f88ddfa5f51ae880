#include "ui/form1.h"

#include "ui/artwork.h"

#include "platform/qt/captionlabel.h"
#include "ui/controlfactory.h"
#include "ui/controltable.h"
#include "ui/downloadinstall.h"
#include "ui/findmap.h"
#include "platform/qt/filelistview.h"
#include "platform/qt/folderlistview.h"
#include "ui/formshaper.h"
#include "core/gametypes.h"
#include "platform/qt/listboxwidget.h"
#include "ui/maplistmenu.h"
#include "ui/placement.h"
#include "platform/qt/qtplatform.h"
#include "platform/twips.h"
#include "platform/qt/x11window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>

namespace {

bool isMouseEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
}

} // namespace

Form1::Form1(QtPlatform &platform)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , m_platform(platform)
    , m_background(artworkPixmap(QStringLiteral(":/artwork/background.jpg")))
    , m_indicators([this](const QString & picture, int left) { setControlLeft(picture, left); })
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(FormGeometry::title));
    setWindowIcon(QIcon(QStringLiteral(":/artwork/tarnwick.ico")));
    setFixedSize(Twips::toPixels(FormGeometry::width), Twips::toPixels(FormGeometry::height));
    setFont(ControlFactory::formFont());
    setMouseTracking(true);
    move(0, 0);

    createControls();
    setTabOrder();
    watchRowsForTheMouse();

    const MapWindow window = mapWindow();
    m_startUp = std::make_unique<StartUp>(platform, window);
    m_mapFolder = std::make_unique<MapFolder>(platform, window);
    m_launcher = std::make_unique<MapLauncher>(platform, window);
    m_dialogs = std::make_unique<Dialogs>(platform, m_windowOps);
    m_downloads = std::make_unique<DownloadInstall>(platform, m_windowOps, *m_file1);
    setAcceptDrops(true);
    m_mapListMenu = new MapListMenu(*m_file1, *m_launcher, platform, m_windowOps, *m_downloads, [this] { m_findMap->open(); });
    m_findMap = std::make_unique<FindMap>(platform, m_windowOps, *m_dir1, *m_file1, *m_launcher,
                                          [this](const QString &mapFile, const QByteArray &hostPath) {
                                              m_mapListMenu->playWithOptionsOn(mapFile, hostPath);
                                          });
    m_dragger = new WindowDragger(*this);
    connectHandlers();
    openMenuFromTheKeyboard();
    platform.setShownFolder([this] { return m_dir1->path(); });
}

Form1::~Form1() = default;

// Labels lie on the window's surface beneath every windowed control; windowed controls stack
// in table order, the first listed on top, so they are made from the bottom of the table up.
void Form1::createControls()
{
    const ControlFactory factory(*this, m_platform.fileSystem());
    for (const ControlRow &row : controlTable) {
        if (row.kind == ControlKind::Label)
            m_controls.insert(QString::fromLatin1(row.name), factory.create(row));
    }
    for (auto row = controlTable.rbegin(); row != controlTable.rend(); ++row) {
        if (row->kind != ControlKind::Label && row->kind != ControlKind::Shape)
            m_controls.insert(QString::fromLatin1(row->name), factory.create(*row));
    }
    m_label1 = &controlAs<CaptionLabel>(QStringLiteral("Label1"));
    m_label2 = &controlAs<CaptionLabel>(QStringLiteral("Label2"));
    m_label3 = &controlAs<CaptionLabel>(QStringLiteral("Label3"));
    m_dir1 = &controlAs<FolderListView>(QStringLiteral("Dir1"));
    m_file1 = &controlAs<FileListView>(QStringLiteral("File1"));
    m_file1->mapInfo().setLoadCheck(m_platform.loadCheck());
    m_list1 = &controlAs<ListBoxWidget>(QStringLiteral("List1"));
    m_formShaper1 = &controlAs<FormShaper>(QStringLiteral("FormShaper1"));
}

// The rows that follow the mouse without a button held: the four options and "Options".
void Form1::watchRowsForTheMouse()
{
    for (const IndicatorTables::HoverRow &row : IndicatorTables::hoverTable) {
        QWidget *widget = control(QString::fromLatin1(row.control));
        if (!widget)
            continue; // the window's own surface
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
    }
}

void Form1::setTabOrder()
{
    QList<const ControlRow *> ordered;
    for (const ControlRow &row : controlTable) {
        if (row.tab >= 0)
            ordered.append(&row);
    }
    std::sort(ordered.begin(), ordered.end(), [](auto *a, auto *b) { return a->tab < b->tab; });
    QWidget *previous = nullptr;
    for (const ControlRow *row : ordered) {
        QWidget *current = control(QString::fromLatin1(row->name));
        if (current->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, current);
        previous = current;
    }
}

void Form1::connectHandlers()
{
    for (const GameType &type : gameTypes) {
        auto *option = &controlAs<QRadioButton>(QString::fromLatin1(type.option));
        connect(option, &QRadioButton::clicked, this, [this, &type] {
            m_mapFolder->applyGameType(type);
            m_indicators.optionClicked(QString::fromLatin1(type.option));
        });
    }
    connect(m_dir1, &FolderListView::pathChanged, this, [this] {
        MapWindow window = mapWindow();
        followFolderView(window);
    });
    connect(m_file1, &FileListView::fileDoubleClicked, this,
            [this] { m_launcher->launchSelectedMap(MapLauncher::EntryPoint::DoubleClick); });
    connect(&controlAs<QPushButton>(QStringLiteral("Command1")), &QPushButton::clicked, this,
            [this] { m_launcher->launchSelectedMap(MapLauncher::EntryPoint::PlayButton); });
    connect(&controlAs<QPushButton>(QStringLiteral("Command2")), &QPushButton::clicked, this,
            [this] { m_dialogs->confirmExit(); });
}

// The context-menu key and Shift+F10 open the options menu where a press on "Options" does.
void Form1::openMenuFromTheKeyboard()
{
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this), &QShortcut::activated, this, [this] { m_findMap->open(); });
    for (const QKeySequence &keys : {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &Form1::popUpOptionsMenu);
    }
}

QWidget *Form1::control(const QString & name) const
{
    return m_controls.value(name);
}

void Form1::setControlLeft(const QString & name, int twips)
{
    QWidget *widget = control(name);
    widget->move(Twips::toPixels(twips), widget->y());
}

MapWindow Form1::mapWindow()
{
    return MapWindow{m_windowOps, *m_label1, *m_label2, *m_label3, *m_dir1, *m_file1, *m_list1};
}

Form2 &Form1::form2()
{
    if (!m_form2) {
        m_form2 = std::make_unique<Form2>();
        connect(m_form2.get(), &Form2::chosen, this, &Form1::runMenuCommand);
    }
    return *m_form2;
}

void Form1::load()
{
    m_formShaper1->ApplyOutline();
    MakeTopmost(*this);
    CenterForm(*this, m_platform.screen());
    m_startUp->locateMaps();
}

// The window takes the focus each time it shows, so that the keyboard reaches the controls
// outside its outline without a click. The task bar is asked to pass it over once the window
// has asked to be mapped, which QWidget::setVisible does.
void Form1::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (!visible)
        return;
    keepOffTaskbar(*this);
    activateWindow();
}

void Form1::installDownloads(const QList<HostPath> &downloads)
{
    m_downloads->install(downloads);
}

void Form1::takeHandedOver(const QList<HostPath> &downloads)
{
    QWidget *front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
    front->raise();
    front->activateWindow();
    if (!downloads.isEmpty())
        installWhenFree(downloads);
}

// An install opens its boxes over the hidden window: not within another box, nor under a search
// whose views it would refill.
void Form1::installWhenFree(const QList<HostPath> &downloads)
{
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() || m_platform.isSearching()) {
        QTimer::singleShot(250, this, [this, downloads] { installWhenFree(downloads); });
        return;
    }
    installDownloads(downloads);
}

// Files dropped anywhere on the window are downloads to install; not during a search, whose
// views an install would refill under it.
void Form1::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_platform.isSearching() && !DownloadInstall::filesOf(*event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent *event)
{
    const QList<HostPath> files = DownloadInstall::filesOf(*event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // The box is modal: the drag's source hears that the drop is done before it opens.
    QMetaObject::invokeMethod(this, [this, files] { installDownloads(files); }, Qt::QueuedConnection);
}

void Form1::runMenuCommand(MenuCommand command)
{
    switch (command) {
    case MenuCommand::About:
        m_dialogs->showAbout();
        break;
    case MenuCommand::WebLink:
        m_launcher->openWebSite();
        break;
    case MenuCommand::Thanks:
        m_dialogs->showThanks();
        break;
    case MenuCommand::NewDirectory:
        m_mapFolder->changeMapFolder();
        break;
    case MenuCommand::StartLevel:
        m_launcher->launchSelectedMap(MapLauncher::EntryPoint::MenuEntry);
        break;
    case MenuCommand::Exit:
        m_dialogs->confirmExit();
        break;
    case MenuCommand::None:
        break;
    }
}

// The menu opens just below the "Options" label, its top-left corner at the label's left
// and the label's top plus 300 twips.
void Form1::popUpOptionsMenu()
{
    const ControlRow &label = controlRow(u"Label4");
    const QPoint point(Twips::toPixels(label.left), Twips::toPixels(label.top + 300));
    form2().mnuFormYAY()->exec(mapToGlobal(point));
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (!isMouseEvent(event->type()))
        return false;
    const QString name = watched->objectName();
    if (event->type() == QEvent::MouseMove) {
        m_indicators.mouseMovedOver(name);
    } else if (name == u"Label4" && event->type() == QEvent::MouseButtonPress) {
        m_indicators.optionsPressed();
        popUpOptionsMenu();
    } else if (name == u"Label4" && event->type() == QEvent::MouseButtonRelease) {
        m_indicators.optionsReleased();
    }
    return false;
}

// Painted a rectangle of the damage at a time. Under a clip of one rectangle Qt's raster engine
// copies the background (prepared in the window's own format) and fills the borders as they
// are; under a clip of many it paints span by span, and hands large paints to helper threads
// and waits for them: where no thread can be started, the window would wait for ever.
void Form1::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Each shape's border is drawn on the pixels the outline keeps, so all four sides show.
    const QColor border = palette().color(QPalette::WindowText);
    QRegion borders;
    for (const ControlRow &row : controlTable) {
        if (row.kind == ControlKind::Shape)
            borders += FormShaper::borderOf(FormShaper::shapeRegion(row));
    }
    for (const QRect &damaged : event->region()) {
        painter.setClipRect(damaged);
        painter.drawPixmap(0, 0, m_background);
        for (const QRect &strip : borders)
            painter.fillRect(strip, border);
    }
}

void Form1::mousePressEvent(QMouseEvent *)
{
    DragForm(*m_dragger, m_platform);
}

void Form1::mouseMoveEvent(QMouseEvent *)
{
    m_indicators.mouseMovedOver(QStringLiteral("Form1"));
}

// Closing the main window, by the window manager or by unloading it, ends the program. A close
// from the window manager ends it at once, whatever runs: the search, too, pumps events.
void Form1::closeEvent(QCloseEvent *event)
{
    if (event->spontaneous())
        m_platform.endProgram();
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}

void Form1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        declareMoveAndCloseOnly(*this);
}
