#pragma once

#include <QRadioButton>

// One option of the game-type group. Tab enters the group at its selected option and leaves
// it with the next Tab, as option groups do on every desktop; the arrow keys move within it.
class OptionButton : public QRadioButton
{
public:
    OptionButton(const QString &text, QWidget *parent)
        : QRadioButton(text, parent)
    {
        connect(this, &QAbstractButton::toggled, this, &OptionButton::takeTabStop);
        takeTabStop(isChecked());
    }

private:
    void takeTabStop(bool checked) { setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus); }
};
