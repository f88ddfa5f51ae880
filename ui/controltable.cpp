#include "ui/controltable.h"

#include <QString>
#include <stdexcept>

namespace {
using K = ControlKind;
using A = Artwork;
constexpr double small = FormGeometry::statusFontPoints;

ControlRow picture(const char *name, int left, int top, Artwork art, int tab)
{
    return {name, K::Picture, left, top, 255, 255, "", Colour::Sage, Colour::WindowText, art, 0, false, tab};
}

ControlRow option(const char *name, int top, int width, const char *text, int tab, bool startsChecked = false)
{
    ControlRow row{name, K::OptionButton, 480, top, width, 255, text, Colour::Sage, Colour::Default, A::None, 0, false, tab};
    row.startsChecked = startsChecked;
    return row;
}

ControlRow statusLabel(const char *name, int left, int top, int width, const char *text, int tab)
{
    return {name, K::Label, left, top, width, 180, text, Colour::Sage, Colour::Default, A::None, small, true, tab};
}

ControlRow shape(const char *name, int left, int top, int width, int height)
{
    return {name, K::Shape, left, top, width, height, "", Colour::Default, Colour::WindowText, A::None, 0, false, -1,
            "", FormGeometry::outlineTag};
}
} // namespace

const std::array<ControlRow, 31> controlTable{{
    picture("Picture15", 4800, 3600, A::SelectedBullet, 27),
    picture("Picture14", 0, 3600, A::HoverBullet, 26),
    picture("Picture13", 480, 3600, A::NormalBullet, 25),
    picture("Picture12", 4800, 3240, A::SelectedBullet, 23),
    picture("Picture11", 4800, 2880, A::SelectedBullet, 22),
    picture("Picture10", 4800, 2520, A::SelectedBullet, 21),
    picture("Picture9", 0, 3240, A::HoverBullet, 20),
    picture("Picture8", 0, 2880, A::HoverBullet, 19),
    picture("Picture7", 0, 2520, A::HoverBullet, 18),
    picture("Picture6", 4800, 2160, A::SelectedBullet, 17),
    picture("Picture5", 0, 2160, A::HoverBullet, 16),
    picture("Picture4", 480, 3240, A::NormalBullet, 15),
    picture("Picture3", 480, 2880, A::NormalBullet, 14),
    picture("Picture2", 480, 2520, A::NormalBullet, 13),
    picture("Picture1", 480, 2160, A::NormalBullet, 12),
    {"List1", K::ListBox, 480, 10000, 3975, 1110, "", Colour::Default, Colour::Default, A::None, 0, false, 10},
    {"FormShaper1", K::FormShaper, 5400, 3600, 1050, 735},
    {"Command2", K::CommandButton, 3240, 5160, 1215, 255, "Exit", Colour::Default, Colour::Default, A::None, 0, false, 8},
    {"Command1", K::CommandButton, 600, 5160, 1215, 255, "Play Level", Colour::Default, Colour::Default, A::None, 0,
     false, 0},
    {"File1", K::FileList, 2280, 3240, 2175, 720, "", Colour::LightGrey, Colour::ActiveTitleBar, A::None, 0, false, 6,
     "Unreal Maps in the selected folder."},
    {"Dir1", K::FolderList, 2280, 2080, 2175, 1050, "", Colour::LightGrey, Colour::ActiveTitleBar, A::None, 0, false, 5,
     "Your local path to the Unreal directory"},
    option("Option5", 3240, 1095, "All Levels", 4, true),
    option("Option3", 2880, 975, "Real CTF", 3),
    option("Option2", 2520, 1215, "Dark Match", 2),
    option("Option1", 2160, 1215, "Death Match ", 1),
    {"Label4", K::Label, 750, 3600, 735, 255, "Options", Colour::Default, Colour::Default, A::None, 0, false, 24},
    statusLabel("Label3", 480, 4200, 3945, "There are this many maps in this folder:", 11),
    statusLabel("Label2", 480, 4380, 3945, "Current Screen Resolution: 800x600", 9),
    shape("Shape2", 360, 1440, 4305, 3675),
    shape("Shape1", 290, 50, 4485, 1305),
    statusLabel("Label1", 600, 4560, 3825, "Current Map Folder is:", 7),
}};

const ControlRow &controlRow(QStringView name)
{
    for (const ControlRow &row : controlTable) {
        if (name == QLatin1String(row.name))
            return row;
    }
    throw std::out_of_range("no control " + name.toString().toStdString());
}

QString pictureDescription(const ControlRow &picture)
{
    QString beside;
    for (const ControlRow &row : controlTable) {
        if (row.top == picture.top && row.kind != ControlKind::Picture && *row.text)
            beside = QString::fromUtf8(row.text).trimmed();
    }
    switch (picture.picture) {
    case Artwork::SelectedBullet:
        return beside + QStringLiteral(" selected");
    case Artwork::HoverBullet:
        return beside + QStringLiteral(" under the pointer");
    case Artwork::NormalBullet:
    case Artwork::None:
        break;
    }
    return beside + QStringLiteral(" not selected");
}
