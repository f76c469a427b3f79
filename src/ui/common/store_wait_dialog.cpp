/*
 * Builds a modal wait window: a label telling what it waits for and a lone Cancel button whose
 * press rejects the dialog, which is how the caller learns the user stopped waiting. setAttempt
 * fills in the attempt counter for a save another workstation holds, setFolderWait turns the same
 * window into a wait for a share that has not answered yet, and text() reads back whatever the
 * label shows.
 */
#include "store_wait_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrino {

StoreWaitDialog::StoreWaitDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Tavrino"));
    setAccessibleName(QStringLiteral("Waiting for another workstation's save"));
    setModal(true);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("waitText"));
    m_text->setAccessibleName(QStringLiteral("Waiting"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    // Kept so that setFolderWait can change what Cancel is said to do.
    m_cancel = cancel;
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    cancel->setAccessibleDescription(QStringLiteral("Stop waiting; nothing is saved"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
}

void StoreWaitDialog::setAttempt(int attempt, int attempts) {
    m_text->setText(QStringLiteral("Waiting for another workstation's save…\nAttempt %1 of %2")
                        .arg(attempt)
                        .arg(attempts));
}

void StoreWaitDialog::setFolderWait() {
    setAccessibleName(QStringLiteral("Waiting for the shared folder"));
    m_text->setText(QStringLiteral("Waiting for the shared folder to answer…"));
    // A call the folder got is not taken back: it may still land once the
    // folder answers; the window goes on with what it shows.
    m_cancel->setAccessibleDescription(
        QStringLiteral("Stop waiting; what is not saved stays as it is in the window"));
}

QString StoreWaitDialog::text() const {
    return m_text->text();
}

} // namespace tavrino
