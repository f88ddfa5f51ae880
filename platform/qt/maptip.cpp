#include "platform/qt/maptip.h"

#include "platform/mapinfo/mapinfo.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QToolTip>

namespace {

QLabel *textLine(QWidget *parent, QBoxLayout *layout, const char *objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1StringView(objectName));
    label->setTextFormat(Qt::PlainText); // a map's texts are its author's: markup shows as written
    label->setForegroundRole(QPalette::ToolTipText);
    layout->addWidget(label);
    return label;
}

// A line of the tip is no wider than this; the rest of a longer text gives way to an ellipsis.
constexpr int widestLine = 360;

// The pixels [first, last) of `from` that pixel `at` of `to` covers, at least one.
std::pair<int, int> covered(int at, int from, int to)
{
    const int first = int(qint64(at) * from / to);
    return {first, std::max(first + 1, int(qint64(at + 1) * from / to))};
}

// The picture fitted into side x side pixels in the window's own format, each pixel the mean
// of the pixels of the picture it covers (or the one it falls on, when enlarged). Made here,
// pixel by pixel: Qt's own scaling and conversion hand large pictures to helper threads and
// wait for them, and where no thread can be started the window would wait for ever.
QImage fitted(const QImage &picture, int side)
{
    const QSize size = picture.size().scaled(side, side, Qt::KeepAspectRatio);
    QImage out(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        const auto [top, bottom] = covered(y, picture.height(), size.height());
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const auto [left, right] = covered(x, picture.width(), size.width());
            qint64 red = 0, green = 0, blue = 0;
            for (int v = top; v < bottom; ++v) {
                for (int u = left; u < right; ++u) {
                    const QRgb pixel = picture.pixel(u, v);
                    red += qRed(pixel);
                    green += qGreen(pixel);
                    blue += qBlue(pixel);
                }
            }
            const qint64 count = (bottom - top) * (right - left);
            row[x] = qRgb(int(red / count), int(green / count), int(blue / count));
        }
    }
    return out;
}

void showLine(QLabel *label, const QString &text)
{
    label->setText(label->wordWrap() ? text : label->fontMetrics().elidedText(text, Qt::ElideRight, widestLine));
    label->setVisible(!text.isEmpty());
}

} // namespace

MapCard::MapCard(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("mapTipPicture"));
    m_picture->setFixedSize(pictureSide, pictureSide);
    m_picture->setAlignment(Qt::AlignCenter);
    row->addWidget(m_picture, 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    row->addLayout(lines);
    m_title = textLine(this, lines, "mapTipTitle");
    QFont bold = font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_author = textLine(this, lines, "mapTipAuthor");
    m_players = textLine(this, lines, "mapTipPlayers");
    m_enterText = textLine(this, lines, "mapTipEnterText");
    m_enterText->setWordWrap(true);
    m_enterText->setMaximumWidth(240);
    m_noInformation = textLine(this, lines, "mapTipNoInformation");
    m_willNotLoad = textLine(this, lines, "mapTipWillNotLoad");
    m_willNotLoad->setWordWrap(true);
    m_willNotLoad->setMaximumWidth(widestLine);
    lines->addStretch();
}

MapTip::MapTip(QWidget *parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("mapTip"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setPalette(QToolTip::palette());
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setFont(QToolTip::font());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 8, 6);
    m_card = new MapCard(this);
    layout->addWidget(m_card);
}

void MapTip::showFor(const QString &fileName, const std::optional<MapInfo> &info, const QPoint &globalPos)
{
    fill(fileName, info);
    placeNear(globalPos);
    show();
}

void MapTip::refresh(const QString &fileName, const std::optional<MapInfo> &info)
{
    const QPoint topLeft = pos();
    fill(fileName, info);
    move(topLeft);
}

void MapTip::fill(const QString &fileName, const std::optional<MapInfo> &info)
{
    m_card->fill(fileName, info);
    adjustSize();
}

void MapCard::fill(const QString &fileName, const std::optional<MapInfo> &info)
{
    const bool told = info && info->readable;
    const QString title = told ? info->title : QString();
    showLine(m_title, title.isEmpty() ? fileName : title);
    showLine(m_author, told && !info->author.isEmpty() ? QStringLiteral("by ") + info->author : QString());
    showLine(m_players, told && !info->idealPlayerCount.isEmpty() ? QStringLiteral("Players: ") + info->idealPlayerCount
                                                                  : QString());
    showLine(m_enterText, told ? info->enterText : QString());
    showLine(m_noInformation, info && !told ? QStringLiteral("No map information") : QString());
    showLine(m_willNotLoad, info && !info->loadProblem.isEmpty() ? QStringLiteral("Will not load: ") + info->loadProblem : QString());
    setPicture(told ? info->screenshot : QImage());
}

// The picture fills the square at the screen's density: a 256-pixel screenshot is drawn
// pixel for pixel on a screen of twice the density.
void MapCard::setPicture(const QImage &screenshot)
{
    m_picture->setVisible(!screenshot.isNull());
    if (screenshot.isNull()) {
        m_picture->clear();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    QPixmap picture = QPixmap::fromImage(fitted(screenshot, qRound(pictureSide * ratio)));
    picture.setDevicePixelRatio(ratio);
    m_picture->setPixmap(picture);
}

// Below and right of the pointer, as tool tips stand, kept on its screen.
void MapTip::placeNear(const QPoint &globalPos)
{
    QPoint at = globalPos + QPoint(2, 16);
    if (const QScreen *screen = QGuiApplication::screenAt(globalPos)) {
        const QRect room = screen->availableGeometry();
        if (at.x() + width() > room.right())
            at.setX(std::max(room.left(), room.right() - width()));
        if (at.y() + height() > room.bottom())
            at.setY(std::max(room.top(), globalPos.y() - height() - 4));
    }
    move(at);
}
