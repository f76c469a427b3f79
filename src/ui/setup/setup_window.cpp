/*
 * Runs the modal setup dialog: a toolbar built from a fixed table of keyed actions, above a scroll
 * area holding a stack of four pages. Every toolbar action, and Escape, goes through trigger,
 * which either switches page or forwards add, save, cancel or delete to the page on show. Pages
 * report through signals: dirtyChanged drives m_dirty and the Save and Cancel buttons,
 * toolsChanged the editing tools, and conflictMet the conflict member. While m_dirty is set,
 * switching page and closing are refused. The dialog also prints the password list, to a printer
 * or to a PDF file.
 */
#include "setup_window.h"

#include "shell/clock.h"
#include "shell/message_service.h"
#include "shell/single_instance.h"
#include "store/profile.h"
#include "store/profile_manager.h"
#include "ui/common/assets.h"
#include "ui/common/session_state.h"
#include "ui/setup/glyph_coverage.h"
#include "ui/setup/print_list.h"
#include "ui/setup/printing_module.h"
#include "ui/setup/about_page.h"
#include "ui/setup/categories_page.h"
#include "ui/setup/profiles_page.h"
#include "ui/setup/security_page.h"

#include "ui/desktop/screen_fit.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tavrino {

namespace {
// One toolbar entry. key is stored as the action's data and is what trigger matches on; caption
// also serves as the accessible name; image names a file under ":/assets/".
struct ToolButton {
    const char* key;
    const char* caption;
    const char* mnemonic; // the caption with its Alt key marked
    const char* tip;
    const char* image;
};
// buildToolbar reads the entries in order, and each entry with a null caption becomes a separator,
// so both "Sep1" and the final "" entry add one.
const ToolButton ToolButtons[] = {
    {"Add", "New", "&New", "Add New Record", "tool-new.png"},
    {"Delete", "Delete", "&Delete", "Delete this Record", "tool-delete.png"},
    {"Save", "Save", "&Save", "Save this Record", "tool-save.png"},
    {"Cancel", "Cancel", "Cance&l", "Cancel this Change", "tool-cancel.png"},
    {"Sep1", nullptr, nullptr, nullptr, nullptr},
    {"Security", "Options", "&Options", "Set Password Options", "tool-options.png"},
    {"Category", "Category", "Ca&tegory", "Maintain Categories", "tool-category.png"},
    {"About", "About", "&About", "About Tavrino", "tool-about.png"},
    {"Profile", "Profile", "P&rofile", "Edit User Profiles", "tool-profile.png"}, // Alt+P prints
    {"Close", "Exit", "E&xit", "Close Setup Function", "tool-exit.png"},
    {"", nullptr, nullptr, nullptr, nullptr},
};
} // namespace

// Builds the toolbar and pages, wires the page signals, shows the security page, then sizes the
// window to the largest page within the screen.
SetupWindow::SetupWindow(VaultServices& services, QWidget* parent)
    : QDialog(parent), m_s(services) {
    useAssets();
    setWindowTitle(QStringLiteral("Setup"));
    setAccessibleName(windowTitle());
    setModal(true);
    resize(560, 470);
    // Proposes "<profile name> passwords.pdf" in the home folder, for example "Home passwords.pdf"
    // for profile Home; an empty result means the dialog was cancelled, and printPasswordList then
    // stops.
    choosePdfFile = [this] {
        return QFileDialog::getSaveFileName(
            this, QStringLiteral("Save the password list as"),
            QDir::home().filePath(m_s.profile.name() + QStringLiteral(" passwords.pdf")),
            QStringLiteral("PDF files (*.pdf)"));
    };

    buildToolbar();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->addWidget(m_toolbar);
    m_securityPage = new SecurityPage(m_s);
    m_categoriesPage = new CategoriesPage(m_s);
    m_profilesPage = new ProfilesPage(m_s);
    // An import only sets recordsChanged; a changed database folder sets folderChanged and closes
    // the dialog at once through reject.
    connect(m_profilesPage, &ProfilesPage::recordsImported, this, [this] { recordsChanged = true; });
    connect(m_profilesPage, &ProfilesPage::databaseFolderChanged, this, [this] {
        folderChanged = true;
        reject();
    });
    m_aboutPage = new AboutPage(m_s);
    // One page at a time in one place: the window keeps the size of the largest.
    m_stack = new QStackedWidget(this);
    // addPage connects each page's signals before the page enters the stack.
    for (SetupPage* page : std::initializer_list<SetupPage*>{m_securityPage, m_categoriesPage,
                                                             m_profilesPage, m_aboutPage}) {
        addPage(page);
        m_stack->addWidget(page);
    }
    // On a small screen (or at a large scale) the pages scroll rather than
    // the window growing past the screen.
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll, 1);
    connect(m_securityPage, &SecurityPage::printRequested, this,
            &SetupWindow::printPasswordList);

    // Opening.
    NormalPointer();
    showPage(m_securityPage);
    setTools({});
    // A scroll area hints at a size of its own, not its page's: open as
    // large as the largest page wants, then within the screen.
    const QSize pagesWant = m_stack->sizeHint() - scroll->sizeHint();
    resize(size().expandedTo(sizeHint() + pagesWant.expandedTo(QSize(0, 0))));
    fitIntoScreen(this);
}

SetupWindow::~SetupWindow() = default;

void SetupWindow::keyPressEvent(QKeyEvent* event) {
    // Escape first takes back unsaved changes, then closes.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        trigger(m_dirty ? QStringLiteral("Cancel") : QStringLiteral("Close"));
        return;
    }
    // Any other key, and Escape with a modifier, keeps QDialog's handling.
    QDialog::keyPressEvent(event);
}

// Creates one QAction per named entry, in table order, and keeps them in m_actions for lookup by
// key.
void SetupWindow::buildToolbar() {
    m_toolbar = new QToolBar(this);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(24, 24));
    for (const ToolButton& b : ToolButtons) {
        if (!b.caption) {
            m_toolbar->addSeparator();
            continue;
        }
        QAction* action =
            m_toolbar->addAction(QIcon(QStringLiteral(":/assets/") + QLatin1String(b.image)),
                                 QString::fromLatin1(b.caption));
        const QString key = QString::fromLatin1(b.key);
        // action() searches for the key held in the action's data; the lambda below passes trigger
        // the same key.
        action->setData(key);
        action->setToolTip(QString::fromLatin1(b.tip));
        // The button under the picture shows the caption with its Alt key
        // underlined, and takes the focus by Tab like any button.
        action->setIconText(QString::fromLatin1(b.mnemonic));
        if (QWidget* button = m_toolbar->widgetForAction(action)) {
            button->setFocusPolicy(Qt::TabFocus);
            button->setAccessibleName(QString::fromLatin1(b.caption));
        }
        // Only Save gets the platform's standard save shortcut; the other actions rely on their
        // Alt mnemonics.
        if (key == u"Save") action->setShortcut(QKeySequence::Save);
        m_actions.append(action);
        connect(action, &QAction::triggered, this, [this, key] { trigger(key); });
    }
}

// A conflict outcome reported by any page is kept in conflict.
void SetupWindow::addPage(SetupPage* page) {
    m_pages.append(page);
    connect(page, &SetupPage::dirtyChanged, this, &SetupWindow::setDirty);
    connect(page, &SetupPage::toolsChanged, this, &SetupWindow::setTools);
    connect(page, &SetupPage::conflictMet, this,
            [this](SaveOutcome outcome) { conflict = outcome; });
}

// A linear search by key; an unknown key gives null, which enable ignores.
QAction* SetupWindow::action(const QString& key) const {
    for (QAction* a : m_actions)
        if (a->data().toString() == key) return a;
    return nullptr;
}

void SetupWindow::enable(const QString& key, bool on) {
    if (QAction* a = action(key)) a->setEnabled(on);
}

void SetupWindow::setTools(const SetupTools& tools) {
    enable(QStringLiteral("Add"), tools.add);
    enable(QStringLiteral("Delete"), tools.remove);
    enable(QStringLiteral("Save"), tools.save);
    enable(QStringLiteral("Cancel"), tools.cancel);
}

// Save and Cancel follow the dirty state directly, whatever the last setTools call set.
void SetupWindow::setDirty(bool dirty) {
    m_dirty = dirty;
    enable(QStringLiteral("Save"), dirty);
    enable(QStringLiteral("Cancel"), dirty);
}

void SetupWindow::showPage(SetupPage* shown) {
    m_stack->setCurrentWidget(shown);
}

// The cast holds because the constructor puts only SetupPage widgets into the stack.
SetupPage* SetupWindow::currentPage() const {
    return static_cast<SetupPage*>(m_stack->currentWidget());
}

// Returns true after warning when there are unsaved changes, and callers then stop.
bool SetupWindow::refuseWhileDirty() {
    if (!m_dirty) return false;
    m_s.messages.show(QStringLiteral("You have unsaved changes, please CANCEL or SAVE"),
                      QStringLiteral("Tavrino"), MsgIcon::Warning);
    return true;
}

// pages and pageKeys are matched by index, so the two arrays must stay in the same order;
// "Category" at index 1 shows m_categoriesPage. A page key switches page, unless the page is
// dirty, and takes the tools from the new page's enter(); any other key acts on the page on show.
void SetupWindow::trigger(const QString& key) {
    SetupPage* pages[] = {m_securityPage, m_categoriesPage, m_aboutPage, m_profilesPage};
    const QString pageKeys[] = {QStringLiteral("Security"), QStringLiteral("Category"),
                                QStringLiteral("About"), QStringLiteral("Profile")};
    for (int i = 0; i < 4; ++i) {
        if (key != pageKeys[i]) continue;
        if (refuseWhileDirty()) return;
        showPage(pages[i]);
        setTools(pages[i]->enter());
        return;
    }
    SetupPage* page = currentPage();
    if (key == u"Close") {
        if (!refuseWhileDirty()) reject();
    } else if (key == u"Add") {
        page->add();
    } else if (key == u"Save") {
        page->save();
    } else if (key == u"Cancel") {
        page->cancel();
    } else if (key == u"Delete" && page->canRemove()) {
        // Delete runs only when the page's canRemove allows it and the user answers Yes.
        if (m_s.messages.show(QStringLiteral("Are you sure you wish to delete this entry?"),
                              QStringLiteral("Delete entry"), MsgIcon::Question, MsgButtons::YesNo,
                              2) == MsgAnswer::Yes)
            page->remove();
    }
}

// Switches to the profiles page, then runs importRecords from the event loop once that switch has
// returned.
void SetupWindow::startImport() {
    trigger(QStringLiteral("Profile"));
    QTimer::singleShot(0, m_profilesPage, &ProfilesPage::importRecords);
}

// Loads the printing module, picks printer or PDF, warns about characters no installed font can
// draw, prints the heading and list under one timestamp, then reports the result.
void SetupWindow::printPasswordList() {
    QString whyNot;
    const PrintingModule* printing = PrintingModule::load(&whyNot);
    if (!printing) {
        m_s.messages.show(QStringLiteral("Printing is not available: ") + whyNot,
                          QStringLiteral("Print List"), MsgIcon::Warning);
        return;
    }
    // Without a printer Qt would quietly print nowhere: a PDF file instead.
    QString pdf;
    // The PDF route is offered only when preparePrinter is unset and there is no default printer;
    // declining, or cancelling the file dialog, ends the print.
    if (!preparePrinter && !printing->hasDefaultPrinter()) {
        if (m_s.messages.show(QStringLiteral("No printer is set up. Save the list as a PDF file "
                                             "instead?"),
                              QStringLiteral("Print List"), MsgIcon::Question, MsgButtons::YesNo,
                              1) != MsgAnswer::Yes)
            return;
        pdf = choosePdfFile();
        if (pdf.isEmpty()) return;
        // Every password in plain text: for this user's eyes only, from the
        // start (the writer keeps the mode of the file it truncates).
        QFile file(pdf);
        // Opening the file creates or truncates it, and setPermissions narrows it to owner read
        // and write before any content is written.
        if (!file.open(QIODevice::WriteOnly) ||
            !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            m_s.messages.show(QStringLiteral("%1 could not be written: %2").arg(pdf, file.errorString()),
                              QStringLiteral("Print List"), MsgIcon::Warning);
            return;
        }
    }
    // Told before the job starts: which characters will print as their codes.
    GlyphCoverage coverage;
    // Field 0 of each record line is left out of the glyph check; the remaining fields are the
    // texts that will print.
    QStringList texts;
    for (const QString& line : m_s.profile.Records.lines())
        texts << line.split(QLatin1Char('|')).mid(1);
    const QList<char32_t> missing =
        undrawableCharacters(texts, [&coverage](char32_t c) { return coverage.canDraw(c); });
    if (!missing.isEmpty()) {
        QStringList codes;
        for (char32_t c : missing)
            codes << placeholderOf(c);
        m_s.messages.show(QStringLiteral("No font on this computer can print these characters; "
                                         "they are printed as their codes instead: ") +
                              codes.join(QLatin1Char(' ')),
                          QStringLiteral("Print List"), MsgIcon::Information);
    }
    BusyPointer();
    // A printer job receives preparePrinter; a PDF job writes to the file prepared above.
    const std::unique_ptr<PrinterJob> job(pdf.isEmpty() ? printing->openJob(preparePrinter)
                                                        : printing->openPdfJob(pdf));
    if (job->started()) {
        PasswordListPrinter list(job->surface(), m_s.session.pageNumber);
        // The heading and the list share one timestamp from the clock.
        const QDateTime now = m_s.clock.now();
        list.PrintHeading(now);
        list.PrintList(m_s.profile.Records.lines(), now);
    }
    NormalPointer();
    // A failure message names the printer or the file; a finished PDF gets a reminder that it
    // holds passwords in plain text.
    if (!job->started())
        m_s.messages.show(pdf.isEmpty() ? QStringLiteral("The password list could not be printed on %1.")
                                              .arg(job->printerName())
                                        : QStringLiteral("The password list could not be written to %1.")
                                              .arg(pdf),
                          QStringLiteral("Print List"), MsgIcon::Warning);
    else if (!pdf.isEmpty())
        m_s.messages.show(QStringLiteral("The password list is in %1.\r\nIt holds every password in "
                                         "plain text: keep it safe, and delete it once it has served.")
                              .arg(pdf),
                          QStringLiteral("Print List"), MsgIcon::Information);
}

} // namespace tavrino
