#pragma once

#include <QString>
#include <array>
#include <functional>
#include <vector>

// The bullet images that stand in for the option buttons' own marks. A row shows its picture
// by moving the picture box onto the row's spot at Left 480 and hides it by parking it
// outside the window's outline; every handler writes its positions unconditionally.
namespace IndicatorTables {
constexpr int shown = 480;
constexpr int parked = 0;

struct PicturePlace
{
    const char *picture;
    int left;
};

// Every mouse-move handler writes these five hover images, in this order.
constexpr std::array<const char *, 5> hoverImages{"Picture5", "Picture7", "Picture8", "Picture9", "Picture14"};

struct HoverRow
{
    const char *control;
    std::array<int, 5> lefts;
};

constexpr std::array<HoverRow, 6> hoverTable{{
    {"Option1", {shown, parked, parked, parked, parked}},
    {"Option2", {parked, shown, parked, parked, parked}},
    {"Option3", {parked, parked, shown, parked, parked}},
    {"Option5", {parked, parked, parked, shown, parked}},
    {"Label4", {parked, parked, parked, parked, shown}},
    {"Form1", {parked, parked, parked, parked, parked}},
}};

struct ClickRow
{
    const char *option;
    std::vector<PicturePlace> moves;
};

// The Death Match click leaves the Options hover image where it is.
const std::array<ClickRow, 4> clickTable{{
    {"Option1", {{"Picture6", shown}, {"Picture10", parked}, {"Picture11", parked}, {"Picture12", parked}}},
    {"Option2",
     {{"Picture14", parked}, {"Picture6", parked}, {"Picture10", shown}, {"Picture11", parked}, {"Picture12", parked}}},
    {"Option3",
     {{"Picture6", parked}, {"Picture10", parked}, {"Picture11", shown}, {"Picture12", parked}, {"Picture14", parked}}},
    {"Option5",
     {{"Picture6", parked}, {"Picture10", parked}, {"Picture11", parked}, {"Picture12", shown}, {"Picture14", parked}}},
}};

constexpr PicturePlace optionsPressed{"Picture14", shown};
constexpr PicturePlace optionsReleased{"Picture14", parked};
} // namespace IndicatorTables

class Indicators
{
public:
    using MovePicture = std::function<void(const QString & picture, int left)>;

    explicit Indicators(MovePicture movePicture);

    // control is "Option1", "Option2", "Option3", "Option5", "Label4" or "Form1".
    void mouseMovedOver(const QString & control);
    void optionClicked(const QString & option);
    void optionsPressed();
    void optionsReleased();

private:
    void place(const IndicatorTables::PicturePlace &place);

    MovePicture m_movePicture;
};
