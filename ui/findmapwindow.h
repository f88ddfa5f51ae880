#pragma once

#include "core/mapfinder.h"

#include <QDialog>
#include <QRandomGenerator>
#include <functional>

class FindMapModel;
class QLabel;
class QLineEdit;
class QTableView;

// "Find Map": a find field over a table of the installation's maps. Typing filters the rows;
// a column's header (or Ctrl+1 to Ctrl+8) sorts by it, again to reverse; "Random" (Ctrl+R)
// selects a row shown, never the one it picked last; Space toggles the selected map's
// favourite; Return plays it, Ctrl+Return opens "Play with Options", "Show in List" shows it in
// the main window; Escape closes. What was chosen is done once the window has closed.
class FindMapWindow : public QDialog
{
    Q_OBJECT
public:
    enum class Action { None, Play, PlayWithOptions, ShowInList };

    // `favourite` keeps a map's mark for the player; it returns whether it could.
    FindMapWindow(FindMapModel &model, std::function<bool(const FoundMap &, bool)> favourite, QWidget *parent = nullptr);

    Action action() const { return m_action; }
    // The map the action is for.
    const FoundMap &chosen() const { return m_chosen; }
    // The random picks come from this generator: a test seeds its own.
    void setRandomGenerator(const QRandomGenerator &random) { m_random = random; }
    QString countText() const;

signals:
    // The rows are on the screen for the first time: the maps' information may begin to
    // come without holding them back.
    void firstPainted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(Action action);
    void pickAtRandom();
    void toggleFavourite();
    void sortByKey(int column);
    void showCount();
    void selectRow(int row);
    int selectedRow() const;

    FindMapModel &m_model;
    std::function<bool(const FoundMap &, bool)> m_favourite;
    QLineEdit *m_find;
    QTableView *m_table;
    QLabel *m_count;
    Action m_action = Action::None;
    FoundMap m_chosen;
    int m_pickedLast = -1; // a map's index
    QRandomGenerator m_random{QRandomGenerator::securelySeeded()};
    bool m_painted = false;
};
