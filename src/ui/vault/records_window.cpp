/*
 * Shows a profile's records as a sortable, searchable table in a window of its own.
 * RecordTableModel keeps only a list of 1-based record positions into the profile's Records.
 * show() fills that list with either every position or the search hits, then applySort() orders
 * it, and data() parses a record line only when a cell is asked for. RecordsWindow wires a search
 * box, the table and a count label: each change of search text re-runs show(), selects the first
 * row and updates the count, and its event filter turns keys into the record signals. The model
 * holds a reference to the profile, so the profile must outlive it, and changes only show after
 * show() runs again.
 */
#include "records_window.h"

#include "store/profile.h"
#include "ui/desktop/screen_fit.h"
#include "ui/tree/tree_builder.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace tavrino {

namespace {
// The columns, by the record's field; never the password.
const std::array<PasswordRecord::Field, 6> Columns{
    PasswordRecord::Description, PasswordRecord::UserCode, PasswordRecord::Category,
    PasswordRecord::WebSite,     PasswordRecord::Email,    PasswordRecord::ExpiryDate};
// Indexed like Columns: headerData reads Captions[section] for the same column that data() maps
// through Columns, so both arrays must keep the same order and length.
const char* const Captions[] = {"Description", "User/Account Code", "Category",
                                "Web Site",    "Email",             "Expiry Date"};
// Delegate that elides a too-long cell in the middle instead of at the end, so both the start and
// the end of the text stay visible.
class MiddleElided : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the elide mode changes; text, font and colours still come from the base call.
        option->textElideMode = Qt::ElideMiddle;
    }
};

} // namespace

RecordTableModel::RecordTableModel(const Profile& profile, QObject* parent)
    : QAbstractTableModel(parent), m_profile(profile) {}

// Rebuilds the row list inside a model reset, so views drop their rows and persistent indexes at
// once. A blank query gives positions 1..count, e.g. 3 records give [1,2,3] and m_total 3.
void RecordTableModel::show(const QString& query) {
    beginResetModel();
    m_positions.clear();
    if (query.trimmed().isEmpty()) {
        m_total = m_profile.Records.count();
        m_positions.reserve(m_total);
        for (qsizetype i = 1; i <= m_total; ++i)
            m_positions << i;
    } else {
        // Indexed on every search so the hits match the current record lines; find() fills m_total
        // through the pointer, and showCount() reports it as the number found.
        m_search.index(m_profile.Records.lines());
        const QList<SearchHit> hits = m_search.find(query, m_profile.Records.count(), &m_total);
        for (const SearchHit& hit : hits)
            m_positions << hit.position;
    }
    // Sorted before endResetModel, so views see the rows already in the last chosen order.
    applySort();
    endResetModel();
}

void RecordTableModel::applySort() {
    // A column outside 0..5 leaves the rows in the order show() made.
    if (m_sortColumn < 0 || m_sortColumn >= static_cast<int>(Columns.size())) return;
    const PasswordRecord::Field field = Columns[static_cast<std::size_t>(m_sortColumn)];
    // Each record's text parsed once, not at every comparison.
    QHash<qsizetype, QString> text;
    text.reserve(m_positions.size());
    for (qsizetype position : std::as_const(m_positions))
        text.insert(position, PasswordRecord::fromLine(m_profile.Records.item(position))[field]);
    const bool up = m_sortOrder == Qt::AscendingOrder;
    // Stable, so records with equal text keep their prior order, which after show() is ascending
    // position. Descending swaps the arguments instead of reversing the list, which keeps that tie
    // order.
    std::stable_sort(m_positions.begin(), m_positions.end(), [&](qsizetype a, qsizetype b) {
        return up ? lessIgnoringCase(text.value(a), text.value(b))
                  : lessIgnoringCase(text.value(b), text.value(a));
    });
}

// Called by the view on a header click; the stored column and order are reused by every later
// show().
void RecordTableModel::sort(int column, Qt::SortOrder order) {
    m_sortColumn = column;
    m_sortOrder = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The chosen row stays with its record.
    const QModelIndexList before = persistentIndexList();
    // Positions are read before sorting, while the persistent indexes still point at the old rows.
    QList<qsizetype> positions;
    for (const QModelIndex& index : before)
        positions << m_positions.value(index.row());
    applySort();
    // Position to new row, e.g. positions [5,2,9] sorted to [2,5,9] give 2→0, 5→1, 9→2.
    QHash<qsizetype, int> rowOf;
    for (int row = 0; row < m_positions.size(); ++row)
        rowOf.insert(m_positions.at(row), row);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(rowOf.value(positions.at(i), -1), before.at(i).column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RecordTableModel::clear() {
    beginResetModel();
    m_positions.clear();
    // A fresh search object, so what it indexed from the record lines goes along with the rows.
    m_search = RecordSearch();
    m_total = 0;
    endResetModel();
}

// All records in the profile, whatever the search; total() is the number found.
qsizetype RecordTableModel::recordCount() const {
    return m_profile.Records.count();
}

// Flat table: a valid parent has no children.
int RecordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_positions.size());
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Columns.size());
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    // Only display text and tooltips, so a hovered cell's tooltip gives its full, unelided text.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    const qsizetype position = m_positions.value(index.row());
    // Guards against a position that no longer exists, e.g. after records were removed and before
    // show() ran again.
    if (position < 1 || position > m_profile.Records.count()) return {};
    // Parsed when shown: only the rows on screen cost anything.
    const PasswordRecord r = PasswordRecord::fromLine(m_profile.Records.item(position));
    // CR LF becomes a space, so a field of several lines stays on one row.
    return QString(r[Columns[static_cast<std::size_t>(index.column())]])
        .replace(QStringLiteral("\r\n"), QStringLiteral(" "));
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(Columns.size()))
        return {};
    return QString::fromLatin1(Captions[section]);
}

RecordsWindow::RecordsWindow(const Profile& profile, QWidget* parent)
    : QWidget(parent, Qt::Window), m_model(new RecordTableModel(profile, this)) {
    setWindowTitle(QStringLiteral("Tavrino Records"));
    setAccessibleName(windowTitle());
    resize(760, 520);
    fitIntoScreen(this);
    auto* layout = new QVBoxLayout(this);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setAccessibleName(QStringLiteral("Search records"));
    m_search->setClearButtonEnabled(true);
    // The window filters the keys of its own search box and table; see eventFilter.
    m_search->installEventFilter(this);
    layout->addWidget(m_search);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setAccessibleName(QStringLiteral("All records"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    // Row height: one line of text plus 6 pixels, matching the one-line rows set below.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Columns 0, 1 and 3 are description, user code and web site, per Columns; the last column
    // stretches.
    m_table->setColumnWidth(0, 200);
    m_table->setColumnWidth(1, 160);
    m_table->setColumnWidth(3, 180);
    // A web address is told by both ends: its host and its page. Rows of
    // one line: a wrapped address broke at its "/" and showed only the
    // host, whatever the elide mode.
    m_table->setWordWrap(false);
    // Column 3 is the web site.
    m_table->setItemDelegateForColumn(3, new MiddleElided(m_table));
    m_table->setSortingEnabled(true);
    // With sorting enabled this also calls the model's sort(), so rows start in ascending
    // description order.
    m_table->sortByColumn(0, Qt::AscendingOrder);
    m_table->installEventFilter(this);
    layout->addWidget(m_table, 1);
    m_count = new QLabel(this);
    m_count->setAccessibleName(QStringLiteral("Records shown"));
    layout->addWidget(m_count);
    // Each keystroke re-runs the whole show(); selecting row 0 lets Enter in the search box open
    // the first hit.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->show(text);
        if (m_model->rowCount() > 0) m_table->selectRow(0);
        showCount();
    });
    connect(m_table, &QTableView::activated, this, [this] {
        const QString key = chosenKey();
        if (!key.isEmpty()) emit recordActivated(key);
    });
}

void RecordsWindow::refresh() {
    // Read before show() resets the model, which drops the current index.
    const QString key = chosenKey();
    m_model->show(m_search->text());
    showCount();
    // The record chosen stays chosen, if it is still there.
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (recordKey(m_model->positionAt(row)) == key) {
            m_table->selectRow(row);
            break;
        }
}

void RecordsWindow::forget() {
    // Setting empty text emits textChanged, which runs show() with an empty query; clear() then
    // empties the rows and the search index.
    close();
    m_search->setText(QString());
    m_model->clear();
    m_count->clear();
}

QString RecordsWindow::chosenKey() const {
    const QModelIndex current = m_table->currentIndex();
    // Empty when no row is current; otherwise the key of the record at that row's position.
    return current.isValid() ? recordKey(m_model->positionAt(current.row())) : QString();
}

// E.g. 3 hits among 40 records read "3 of 40 records found"; with no search, "40 records".
void RecordsWindow::showCount() {
    m_count->setText(m_search->text().trimmed().isEmpty()
                         ? QStringLiteral("%1 records").arg(m_model->recordCount())
                         : QStringLiteral("%1 of %2 records found")
                               .arg(m_model->total())
                               .arg(m_model->recordCount()));
}

bool RecordsWindow::eventFilter(QObject* watched, QEvent* event) {
    // Filters keys for both the search box and the table; other events and unmatched keys get the
    // default handling.
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool alt = key->modifiers() & Qt::AltModifier;
    // Escape first empties a non-empty search and closes the window only when the search is
    // already empty.
    if (key->key() == Qt::Key_Escape) {
        if (!m_search->text().isEmpty())
            m_search->clear();
        else
            close();
        return true;
    }
    // Only plain Ctrl, and only in the table, so Ctrl+C in the search box still copies its text.
    // The key is consumed even with no chosen record.
    if (key->modifiers() == Qt::ControlModifier &&
        (key->key() == Qt::Key_C || key->key() == Qt::Key_B) && watched == m_table) {
        const QString chosen = chosenKey();
        if (!chosen.isEmpty())
            emit copyRequested(chosen, key->key() == Qt::Key_C ? PasswordRecord::Password
                                                                : PasswordRecord::UserCode);
        return true;
    }
    // Alt+P works from either the search box or the table.
    if (alt && key->key() == Qt::Key_P) {
        const QString chosen = chosenKey();
        if (!chosen.isEmpty()) emit popupRequested(chosen);
        return true;
    }
    if (watched == m_search) {
        // Enter in the search box opens the row the search selected.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QString chosen = chosenKey();
            if (!chosen.isEmpty()) emit recordActivated(chosen);
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up ||
            key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp) {
            // The choosing keys go to the table; the typing stays here.
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers());
            // A copy goes to the table, and returning true keeps the search box from handling the
            // key too.
            QCoreApplication::sendEvent(m_table, &copy);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrino
