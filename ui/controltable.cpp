/*
 * Defines the main window's 31 controls as one constant table built with designated initializers.
 * Small helpers fill the fields shared by pictures, options, status labels and shapes. Designated
 * initializers must follow the member order of ControlRow, so a new field must be put in the right
 * place. `controlRow` finds a row by name. `pictureDescription` names a picture by the text on the
 * same row of the form.
 */
#include "ui/controltable.h"

#include <QString>
#include <stdexcept>

namespace {
using K = ControlKind;
using A = Artwork;
// Status labels use the smaller status font size instead of the form's.
constexpr double small = FormGeometry::statusFontPoints;

ControlRow picture(const char *name, int left, int top, Artwork art, int tab)
{
    // Every picture is 255 twips square on sage, the same height as an option, so a bullet sits
    // level with the option on its row.
    return {.name = name, .kind = K::Picture, .left = left, .top = top, .width = 255, .height = 255,
            .back = Colour::Sage, .fore = Colour::WindowText, .picture = art, .tab = tab};
}

ControlRow option(const char *name, int top, int width, const char *text, int tab, bool startsChecked = false)
{
    // Options all start at left 480 and differ only in top, width and text. Only Option5 starts
    // checked.
    return {.name = name, .kind = K::OptionButton, .left = 480, .top = top, .width = width, .height = 255, .text = text,
            .back = Colour::Sage, .tab = tab, .startsChecked = startsChecked};
}

ControlRow statusLabel(const char *name, int left, int top, int width, const char *text, int tab)
{
    // Status labels are 180 twips high, centred, in the small font.
    return {.name = name, .kind = K::Label, .left = left, .top = top, .width = width, .height = 180, .text = text,
            .back = Colour::Sage, .fontPoints = small, .centred = true, .tab = tab};
}

ControlRow shape(const char *name, int left, int top, int width, int height)
{
    // Shapes carry the outline tag and a WindowText fore colour but no back colour, and
    // `ControlFactory::create` gives them no widget.
    return {.name = name, .kind = K::Shape, .left = left, .top = top, .width = width, .height = height,
            .fore = Colour::WindowText, .tag = FormGeometry::outlineTag};
}
} // namespace

// Pictures share their tops with the options (2160, 2520, 2880, 3240) and with Label4 (3600);
// `pictureDescription` relies on these matching tops.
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
    {.name = "List1", .kind = K::ListBox, .left = 480, .top = 10000, .width = 3975, .height = 1110, .tab = 10},
    {.name = "FormShaper1", .kind = K::FormShaper, .left = 5400, .top = 3600, .width = 1050, .height = 735},
    {.name = "Command2", .kind = K::CommandButton, .left = 3240, .top = 5160, .width = 1215, .height = 255, .text = "Exit",
     .tab = 8},
    {.name = "Command1", .kind = K::CommandButton, .left = 600, .top = 5160, .width = 1215, .height = 255,
     .text = "Play Level", .tab = 0},
    {.name = "File1", .kind = K::FileList, .left = 2280, .top = 3240, .width = 2175, .height = 720,
     .back = Colour::LightGrey, .fore = Colour::ActiveTitleBar, .tab = 6, .toolTip = "Unreal Maps in the selected folder."},
    {.name = "Dir1", .kind = K::FolderList, .left = 2280, .top = 2080, .width = 2175, .height = 1050,
     .back = Colour::LightGrey, .fore = Colour::ActiveTitleBar, .tab = 5,
     .toolTip = "Your local path to the Unreal directory"},
    option("Option5", 3240, 1095, "All Levels", 4, true),
    option("Option3", 2880, 975, "Real CTF", 3),
    option("Option2", 2520, 1215, "Dark Match", 2),
    option("Option1", 2160, 1215, "Death Match ", 1),
    {.name = "Label4", .kind = K::Label, .left = 750, .top = 3600, .width = 735, .height = 255, .text = "Options",
     .tab = 24},
    statusLabel("Label3", 480, 4200, 3945, "There are this many maps in this folder:", 11),
    statusLabel("Label2", 480, 4380, 3945, "Current Screen Resolution: 800x600", 9),
    shape("Shape2", 360, 1440, 4305, 3675),
    shape("Shape1", 290, 50, 4485, 1305),
    statusLabel("Label1", 600, 4560, 3825, "Current Map Folder is:", 7),
}};

// A linear search over the 31 rows. A name not in the table throws std::out_of_range that carries
// the name.
const ControlRow &controlRow(QStringView name)
{
    for (const ControlRow &row : controlTable) {
        if (name == QLatin1String(row.name))
            return row;
    }
    throw std::out_of_range("no control " + name.toString().toStdString());
}

// The loop keeps the last matching row in table order; rows that are pictures or have empty text
// are skipped. For Picture1 (top 2160), Option1's "Death Match " is found and trimmed, giving
// "Death Match selected". If nothing matches, the result begins with a bare space.
QString pictureDescription(const ControlRow &picture)
{
    QString beside;
    for (const ControlRow &row : controlTable) {
        if (row.top == picture.top && row.kind != ControlKind::Picture && *row.text)
            beside = QString::fromUtf8(row.text).trimmed();
    }
    // NormalBullet and None fall through to "not selected".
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
