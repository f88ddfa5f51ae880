/*
 * Shows each caption's newest text on its label either at once or, while any search paces
 * captions, at most once per pacingIntervalMs through a single-shot timer. A shared nesting
 * counter and a list of all live captions let the last endPacing show every caption's last text.
 */
#include "platform/qt/captionlabel.h"

#include <QList>

namespace {

int pacedSearches = 0;

QList<CaptionLabel *> &allCaptions()
{
    static QList<CaptionLabel *> captions;
    return captions;
}

} // namespace

CaptionLabel::CaptionLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
    , m_text(text)
{
    setTextFormat(Qt::PlainText);
    m_pending.setSingleShot(true);
    QObject::connect(&m_pending, &QTimer::timeout, this, &CaptionLabel::showPending);
    allCaptions().append(this);
}

CaptionLabel::~CaptionLabel()
{
    allCaptions().removeOne(this);
}

void CaptionLabel::setText(const QString &text)
{
    m_text = text;
    if (pacedSearches == 0 || !m_sinceShown.isValid() || m_sinceShown.hasExpired(pacingIntervalMs)) {
        display(text);
        return;
    }
    // While the timer runs, later texts only update m_text. The timer is started for what remains
    // of the interval, e.g. 20 ms after a display it waits 30 ms, and showPending then shows the
    // last text.
    if (!m_pending.isActive())
        m_pending.start(int(std::max<qint64>(1, pacingIntervalMs - m_sinceShown.elapsed())));
}

void CaptionLabel::display(const QString &text)
{
    m_pending.stop();
    m_sinceShown.start();
    QLabel::setText(text);
}

void CaptionLabel::showPending()
{
    if (QLabel::text() != m_text)
        display(m_text);
}

void CaptionLabel::beginPacing()
{
    ++pacedSearches;
}

void CaptionLabel::endPacing()
{
    if (pacedSearches == 0 || --pacedSearches > 0)
        return;
    for (CaptionLabel *caption : allCaptions())
        caption->showPending();
}
