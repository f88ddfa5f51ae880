#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// "Installing NAME": how far the install has read into the download, the file it writes, and
// "Cancel", which asks the install to take back all it did. It closes when the install ends.
class InstallProgress : public QDialog
{
    Q_OBJECT
public:
    explicit InstallProgress(QWidget *parent = nullptr);

    // From the installing thread's reports, delivered on this one.
    void tell(const QString &download, const QString &file, qint64 read, qint64 whole);
    // Another install into the same game folder runs, and this one waits for it to end.
    void tellWaiting();

signals:
    void cancelAsked();

private:
    void reject() override;

    QLabel *m_file;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
};
