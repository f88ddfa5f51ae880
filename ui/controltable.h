#pragma once

#include <QStringView>
#include <QtGlobal>
#include <array>

enum class ControlKind { Picture, ListBox, FormShaper, CommandButton, FileList, FolderList, OptionButton, Label, Shape };
enum class Artwork { None, NormalBullet, HoverBullet, SelectedBullet };

// 0x00BBGGRR colours; two values stand for system colours.
namespace Colour {
constexpr quint32 Default = 0xFFFFFFFF;
constexpr quint32 ActiveTitleBar = 0x80000002;
constexpr quint32 WindowText = 0x80000008;
constexpr quint32 Sage = 0x00718759;
constexpr quint32 LightGrey = 0x00E0E0E0;
}

// One control of the main window: place and size in twips, looks, tab position.
struct ControlRow
{
    const char *name;
    ControlKind kind;
    int left, top, width, height;
    const char *text = "";
    quint32 back = Colour::Default;
    quint32 fore = Colour::Default;
    Artwork picture = Artwork::None;
    double fontPoints = 0; // 0: the window's font
    bool centred = false;
    int tab = -1; // -1: no place in the tab order
    const char *toolTip = "";
    const char *tag = "";
    bool startsChecked = false; // an option selected when the window opens
};

// The main window's controls from the top of the stacking order down.
extern const std::array<ControlRow, 31> controlTable;

const ControlRow &controlRow(QStringView name);

// What a picture control shows, said in words for a screen reader: the text of the option or
// label on its row and the bullet's state ("Death Match selected").
QString pictureDescription(const ControlRow &picture);

namespace FormGeometry {
constexpr int width = 5040;
constexpr int height = 5415;
constexpr double fontPoints = 8.25;
constexpr double statusFontPoints = 6.75;
constexpr const char *title = "Unreal \u00AE Tarnwick";
constexpr const char *outlineTag = "ShapeIt";
} // namespace FormGeometry
