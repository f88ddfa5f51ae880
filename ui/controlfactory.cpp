/*
 * Turns rows of the control table into widgets on the main form. The constructor decodes the three
 * bullet pictures once into `m_bullets`. `create` sends shapes to nullptr, labels to `createLabel`
 * and every other kind to `createWindowed`. Each widget is then pinned to the pixel place and size
 * converted from the row's twips, named after the row, and coloured from its back and fore values.
 * Option buttons share a single OptionStyle that lives as a child of the form.
 */
#include "ui/controlfactory.h"

#include "ui/artwork.h"

#include "platform/qt/captionlabel.h"
#include "ui/controltable.h"
#include "platform/qt/filelistview.h"
#include "platform/qt/folderlistview.h"
#include "ui/formshaper.h"
#include "platform/qt/listboxwidget.h"
#include "ui/optionbutton.h"
#include "platform/twips.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

QColor colourOf(quint32 value, const QPalette &palette)
{
    switch (value) {
    case Colour::ActiveTitleBar:
        return palette.color(QPalette::Highlight);
    case Colour::WindowText:
        return palette.color(QPalette::WindowText);
    default:
        // Plain colours are 0x00BBGGRR: LightGrey 0x00E0E0E0 gives red, green and blue of 224
        // each. Only the two system codes are mapped to palette roles.
        return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    }
}

QRect pixelRect(const ControlRow &row)
{
    // Each of the four twips values is converted separately, so rounding can differ between
    // position and size.
    return {Twips::toPixels(row.left), Twips::toPixels(row.top), Twips::toPixels(row.width),
            Twips::toPixels(row.height)};
}

// Every control keeps its size for good; a fixed size also spares the window a layout pass
// each time a caption changes.
void placeFixed(QWidget &widget, const ControlRow &row)
{
    const QRect place = pixelRect(row);
    widget.setFixedSize(place.size());
    widget.move(place.topLeft());
}

const char *artworkFile(Artwork art)
{
    switch (art) {
    case Artwork::NormalBullet:
        return ":/artwork/bullet-normal.jpg";
    case Artwork::HoverBullet:
        return ":/artwork/bullet-hover.jpg";
    case Artwork::SelectedBullet:
        return ":/artwork/bullet-selected.jpg";
    case Artwork::None:
        break;
    }
    // Artwork::None has no file. The constructor never asks for it, and a picture row without art
    // finds no entry in m_bullets.
    return "";
}

} // namespace

ControlFactory::ControlFactory(QWidget &form, FileSystem &fileSystem)
    : m_form(form)
    , m_fileSystem(fileSystem)
{
    for (Artwork art : {Artwork::NormalBullet, Artwork::HoverBullet, Artwork::SelectedBullet})
        m_bullets.insert(int(art), artworkPixmap(QString::fromLatin1(artworkFile(art))));
}

// One style for all the options, owned by the window they sit on.
QStyle &ControlFactory::optionStyle() const
{
    // The search looks at every descendant of the form, so the first call creates the style and
    // each later option reuses it. Parenting it to the form means it is deleted together with the
    // form.
    auto *style = m_form.findChild<OptionStyle *>();
    if (!style) {
        style = new OptionStyle;
        style->setParent(&m_form);
    }
    return *style;
}

QFont ControlFactory::formFont()
{
    // Every control's font starts from Arial at the form's fractional point size; labels override
    // only the size.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(FormGeometry::fontPoints);
    return font;
}

QWidget *ControlFactory::create(const ControlRow &row) const
{
    switch (row.kind) {
    case ControlKind::Shape:
        return nullptr;
    case ControlKind::Label:
        return createLabel(row);
    default:
        return createWindowed(row);
    }
}

QWidget *ControlFactory::createLabel(const ControlRow &row) const
{
    auto *label = new CaptionLabel(QString::fromUtf8(row.text), &m_form);
    label->setObjectName(QString::fromLatin1(row.name));
    placeFixed(*label, row);
    // Centred labels (the status lines) stay top-aligned, like every other label.
    label->setAlignment(row.centred ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
    if (row.fontPoints > 0) {
        QFont font = formFont();
        font.setPointSizeF(row.fontPoints);
        label->setFont(font);
    }
    // Only a non-default back colour is filled in; otherwise the label shows whatever lies behind
    // it.
    if (row.back != Colour::Default) {
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, colourOf(row.back, palette));
        label->setPalette(palette);
    }
    // A mouse event over a label belongs to the label, never to the window behind it.
    label->setAttribute(Qt::WA_NoMousePropagation);
    return label;
}

QWidget *ControlFactory::createWindowed(const ControlRow &row) const
{
    QWidget *widget = nullptr;
    switch (row.kind) {
    case ControlKind::Picture: {
        auto *picture = new QLabel(&m_form);
        // A row whose art has no entry gets a null pixmap from value(), so the picture shows
        // nothing.
        picture->setPixmap(m_bullets.value(int(row.picture)));
        picture->setAccessibleName(pictureDescription(row));
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = picture;
        break;
    }
    case ControlKind::ListBox:
        widget = new ListBoxWidget(&m_form);
        break;
    case ControlKind::FormShaper:
        widget = new FormShaper(&m_form);
        break;
    case ControlKind::CommandButton:
        widget = new QPushButton(QString::fromUtf8(row.text), &m_form);
        break;
    case ControlKind::FileList:
        widget = new FileListView(m_fileSystem, &m_form);
        break;
    case ControlKind::FolderList:
        widget = new FolderListView(m_fileSystem, &m_form);
        break;
    case ControlKind::OptionButton: {
        auto *option = new OptionButton(QString::fromUtf8(row.text), optionStyle(), &m_form);
        option->setChecked(row.startsChecked);
        widget = option;
        break;
    }
    // These kinds never reach here through `create`; they are listed so that the switch covers
    // every kind.
    case ControlKind::Label:
    case ControlKind::Shape:
        return nullptr;
    }

    // From here on, every windowed kind gets the same naming, fixed placement, tool tip and mouse
    // handling.
    widget->setObjectName(QString::fromLatin1(row.name));
    placeFixed(*widget, row);
    widget->setToolTip(QString::fromUtf8(row.toolTip));
    widget->setAttribute(Qt::WA_NoMousePropagation);
    QPalette palette = widget->palette();
    // The back colour goes into three roles because different widgets paint their background from
    // different ones: Window for frames, Base for list views and Button for buttons.
    if (row.back != Colour::Default) {
        const QColor back = colourOf(row.back, palette);
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
            palette.setColor(role, back);
        widget->setAutoFillBackground(true);
    }
    // The fore colour sets both Text and WindowText, so list entries and captions change alike.
    // ActiveTitleBar resolves to Highlight, which the back-colour step never touches.
    if (row.fore != Colour::Default) {
        palette.setColor(QPalette::Text, colourOf(row.fore, palette));
        palette.setColor(QPalette::WindowText, colourOf(row.fore, palette));
    }
    widget->setPalette(palette);
    // Pictures take no focus even though their rows carry tab numbers; rows with tab -1 take none
    // either.
    if (row.tab < 0 || row.kind == ControlKind::Picture)
        widget->setFocusPolicy(Qt::NoFocus);
    return widget;
}

