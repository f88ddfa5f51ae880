/*
 * Builds the find window: a find field, a table on the model, a count of the rows shown, and
 * buttons. Keys reach it through one event filter on the field, the table and its viewport, which
 * plays on Return, passes the arrow and page keys from the field to the table, and toggles the
 * favourite on Space in the table. `choose` keeps the action and a copy of the selected map and
 * closes the window with accept; the caller reads `action()` and `chosen()` once `exec` returns.
 * The viewport's first paint signals `firstPainted`, at most once.
 */
#include "ui/findmapwindow.h"

#include "ui/findmapmodel.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The keys that move through the table while the find field has the keyboard.
bool movesThroughTheTable(int key)
{
    // Other keys, Home and End among them, stay with the field for editing its text.
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

} // namespace

FindMapWindow::FindMapWindow(FindMapModel &model, std::function<bool(const FoundMap &, bool)> favourite, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
    , m_favourite(std::move(favourite))
    , m_find(new QLineEdit(this))
    , m_table(new QTableView(this))
    , m_count(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Find Map"));
    setObjectName(QStringLiteral("findMap"));
    m_find->setAccessibleName(QStringLiteral("Find"));
    m_find->setPlaceholderText(QStringLiteral("Words of the name, title or author; players:6, loads:yes, fav:yes"));
    m_find->setClearButtonEnabled(true);
    m_find->installEventFilter(this);

    m_table->setModel(&m_model);
    m_table->setAccessibleName(QStringLiteral("Maps"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSortingEnabled(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // Rows of one height are laid out without measuring thousands of them.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is the font's height plus 6 pixels.
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_table->horizontalHeader()->setSectionsMovable(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // The header's indicator starts on the model's restored sort, so the two agree from the first
    // paint.
    m_table->horizontalHeader()->setSortIndicator(int(m_model.sortColumn()), m_model.sortOrder());
    // One width per column, so this array must hold at least `findColumnCount` values.
    const int widths[] = {24, 150, 180, 120, 80, 110, 130, 120};
    for (int column = 0; column < findColumnCount; ++column)
        m_table->setColumnWidth(column, widths[column]);
    m_table->installEventFilter(this);
    m_table->viewport()->installEventFilter(this);
    // `choose` reads the selected row, which the double-click's first press has already selected.
    connect(m_table, &QTableView::doubleClicked, this, [this] { choose(Action::Play); });

    auto *buttons = new QDialogButtonBox(this);
    const std::pair<const char *, std::function<void()>> actions[] = {
        {"&Random", [this] { pickAtRandom(); }},
        {"&Show in List", [this] { choose(Action::ShowInList); }},
        {"&Play", [this] { choose(Action::Play); }},
    };
    for (const auto &[text, pressed] : actions) {
        QPushButton *button = buttons->addButton(QString::fromUtf8(text), QDialogButtonBox::ActionRole);
        // A button that is not auto-default does not take Return when it has the focus, leaving
        // Return to the event filter.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, pressed);
    }
    // Close, like Escape, rejects the window and leaves the action at None.
    buttons->addButton(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_find);
    layout->addWidget(m_table, 1);
    auto *footer = new QHBoxLayout;
    footer->addWidget(m_count, 1);
    footer->addWidget(buttons);
    layout->addLayout(footer);
    resize(1000, 560);

    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this), &QShortcut::activated, this, &FindMapWindow::pickAtRandom);
    for (int column = 0; column < findColumnCount; ++column) {
        // Ctrl+1 sorts by the first column, Ctrl+2 by the second, and so on, one key per column.
        auto *sortKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + column)), this);
        connect(sortKey, &QShortcut::activated, this, [this, column] { sortByKey(column); });
    }
    connect(m_find, &QLineEdit::textChanged, &m_model, &FindMapModel::setFilter);
    connect(&m_model, &FindMapModel::shownChanged, this, &FindMapWindow::showCount);
    // `setMaps` resets the model, so the count is refreshed then too.
    connect(&m_model, &QAbstractItemModel::modelReset, this, &FindMapWindow::showCount);
    showCount();
    if (m_model.rowCount() > 0)
        selectRow(0);
    m_find->setFocus();
}

QString FindMapWindow::countText() const
{
    const QLocale locale;
    // Rows shown against all maps, both in the locale's digits, for example "1,234 of 5,000 maps".
    return QStringLiteral("%1 of %2 maps").arg(locale.toString(m_model.rowCount()), locale.toString(m_model.total()));
}

void FindMapWindow::showCount()
{
    m_count->setText(countText());
    m_count->setAccessibleName(countText());
    // A screen reader hears the count change as the rows do.
    QAccessibleEvent changed(m_count, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    // When a filter has taken away the selected map, the first row shown is selected instead.
    if (selectedRow() < 0 && m_model.rowCount() > 0)
        selectRow(0);
}

int FindMapWindow::selectedRow() const
{
    const QModelIndex current = m_table->currentIndex();
    // The current index counts only while its row is selected; otherwise -1.
    return current.isValid() && m_table->selectionModel()->isRowSelected(current.row(), {}) ? current.row() : -1;
}

void FindMapWindow::selectRow(int row)
{
    const QModelIndex index = m_model.index(row, int(FindColumn::File));
    m_table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->scrollTo(index);
}

void FindMapWindow::choose(Action action)
{
    const int row = selectedRow();
    if (row < 0)
        return;
    m_action = action;
    // A copy, so the chosen map outlives later changes to the model.
    m_chosen = m_model.mapAt(row);
    accept();
}

void FindMapWindow::pickAtRandom()
{
    // The pick is a map's index among those shown, avoiding `m_pickedLast`; -1 when there is
    // nothing to pick. Keeping an index rather than a row makes it survive a new sort.
    const int picked = ::pickAtRandom(m_model.shown(), m_pickedLast, m_random);
    if (picked < 0)
        return;
    m_pickedLast = picked;
    selectRow(m_model.rowOfMap(picked));
}

void FindMapWindow::toggleFavourite()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // A copy, since `setFavourite` reorders and can move the row under a reference.
    const FoundMap map = m_model.mapAt(row);
    if (m_favourite && m_favourite(map, !map.favourite))
        m_model.setFavourite(row, !map.favourite);
}

// A key sorts by its column; again, the other way.
void FindMapWindow::sortByKey(int column)
{
    const bool again = int(m_model.sortColumn()) == column;
    // Sorted by column 2 ascending, Ctrl+3 (column 2) turns it to descending and again to
    // ascending; Ctrl+2 (column 1) always starts ascending. `sortByColumn` moves the header's
    // indicator and calls the model's `sort`.
    const Qt::SortOrder order = again && m_model.sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_table->sortByColumn(column, again ? order : Qt::AscendingOrder);
    // The sort moves the selected map's row, so the table scrolls to it again.
    const int row = selectedRow();
    if (row >= 0)
        m_table->scrollTo(m_model.index(row, 0));
}

bool FindMapWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table->viewport() && event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // The signal goes out after this paint has finished, so reading the maps does not delay
        // the first rows on screen.
        QTimer::singleShot(0, this, &FindMapWindow::firstPainted);
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is dropped so the keypad's Enter acts as Return.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (modifiers == Qt::ControlModifier)
            choose(Action::PlayWithOptions);
        else if (modifiers == Qt::NoModifier)
            choose(Action::Play);
        // Return with any other modifier, Shift for one, is swallowed and does nothing.
        return true;
    }
    if (watched == m_find && movesThroughTheTable(key->key())) {
        // The table takes the key as its own, moving the selection while the keyboard stays in the
        // field; returning true keeps the field from handling it too.
        QCoreApplication::sendEvent(m_table, event);
        return true;
    }
    // In the field a space is part of the words; in the table it marks the map.
    if (watched == m_table && key->key() == Qt::Key_Space && modifiers == Qt::NoModifier) {
        toggleFavourite();
        return true;
    }
    return false;
}
