#include "vault_window.h"

#include "shell/message_service.h"
#include "shell/settings_store.h"
#include "shell/single_instance.h"
#include "store/profile_store.h"
#include "ui/common/address_service.h"
#include "ui/common/assets.h"
#include "ui/common/profile_watch.h"
#include "ui/common/secret_clipboard.h"
#include "ui/common/session_state.h"
#include "ui/common/store_runner.h"
#include "ui/desktop/accessibility.h"
#include "ui/desktop/flat_button.h"
#include "ui/desktop/image_button.h"
#include "ui/desktop/picture_read_ahead.h"
#include "ui/desktop/tray_hiding.h"
#include "ui/setup/setup_window.h"
#include "ui/tree/tree_builder.h"
#include "ui/vault/bottom_note.h"
#include "ui/vault/default_password_notice.h"
#include "ui/vault/empty_profile_hint.h"
#include "ui/vault/kept_change_question.h"
#include "ui/vault/live_update.h"
#include "ui/vault/lock_controller.h"
#include "ui/vault/login_panel.h"
#include "ui/vault/popup_link.h"
#include "ui/vault/record_commands.h"
#include "ui/vault/record_panel.h"
#include "ui/vault/records_window_link.h"
#include "ui/vault/tree_panel.h"
#include "ui/vault/vault_layout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <QTreeView>

namespace tavrino {

VaultWindow::VaultWindow(VaultServices& services, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint), m_s(services),
      m_clipboard(new SecretClipboard(this)) {
    // First, before anything asks for the window's accessible interface.
    showOnlyShownChildren(this, QAccessible::Window);
    useAssets();
    setWindowTitle(QStringLiteral("Tavrino Password Manager"));
    setAccessibleName(windowTitle());
    setPalette(vaultlayout::cardPalette());
    setMouseTracking(true);

    m_login = new LoginPanel(m_s, this);
    m_bars = new CommandBars(this);
    // The pictures after the panels: meanwhile they were decoded elsewhere.
    setWindowIcon(
        QPixmap::fromImage(WindowShape::pictureFor(QLatin1String(IconPicture), devicePixelRatioF())));
    m_picture = m_shape.shapeToPicture(this, QLatin1String(CardPicture), CardKey);
    m_lock = new LockController(m_s, this);
    m_popups = new PopupLink(m_s, *m_clipboard, *m_lock, this);
    m_watch = new ProfileWatch(m_s.store, this);
    m_commands = new RecordCommands(m_s, *this, this);
    m_records = new RecordsWindowLink(m_s, *this, *m_commands, this);
    connect(m_records, &RecordsWindowLink::copyRequested, this, &VaultWindow::copyField);
    connect(m_records, &RecordsWindowLink::popupRequested, this, &VaultWindow::showPopupOf);
    new LiveUpdate(
        m_s, *this, *m_watch, [this] { return m_setup && m_setup->isVisible(); }, this);
    m_watch->setPausedWhile([this] { return m_s.runner.isBusy(); });
    buildFrameControls();
    watchActivity(this);

    m_s.runner.setWaitParent(this);
    // A lock that fell due while a save ran (or while its outcome was being
    // taken in) happens right after it.
    connect(&m_s.runner, &StoreRunner::idle, this, [this] {
        if (m_lockPending) lockVault();
    }, Qt::QueuedConnection);
    connect(&m_s.runner, &StoreRunner::note, this, [this](const QString& text) { showNote(text); });
    connect(m_bars, &CommandBars::triggered, this, &VaultWindow::onCommand);
    connect(m_login, &LoginPanel::loginRequested, this, &VaultWindow::onLoginRequested);
    connect(m_login, &LoginPanel::profileOpened, this, &VaultWindow::refreshBars);
    connect(m_login, &LoginPanel::profileUnusable, this, &VaultWindow::profileUnusable);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this), &QShortcut::activated,
            m_lockButton, &ImageButton::click);
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        if (!m_s.session.loginOk) return;
        if (m_view == VaultView::Record) {
            if (!record()->confirmLeave()) return;
            showTree(record()->currentKey());
        }
        tree()->focusSearch();
    });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), this),
            &QShortcut::activated, m_records, &RecordsWindowLink::open);
    // The generator's options: Ctrl+G, or the context menu of @PWD*.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this), &QShortcut::activated,
            m_commands, &RecordCommands::generateWithOptions);
    FlatButton* generate = m_bars->button(CommandBars::Generate);
    generate->setContextMenuPolicy(Qt::CustomContextMenu);
    generate->setToolTip(QStringLiteral("A random password (Ctrl+G or right-click: the "
                                        "generator's options)"));
    connect(generate, &QWidget::customContextMenuRequested, m_commands,
            &RecordCommands::generateWithOptions);
    connect(m_lock, &LockController::lockDue, this, &VaultWindow::lockVault);
    showView(VaultView::Login);
}

void VaultWindow::readPicturesAhead(qreal density) {
    useAssets();
    QStringList plain{QLatin1String(IconPicture)};
    for (const char* path : FramePictures)
        plain << QLatin1String(path);
    PictureReadAhead::start(density, {{QLatin1String(CardPicture), CardKey}}, plain);
}

VaultWindow::~VaultWindow() = default;

void VaultWindow::buildFrameControls() {
    // The small buttons on the frame's bottom edge.
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(11);
    auto edgeButton = [&](const QString& text, const QRect& place, const QString& tip,
                          const QString& name) {
        auto* button = new QPushButton(text, this);
        button->setGeometry(place);
        button->setFont(arial);
        button->setToolTip(tip);
        button->setAccessibleName(name);
        button->setAccessibleDescription(tip);
        button->setFocusPolicy(Qt::TabFocus);
        return button;
    };
    m_groupingButton = edgeButton(QStringLiteral("A-Z"), {282, 420, 38, 19},
                                  QStringLiteral("Display Category or Alphabet"), QStringLiteral("A-Z"));
    connect(m_groupingButton, &QPushButton::clicked, this, [this] { tree()->switchGrouping(); });
    // Many records at once: a window of its own, as large as one likes.
    m_listButton = edgeButton(QStringLiteral("List"), {238, 420, 40, 19},
                              QStringLiteral("All records in a window of their own (Ctrl+Shift+F)"),
                              QStringLiteral("Open the record list"));
    connect(m_listButton, &QPushButton::clicked, m_records, &RecordsWindowLink::open);

    m_loggedInNote = new BottomNote(this);
    // The frame's bottom strip, up to the list's view switches.
    m_loggedInNote->setGeometry(48, 420, 188, 18);
    m_loggedInNote->setStyleSheet(QStringLiteral("color: #e3eaf7; font-size: 11px;"));
    m_loggedInNote->setObjectName(QStringLiteral("loggedInNote"));

    auto picture = [this](const char* path) {
        return QPixmap::fromImage(WindowShape::pictureFor(QLatin1String(path), devicePixelRatioF()));
    };
    m_lockButton = new ImageButton(picture(FramePictures[0]), QStringLiteral("Lock Tavrino"), this);
    m_lockButton->move(38, 13);
    m_hideButton = new ImageButton(picture(FramePictures[1]), QStringLiteral("Hide Tavrino"), this);
    m_hideButton->move(272, 13);
    m_closeButton = new ImageButton(picture(FramePictures[2]), QStringLiteral("Close Tavrino"), this);
    m_closeButton->move(298, 13);
    connect(m_lockButton, &ImageButton::clicked, this, &VaultWindow::onLockClicked);
    m_trayHiding = new TrayHiding(this, [this] { return canHideToTray && canHideToTray(); });
    connect(m_hideButton, &ImageButton::clicked, m_trayHiding, &TrayHiding::hide);
    connect(m_closeButton, &ImageButton::clicked, this, [this] { close(); });
}

void VaultWindow::watchActivity(QWidget* within) {
    // Moving over a panel puts the flat buttons back to their normal colour;
    // typing counts as activity wherever the keys go.
    if (within == this) {
        for (QFrame* frame : findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
            frame->installEventFilter(this);
    } else if (qobject_cast<QFrame*>(within)) {
        within->installEventFilter(this);
    }
    for (QWidget* w : within->findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QComboBox*>(w) || qobject_cast<QTreeView*>(w))
            w->installEventFilter(this);
        if (auto* notes = qobject_cast<QPlainTextEdit*>(w)) notes->viewport()->installEventFilter(this);
    }
}

void VaultWindow::buildRecordPanels() {
    m_tree = new TreePanel(m_s, this);
    m_record = new RecordPanel(m_s, this);
    // Stacked as if built with the others: the list under the login panel,
    // the record panel right above it (under the bars and the frame's buttons).
    m_tree->stackUnder(m_login);
    m_record->stackUnder(m_login);
    m_login->stackUnder(m_record);
    m_tree->setVisible(m_view == VaultView::Tree);
    m_record->setVisible(m_view == VaultView::Record);
    watchActivity(m_tree);
    watchActivity(m_record);
    m_tree->view()->viewport()->installEventFilter(this);
    connect(m_tree, &TreePanel::recordActivated, m_commands, &RecordCommands::open);
    connect(m_tree, &TreePanel::popupRequested, this, &VaultWindow::showPopupOf);
    connect(m_tree, &TreePanel::copyRequested, this, &VaultWindow::copyField);
    connect(m_tree->emptyHint(), &EmptyProfileHint::newRecordRequested, this,
            [this] { m_bars->press(CommandBars::New); });
    connect(m_tree->emptyHint(), &EmptyProfileHint::importRequested, this,
            [this] { m_bars->press(CommandBars::Import); });
    connect(m_tree->defaultPasswordNotice(), &DefaultPasswordNotice::changeRequested, this,
            [this] { openSetupWindow(); });
    connect(m_tree, &TreePanel::filled, m_records, &RecordsWindowLink::refresh);
    connect(m_record, &RecordPanel::dirtyChanged, this, &VaultWindow::refreshBars);
    connect(m_record, &RecordPanel::saveRequested, this,
            [this] { m_bars->press(CommandBars::Save); });
}

TreePanel* VaultWindow::tree() {
    if (!m_tree) buildRecordPanels();
    return m_tree;
}

RecordPanel* VaultWindow::record() {
    if (!m_record) buildRecordPanels();
    return m_record;
}

void VaultWindow::load() {
    m_bars->dress();

    QString startup;
    m_s.settings.ReadSetting(QStringLiteral("Startup"), startup);
    if (startup != u"1") {
        NormalPointer();
        if (showGettingStarted) showGettingStarted();
    }

    BusyPointer();
    m_login->listProfiles();
    m_s.session.showByCategory = false;
    if (setupTray) setupTray();
    m_s.session.autoLockMinutes = m_s.settings.autoLockMinutes();
    NormalPointer();
}

void VaultWindow::focusFirstLoginBox() {
    m_login->focusFirstBox();
}

bool VaultWindow::isDirty() const {
    return m_record && m_record->isDirty();
}

QString VaultWindow::currentRecordKey() const {
    return m_record ? m_record->currentKey() : QString();
}

void VaultWindow::showView(VaultView view) {
    m_view = view;
    m_login->setVisible(view == VaultView::Login);
    if (view != VaultView::Login) tree();
    if (m_tree) tree()->setVisible(view == VaultView::Tree);
    if (m_record) record()->setVisible(view == VaultView::Record);
    m_groupingButton->setVisible(view == VaultView::Tree);
    m_listButton->setVisible(view == VaultView::Tree);
    m_loggedInNote->setVisible(view != VaultView::Login);
    m_lockButton->setEnabled(view != VaultView::Login);
    refreshBars();
}

void VaultWindow::refreshBars() {
    m_bars->showFor(m_view, isDirty(), m_login->offersQuestions(),
                    m_record && !m_record->isNewRecord());
}

void VaultWindow::showTree(const QString& selectionKey) {
    showView(VaultView::Tree);
    record()->fillCategories();
    tree()->focusTree();
    // The expiry box once per login; after that the list's marks say it.
    tree()->fill(selectionKey, !m_expiryWarned);
    m_expiryWarned = true;
}

void VaultWindow::onCommand(CommandBars::Command command) {
    // Setup stays open for long (IMPORT opens it too): a lock meanwhile
    // closes it (its own saves hold the lock off while they run).
    if (command == CommandBars::Setup || command == CommandBars::Import) {
        openSetupWindow(command == CommandBars::Import);
        return;
    }
    // A command may save and show messages: a lock waits until it is done.
    StoreRunner::Busy busy(m_s.runner);
    switch (command) {
    case CommandBars::Setup:
    case CommandBars::Import: break;
    case CommandBars::Lost: m_login->showQuestions(); break;
    case CommandBars::Login: onLoginRequested(); break;
    case CommandBars::Help: onHelpClicked(); break;
    case CommandBars::New: m_commands->startNew(); break;
    case CommandBars::Save: m_commands->save(); break;
    case CommandBars::Undo: m_commands->undo(); break;
    case CommandBars::Back: m_commands->back(); break;
    case CommandBars::Generate: m_commands->generate(); break;
    case CommandBars::Popup: onPopupClicked(); break;
    case CommandBars::Delete: m_commands->remove(); break;
    case CommandBars::History: m_commands->showHistory(); break;
    case CommandBars::Deleted: m_commands->showDeleted(); break;
    }
}

void VaultWindow::onLoginRequested() {
    if (!m_login->tryLogin()) return;
    m_login->clearBoxes();
    showLoggedInNote();
    m_expiryWarned = false;
    m_lock->startAfterLogin();
    m_watch->start();
    // A change that met another user's new login goes in now.
    if (m_s.store.hasPendingChange()) m_s.runner.savePendingChange();
    m_s.runner.takeInConflictCopies();
    showTree(QString());
    noteDefaultPassword();
    emit loggedIn();
}

void VaultWindow::copyField(const QString& key, int field) {
    const qsizetype position = recordPosition(key);
    if (position < 1 || position > m_s.profile.Records.count()) return;
    m_clipboard->copy(
        PasswordRecord::fromLine(m_s.profile.Records.item(position))[PasswordRecord::Field(field)]);
}

void VaultWindow::noteDefaultPassword() {
    tree()->showDefaultPasswordNotice(m_s.profile.Security.hasDefaultLogin());
}

void VaultWindow::showLoggedInNote() {
    m_loggedInNote->setNote(QStringLiteral("You are logged into ") + m_login->profileName() +
                            QStringLiteral(" profile!"));
}

RecordsWindow* VaultWindow::recordsWindow() {
    return m_records->window();
}

void VaultWindow::showNote(const QString& text) {
    m_loggedInNote->setNote(text);
    QTimer::singleShot(5000, this, [this, text] {
        if (m_s.session.loginOk && m_loggedInNote->text() == text) showLoggedInNote();
    });
}

void VaultWindow::showPopupOf(const QString& key) {
    record()->showRecord(key);
    onPopupClicked();
}

void VaultWindow::onPopupClicked() {
    m_popups->show(record()->storedFields());
}

void VaultWindow::afterConflict(SaveOutcome outcome) {
    // The profile was read again: positions changed under the panel.
    if (m_record) record()->forget();
    if (outcome == SaveOutcome::ConflictLogin || m_s.store.readFailed()) {
        if (m_s.store.readFailed()) m_login->forgetProfile();
        // Part of taking in this save's outcome: not put off like a timer's lock.
        lockNow();
        return;
    }
    showTree(QString());
}

void VaultWindow::lockVault() {
    if (m_s.runner.isBusy()) {
        m_lockPending = true;
        return;
    }
    lockNow();
}

void VaultWindow::lockNow() {
    m_lockPending = false;
    // Nothing of the profile stays in sight: the popup and setup close
    // (setup's unsaved changes dropped, as record edits are), and what we
    // put on the clipboard is taken back.
    m_popups->close();
    if (m_setup && m_setup->isVisible()) m_setup->reject();
    m_clipboard->clear();
    m_lock->stop();
    m_watch->stop();
    m_s.session.loginOk = false;
    m_s.profile.Security.LoginMode = 0;
    m_loggedInNote->setNote(QString());
    // A record half made before the lock is gone with the lock, and nothing
    // of the profile stays in memory: the list, the boxes, the keys.
    if (m_record) record()->forget();
    m_login->clearBoxes();
    if (m_tree) tree()->clear();
    m_records->forget();
    m_s.store.forgetOpened();
    showView(VaultView::Login);
    m_login->listProfiles();
}

void VaultWindow::lockIfLoggedIn() {
    if (m_s.session.loginOk) lockVault();
}

void VaultWindow::onLockClicked() {
    BusyPointer();
    lockVault();
    NormalPointer();
    m_login->focusLastBox();
}

SetupWindow* VaultWindow::setupWindow() {
    if (!m_setup) {
        m_setup = new SetupWindow(m_s, this);
        // No auto-lock while setup is open; closing it decides anew, by the
        // auto-lock as saved then.
        m_lock->hold();
        connect(m_setup, &QDialog::finished, m_lock, &LockController::resume);
    }
    return m_setup;
}

void VaultWindow::openSetupWindow(bool importing) {
    if (openSetup) {
        openSetup(importing);
        return;
    }
    // Each opening starts afresh.
    delete m_setup;
    m_setup = nullptr;
    SetupWindow* setup = setupWindow();
    if (importing) setup->startImport();
    setup->exec();
    const bool folderChanged = setup->folderChanged;
    const bool recordsChanged = setup->recordsChanged;
    const auto conflict = setup->conflict;
    // Closed, it goes at once: its pages held the login and the answers.
    delete m_setup;
    m_setup = nullptr;
    if (m_s.session.loginOk) noteDefaultPassword();
    if (folderChanged) {
        lockNow();
    } else if (conflict) {
        afterConflict(*conflict);
    } else if (recordsChanged && m_view == VaultView::Tree) {
        record()->fillCategories();
        tree()->refill(tree()->viewState());
    }
}

RecordPopup* VaultWindow::popup() {
    return m_popups->popup();
}

bool VaultWindow::hasPopup() const {
    return m_popups->hasPopup();
}

void VaultWindow::onHelpClicked() {
    const QString path = m_s.settings.helpFile(QStringLiteral("Tavrino.html"));
    QString problem;
    if (!QFileInfo::exists(path))
        problem = QStringLiteral("The help file %1 was not found.").arg(path);
    else if (!m_s.addresses.open(path))
        problem = QStringLiteral("No program could open %1.").arg(path);
    if (!problem.isEmpty())
        m_s.messages.show(QStringLiteral("An error has occurred! The error is \r\n") + problem);
}

void VaultWindow::comeForward() {
    m_trayHiding->comeForward();
}

void VaultWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

void VaultWindow::mousePressEvent(QMouseEvent* event) {
    // Any button drags, as if the left one grabbed a caption bar.
    m_shape.mousePressed(this, Qt::LeftButton, event->globalPosition().toPoint());
}

void VaultWindow::mouseMoveEvent(QMouseEvent* event) {
    if (m_shape.mouseMoved(this, event->buttons(), event->globalPosition().toPoint())) return;
    m_bars->resetHighlights();
    m_lock->noteActivity();
}

bool VaultWindow::event(QEvent* event) {
    // A highlight follows the pointer only while it is over the window: it
    // goes when the pointer leaves, and when a dialog takes the window's
    // place (the pointer may be anywhere once the dialog closes).
    if (event->type() == QEvent::Leave || event->type() == QEvent::WindowBlocked ||
        event->type() == QEvent::WindowDeactivate)
        m_bars->resetHighlights();
    return QWidget::event(event);
}

void VaultWindow::mouseReleaseEvent(QMouseEvent*) {
    m_shape.mouseReleased();
}

void VaultWindow::keyPressEvent(QKeyEvent* event) {
    m_lock->noteActivity();
    QWidget::keyPressEvent(event);
}

bool VaultWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove &&
        ((m_tree && watched == tree()->view()->viewport()) || qobject_cast<QFrame*>(watched)))
        m_bars->resetHighlights();
    if (event->type() == QEvent::KeyPress) m_lock->noteActivity();
    return QWidget::eventFilter(watched, event);
}

void VaultWindow::closeEvent(QCloseEvent* event) {
    if (isDirty()) {
        m_s.messages.show(QStringLiteral("You have unsaved changes!"), QStringLiteral("Tavrino"),
                          MsgIcon::Warning);
        event->ignore();
        return;
    }
    // While a call to the folder still hangs the store is not ours to ask:
    // a change kept for another login is lost with the program then.
    const KeptChangeQuestion::Answer kept =
        m_s.runner.isStuck() ? KeptChangeQuestion::Answer{true, {}}
                             : KeptChangeQuestion::ask(m_s.store.keptChanges(), m_s.messages);
    if (!kept.close) {
        event->ignore();
        if (kept.logInTo.isEmpty()) return;
        comeForward();
        if (m_s.session.loginOk) lockVault();
        m_login->chooseProfile(kept.logInTo);
        m_login->focusFirstBox();
        return;
    }
    if (removeTray) removeTray();
    m_popups->close();
    if (unloadPopup) unloadPopup();
    m_clipboard->clear();
    event->accept();
    emit unloaded();
}

} // namespace tavrino
