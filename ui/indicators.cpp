/*
 * Moves the bullet pictures that mark the option rows. Each event looks up its rows in a fixed
 * table and passes every picture and Left position listed there, in table order, to the mover
 * given at construction.
 */
#include "ui/indicators.h"

#include <QLatin1String>

using namespace IndicatorTables;

Indicators::Indicators(MovePicture movePicture)
    : m_movePicture(std::move(movePicture))
{
}

void Indicators::place(const PicturePlace &place)
{
    m_movePicture(QString::fromLatin1(place.picture), place.left);
}

void Indicators::mouseMovedOver(const QString & control)
{
    for (const HoverRow &row : hoverTable) {
        // A control with no row moves nothing, and a matching row writes all five hover images.
        if (control != QLatin1String(row.control))
            continue;
        for (size_t i = 0; i < hoverImages.size(); ++i)
            place({hoverImages[i], row.lefts[i]});
    }
}

void Indicators::optionClicked(const QString & option)
{
    for (const ClickRow &row : clickTable) {
        if (option != QLatin1String(row.option))
            continue;
        for (const PicturePlace &move : row.moves)
            place(move);
    }
}

void Indicators::optionsPressed()
{
    place(IndicatorTables::optionsPressed);
}

void Indicators::optionsReleased()
{
    place(IndicatorTables::optionsReleased);
}
