#pragma once

#include <QFont>
#include <QHash>
#include <QPixmap>

class FileSystem;
class QStyle;
class QWidget;
struct ControlRow;

// Makes the main window's controls from their rows of the control table: kind, place and
// fixed size, text, colours, font, tool tip and pictures. What the controls do is wired up by
// the window.
class ControlFactory
{
public:
    ControlFactory(QWidget &form, FileSystem &fileSystem);

    // Labels and windowed controls; shapes have no widget and give nullptr.
    QWidget *create(const ControlRow &row) const;

    static QFont formFont();

private:
    QWidget *createLabel(const ControlRow &row) const;
    QWidget *createWindowed(const ControlRow &row) const;
    QStyle &optionStyle() const;

    QWidget &m_form;
    FileSystem &m_fileSystem;
    QHash<int, QPixmap> m_bullets; // each bullet decoded once, shared by its five pictures
};
