/*
 * Builds a modal dialog that shows a record's three versions side by side (before, yours, theirs)
 * from ConflictReport rows and returns which version to keep. The constructor creates empty value
 * labels and stores each one in m_cells with its text and whether it is secret. setPasswordsShown
 * then fills every label, masking secret values unless they are shown, and the optional reveal
 * checkbox drives it. Each of the three buttons calls choose, which stores the choice and accepts;
 * ask runs the dialog and reads the choice back.
 */
#include "conflict_dialog.h"

#include "ui/common/conflict_report.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrino {
namespace {
// Shown in place of a secret value; its fixed length says nothing of the real one.
const QString Masked = QStringLiteral("••••••••");

// The heading is bold through rich text, so its text is HTML-escaped first, while the accessible
// name keeps the plain text.
QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("<b>%1</b>").arg(text.toHtmlEscaped()), parent);
    label->setAccessibleName(text);
    return label;
}
} // namespace

ConflictDialog::ConflictDialog(const MergeConflict& conflict, QWidget* parent, bool historyKept)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Record changed by another user"));
    auto* layout = new QVBoxLayout(this);
    auto* headline = new QLabel(ConflictReport::headline(conflict), this);
    headline->setWordWrap(true);
    headline->setAccessibleName(headline->text());
    layout->addWidget(headline);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    // An empty side means that user deleted the record, and its column says so instead of showing
    // values.
    const bool mineDeleted = conflict.mine.isEmpty();
    const bool theirsDeleted = conflict.theirs.isEmpty();
    grid->addWidget(heading(QStringLiteral("Before"), this), 0, 1);
    grid->addWidget(heading(mineDeleted ? QStringLiteral("Yours: deleted") : QStringLiteral("Yours"), this), 0, 2);
    grid->addWidget(heading(theirsDeleted ? QStringLiteral("Theirs: deleted") : QStringLiteral("Theirs"), this), 0, 3);
    bool anySecret = false;
    const QList<ConflictReport::Row> rows = ConflictReport::rows(conflict);
    for (int r = 0; r < rows.size(); ++r) {
        const ConflictReport::Row& row = rows[r];
        // The fields both changed, each differently, are the question.
        auto* field = new QLabel(row.disputed ? QStringLiteral("<b>%1 (both changed)</b>").arg(row.field)
                                              : row.field,
                                 this);
        field->setAccessibleName(row.field);
        grid->addWidget(field, r + 1, 0);
        QList<Cell> cells;
        // One entry per column (before, yours, theirs); a deleted side shows "deleted" in every
        // row.
        const QString texts[3] = {row.before, mineDeleted ? QStringLiteral("deleted") : row.mine,
                                  theirsDeleted ? QStringLiteral("deleted") : row.theirs};
        const bool deleted[3] = {false, mineDeleted, theirsDeleted};
        const char* columns[3] = {"before", "yours", "theirs"};
        for (int c = 0; c < 3; ++c) {
            // Only non-empty values of secret rows on a side that still exists are masked, so
            // "deleted" and blank values always show as they are.
            const bool secret = row.secret && !deleted[c] && !texts[c].isEmpty();
            auto* value = new QLabel(this);
            // Plain text, so values taken from records are never read as markup.
            value->setTextFormat(Qt::PlainText);
            value->setWordWrap(true);
            value->setAccessibleName(QStringLiteral("%1, %2").arg(row.field, QLatin1String(columns[c])));
            grid->addWidget(value, r + 1, c + 1);
            cells.append({value, texts[c], secret});
            anySecret = anySecret || secret;
        }
        m_cells.append(cells);
    }
    layout->addLayout(grid);
    // The checkbox exists only when something is masked; otherwise m_reveal stays null, which
    // setPasswordsShown checks.
    if (anySecret) {
        m_reveal = new QCheckBox(QStringLiteral("Show passwords"), this);
        m_reveal->setAccessibleName(m_reveal->text());
        connect(m_reveal, &QCheckBox::toggled, this, &ConflictDialog::setPasswordsShown);
        layout->addWidget(m_reveal);
    }
    // The value labels were created empty, and this call gives them their text, masked at first.
    setPasswordsShown(false);
    QStringList hints;
    // Keep both needs both versions; the hint names the copy of yours as ProfileMerge would mark
    // it.
    if (!mineDeleted && !theirsDeleted)
        hints << QStringLiteral("Keep both keeps yours beside theirs as \"%1\".")
                     .arg(ConflictReport::recordName(ProfileMerge::markedAsMine(conflict.mine)));
    if (historyKept)
        hints << QStringLiteral("The version you do not keep stays in the record's history "
                                "(HISTORY), or in the recycle bin (BIN) when it is gone.");
    if (!hints.isEmpty()) {
        auto* hint = new QLabel(hints.join(QLatin1Char(' ')), this);
        hint->setWordWrap(true);
        layout->addWidget(hint);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const std::pair<const char*, ConflictChoice> choices[] = {
        {"Keep mine", ConflictChoice::KeepMine},
        {"Keep theirs", ConflictChoice::KeepTheirs},
        {"Keep both", ConflictChoice::KeepBoth}};
    for (const auto& [caption, choice] : choices) {
        auto* button = new QPushButton(QString::fromLatin1(caption), this);
        button->setAccessibleName(button->text());
        // Keep mine is the button that answers Enter.
        button->setDefault(choice == ConflictChoice::KeepMine);
        button->setAutoDefault(choice == ConflictChoice::KeepMine);
        // choice is copied into the capture, since a structured binding could not be captured
        // directly before C++20.
        connect(button, &QPushButton::clicked, this, [this, choice = choice] { choose(choice); });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
}

void ConflictDialog::setPasswordsShown(bool shown) {
    // Keeps the checkbox in step when this is called from code; when the checkbox itself triggered
    // the call, it already matches and is left alone.
    if (m_reveal && m_reveal->isChecked() != shown) m_reveal->setChecked(shown);
    for (const QList<Cell>& row : std::as_const(m_cells))
        for (const Cell& cell : row)
            cell.label->setText(cell.secret && !shown ? Masked : cell.text);
}

// Returns what the label shows, so a masked cell gives the mask. row and column index m_cells, and
// column 0 is the before value.
QString ConflictDialog::cellText(int row, int column) const {
    return m_cells.at(row).at(column).label->text();
}

void ConflictDialog::choose(ConflictChoice choice) {
    m_choice = choice;
    accept();
}

ConflictChoice ConflictDialog::ask(const MergeConflict& conflict, QWidget* parent,
                                   bool historyKept) {
    // Runs modally; exec returns once a button accepts or the window is closed.
    ConflictDialog dialog(conflict, parent, historyKept);
    dialog.exec();
    return dialog.choice(); // closed without a choice: both, so nothing is lost
}

} // namespace tavrino
