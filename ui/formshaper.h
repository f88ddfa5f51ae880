#pragma once

#include <QRegion>
#include <QWidget>

// Gives its window the outline of the rounded rectangles tagged "ShapeIt": outside them the
// window is neither drawn nor hit by the mouse. It lies outside the window and shows nothing.
class FormShaper : public QWidget
{
public:
    using QWidget::QWidget;

    // The argument carries nothing of the program's own; it is kept for the call's shape.
    int ApplyOutline(int reserved = 0);

    static QRegion outline();
    // A shape's rounded rectangle in pixels: straight edges on its bounds.
    static QPainterPath shapePath(const struct ControlRow &shape);
    // The pixels a shape covers, as the outline cuts them.
    static QRegion shapeRegion(const struct ControlRow &shape);
    // The shape's border: its pixels one step from the outside on any of the four sides.
    static QRegion borderOf(const QRegion &region);
};
