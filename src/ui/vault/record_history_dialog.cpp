/*
 * Two pickers over lists of record versions: RecordHistoryDialog for one record's earlier versions
 * and DeletedRecordsDialog for the recycle bin. Each keeps its own copy of the versions and lists
 * them with whenAndWho, in the copy's order. It shows the selected one's line in a VersionFields
 * below, and enables its buttons only while a row is current. The choice is left in chosen(), and
 * action() for the bin, set just before accept. The destructors wipe the copied lines before the
 * lists are freed.
 */
#include "record_history_dialog.h"

#include "ui/desktop/screen_fit.h"
#include "ui/vault/version_fields.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrino {

namespace {

QPushButton* addButton(QDialogButtonBox* box, const QString& text, QDialogButtonBox::ButtonRole role) {
    QPushButton* b = box->addButton(text, role);
    b->setAccessibleName(text);
    // No button is auto-default, so pressing Enter in the list does not restore or delete by
    // itself.
    b->setAutoDefault(false);
    return b;
}

void wipeAll(QList<RecordVersion>& versions) {
    // Each line is wiped before the list is dropped, since the lines carry the record's fields,
    // the password among them.
    for (RecordVersion& v : versions) wipeText(v.line);
    versions.clear();
}

} // namespace

QString whenAndWho(const RecordVersion& version) {
    // Local time, to the minute.
    const QString when = version.at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return when + QStringLiteral(" — ") +
           (version.by.isEmpty() ? QStringLiteral("a workstation that keeps no history")
                                 : version.by);
}

RecordHistoryDialog::RecordHistoryDialog(const QString& description,
                                         const QList<RecordVersion>& versions, QWidget* parent)
    : QDialog(parent), m_versions(versions) {
    setWindowTitle(QStringLiteral("History of %1").arg(description));
    setAccessibleName(windowTitle());
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        versions.isEmpty()
            ? QStringLiteral("This record has no earlier versions yet: each save that changes it "
                             "keeps the version it replaces here.")
            : QStringLiteral("Earlier versions, newest first. Restoring one saves it as the "
                             "record; the version it replaces is kept here too."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_list = new QListWidget(this);
    m_list->setAccessibleName(QStringLiteral("Earlier versions"));
    for (const RecordVersion& v : m_versions) m_list->addItem(whenAndWho(v));
    // The list's height is capped so the fields below get the remaining room.
    m_list->setMaximumHeight(120);
    layout->addWidget(m_list);
    m_fields = new VersionFields(this);
    layout->addWidget(m_fields);
    auto* buttons = new QDialogButtonBox(this);
    m_restore = addButton(buttons, QStringLiteral("Restore this version"), QDialogButtonBox::AcceptRole);
    QPushButton* close = addButton(buttons, QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // Restore stays disabled until a row is current, and the handler below keeps it in step.
    m_restore->setEnabled(false);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        m_restore->setEnabled(row >= 0);
        // row is -1 when the list has no current item; the fields are then cleared.
        if (row >= 0) m_fields->showLine(m_versions.at(row).line);
        else m_fields->clear();
    });
    connect(m_restore, &QPushButton::clicked, this, [this] {
        // The row is read at the click: 0 is the newest, because the list follows m_versions'
        // order.
        m_chosen = m_list->currentRow();
        accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Selecting row 0 here runs the handler above, so the newest version shows and Restore is
    // enabled from the start. An empty list leaves both as they were set.
    if (!m_versions.isEmpty()) m_list->setCurrentRow(0);
    resize(460, 480);
    fitIntoScreen(this);
}

// Wipes the copied lines when the dialog goes, whether a version was chosen or not.
RecordHistoryDialog::~RecordHistoryDialog() { wipeAll(m_versions); }

DeletedRecordsDialog::DeletedRecordsDialog(const QList<RecordVersion>& deleted, QWidget* parent)
    : QDialog(parent), m_deleted(deleted) {
    setWindowTitle(QStringLiteral("Deleted records"));
    setAccessibleName(windowTitle());
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        deleted.isEmpty() ? QStringLiteral("No record was deleted lately.")
                          : QStringLiteral("Records deleted lately, newest first, kept for a "
                                           "while: restore one, or delete it for good."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_list = new QTreeWidget(this);
    m_list->setAccessibleName(QStringLiteral("Deleted records"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Description"), QStringLiteral("Category"),
                             QStringLiteral("Deleted")});
    for (const RecordVersion& v : m_deleted) {
        // Each line is parsed only to fill the Description and Category columns; the full line is
        // shown below on selection.
        const PasswordRecord r = PasswordRecord::fromLine(v.line);
        m_list->addTopLevelItem(new QTreeWidgetItem(
            {r[PasswordRecord::Description], r[PasswordRecord::Category], whenAndWho(v)}));
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->setMaximumHeight(160);
    layout->addWidget(m_list);
    m_fields = new VersionFields(this);
    layout->addWidget(m_fields);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* restore = addButton(buttons, QStringLiteral("Restore"), QDialogButtonBox::AcceptRole);
    QPushButton* forget = addButton(buttons, QStringLiteral("Delete for good"), QDialogButtonBox::DestructiveRole);
    QPushButton* close = addButton(buttons, QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    restore->setEnabled(false);
    forget->setEnabled(false);
    // [=, this] copies the two button pointers into the handler. row is -1 when the current item
    // goes away, which disables both buttons.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [=, this](QTreeWidgetItem* item) {
        const int row = item ? m_list->indexOfTopLevelItem(item) : -1;
        restore->setEnabled(row >= 0);
        forget->setEnabled(row >= 0);
        if (row >= 0) m_fields->showLine(m_deleted.at(row).line);
        else m_fields->clear();
    });
    connect(restore, &QPushButton::clicked, this, [this] { finish(Action::Restore); });
    connect(forget, &QPushButton::clicked, this, [this] { finish(Action::Forget); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // As in the history dialog, this runs the handler once, so the newest deleted record shows
    // with both buttons enabled.
    if (!m_deleted.isEmpty()) m_list->setCurrentItem(m_list->topLevelItem(0));
    resize(520, 500);
    fitIntoScreen(this);
}

// Wipes the copied lines of every deleted record, as the history dialog does.
DeletedRecordsDialog::~DeletedRecordsDialog() { wipeAll(m_deleted); }

void DeletedRecordsDialog::finish(Action action) {
    QTreeWidgetItem* item = m_list->currentItem();
    // With no current item there is no choice, and the dialog stays open.
    if (!item) return;
    // The chosen index and action are stored before accept, so the caller reads them once the
    // dialog has closed.
    m_chosen = m_list->indexOfTopLevelItem(item);
    m_action = action;
    accept();
}

} // namespace tavrino
