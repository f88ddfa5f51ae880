#include "ui/installprogress.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The bar counts in thousandths of the download: a pack of gigabytes does not fit an int.
constexpr int barSteps = 1000;

} // namespace

InstallProgress::InstallProgress(QWidget *parent)
    : QDialog(parent)
    , m_file(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("installProgress"));
    setWindowTitle(QStringLiteral("Installing"));
    setMinimumWidth(360);
    m_file->setTextFormat(Qt::PlainText);
    m_file->setObjectName(QStringLiteral("installFile"));
    m_bar->setRange(0, barSteps);
    m_bar->setAccessibleName(QStringLiteral("Installed so far"));
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &InstallProgress::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_file);
    layout->addWidget(m_bar);
    layout->addWidget(buttons);
}

void InstallProgress::tell(const QString &download, const QString &file, qint64 read, qint64 whole)
{
    setWindowTitle(QStringLiteral("Installing ") + download);
    if (!file.isEmpty())
        m_file->setText(file);
    m_bar->setValue(whole > 0 ? int(qMin(read, whole) * barSteps / whole) : 0);
}

void InstallProgress::tellWaiting()
{
    m_file->setText(QStringLiteral("Waiting for another install into this game folder to end…"));
}

// Cancel, and Escape and the window's close, ask the install to stop; the box closes when it
// has taken everything back.
void InstallProgress::reject()
{
    m_cancel->setEnabled(false);
    m_file->setText(QStringLiteral("Cancelling: taking back what was installed…"));
    emit cancelAsked();
}
