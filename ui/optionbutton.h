#pragma once

#include <QProxyStyle>
#include <QRadioButton>

// The options' style: a smaller mark and less room beside it, so every option's text fits
// the width the control table gives it and starts just past the option's bullet (17 pixels),
// as on Windows. The mark itself lies under the bullet.
class OptionStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override
    {
        switch (metric) {
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return 13;
        case PM_RadioButtonLabelSpacing:
            return 4;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

// One option of the game-type group. Tab enters the group at its selected option and leaves
// it with the next Tab, as option groups do on every desktop; the arrow keys move within it.
class OptionButton : public QRadioButton
{
public:
    OptionButton(const QString &text, QStyle &style, QWidget *parent)
        : QRadioButton(text, parent)
    {
        setStyle(&style);
        connect(this, &QAbstractButton::toggled, this, &OptionButton::takeTabStop);
        takeTabStop(isChecked());
    }

private:
    void takeTabStop(bool checked) { setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus); }
};
