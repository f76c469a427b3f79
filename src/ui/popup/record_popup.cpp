/*
 * Builds and runs a frameless, always-on-top window for one record: read-only boxes for user code,
 * password and expiry date, links for the web and mail addresses, and an optional one-time code.
 * showRecord fills the boxes from the split record line, starts the one-second code refresh and
 * the caller's close timer, then raises and focuses the window. closeEvent undoes this: it empties
 * the clipboard and, if it still holds the password, the X selection, unreveals the password and
 * empties the boxes and links. Copies go through a SecretClipboard whose countdown drives a small
 * note. eventFilter sets hover faces on the buttons and links, and a move over the background
 * resets them, while WindowShape handles the window's outline and dragging.
 */
#include "record_popup.h"

#include "shell/single_instance.h"
#include "ui/common/address_service.h"
#include "ui/common/assets.h"
#include "ui/common/reveal_toggle.h"
#include "ui/common/secret_clipboard.h"
#include "ui/desktop/accessibility.h"
#include "ui/desktop/image_button.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QGuiApplication>
#include <QClipboard>
#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace tavrino {

// LinkNormal is the colour every whiteLabel starts with and the one resetFaces returns links to.
// LinkHover marks the link under the mouse.
const QColor RecordPopup::LinkNormal(255, 255, 255);
const QColor RecordPopup::LinkHover(170, 170, 255);

// Qt hides a shown window when its flags change, so a visible window is shown again after the
// change. The flag is touched only when it differs, so a call that changes nothing never hides the
// window. With topMost true, a visible window is also raised, even when the flag was already set.
void SetTopMost(QWidget* window, bool topMost) {
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != topMost) {
        const bool visible = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
        if (visible) window->show();
    }
    if (topMost && window->isVisible()) window->raise();
}

namespace {

// Label defaults to QLabel. LinkLabel is passed for the clickable links, so it must accept the
// same (text, parent) arguments. The WindowText colour set here is the one setLinkColor later
// swaps for hover.
template <class Label = QLabel>
Label* whiteLabel(const QString& text, QWidget* parent, const QRect& place) {
    auto* label = new Label(text, parent);
    label->setGeometry(place);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, RecordPopup::LinkNormal);
    label->setPalette(pal);
    return label;
}

// The caption becomes the box's buddy and gives the box its accessible name, so a screen reader
// announces the box by the caption's text.
QLineEdit* lockedBox(QWidget* parent, QLabel* caption, const QRect& place) {
    auto* box = new QLineEdit(parent);
    box->setGeometry(place);
    box->setReadOnly(true);
    caption->setBuddy(box);
    box->setAccessibleName(caption->text());
    return box;
}

// Loads a picture from the resource assets folder at the application's device pixel ratio, through
// the same WindowShape helper the background uses.
QPixmap asset(const char* name) {
    return QPixmap::fromImage(WindowShape::pictureFor(QStringLiteral(":/assets/") + QLatin1String(name),
                                                      qApp->devicePixelRatio()));
}

} // namespace

// With no clipboard given, the popup makes a SecretClipboard as its own child. m_clipboard is a
// QPointer, so a clipboard destroyed elsewhere reads as null.
RecordPopup::RecordPopup(AddressService& addresses, SecretClipboard* clipboard, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_addresses(addresses), m_clipboard(clipboard ? clipboard : new SecretClipboard(this)) {
    showOnlyShownChildren(this, QAccessible::Window);
    useAssets();
    setWindowTitle(QStringLiteral("Tavrino Record"));
    setAccessibleName(windowTitle());
    // The picture's outside is blue, the colour the shape cuts away.
    m_picture = m_shape.shapeToPicture(this, QStringLiteral(":/assets/popup.png"), qRgb(0, 0, 255));
    // Tracking delivers moves with no button pressed to mouseMoveEvent, which resets hover faces
    // once the pointer is over the background.
    setMouseTracking(true);

    m_userCode = lockedBox(this, whiteLabel(QStringLiteral("User Code"), this, {12, 10, 120, 14}),
                           {12, 25, 168, 21});
    m_password = lockedBox(this, whiteLabel(QStringLiteral("Password"), this, {12, 50, 120, 14}),
                           {12, 65, 168, 21});
    // The returned action's checked state is read by the selection handling below and cleared in
    // closeEvent.
    m_reveal = addRevealToggle(m_password);
    m_expiryDate = lockedBox(
        this, whiteLabel(QStringLiteral("Expiry date"), this, {12, 90, 70, 14}), {84, 88, 96, 19});
    m_webLink = whiteLabel<LinkLabel>(QStringLiteral("Web Site - \"Click\" here!"), this,
                                      {12, 108, 200, 15});
    m_emailLink = whiteLabel<LinkLabel>(QStringLiteral("Email Address - \"Click\" here!"), this,
                                        {12, 123, 200, 15});
    m_webLink->setObjectName(QStringLiteral("webLink"));
    m_emailLink->setObjectName(QStringLiteral("emailLink"));
    // After showRecord, a link's text is the address itself. An empty text means the record has
    // none, so a click opens nothing.
    connect(m_webLink, &LinkLabel::clicked, this, [this] {
        if (!m_webLink->text().isEmpty()) openWebAddress(m_webLink->text());
    });
    connect(m_emailLink, &LinkLabel::clicked, this, [this] {
        if (!m_emailLink->text().isEmpty()) openEmailAddress(m_emailLink->text());
    });

    m_copyUserCodeButton =
        new ImageButton(asset("copy.png"), QStringLiteral("Copy User Code to Clipboard "), this);
    m_copyUserCodeButton->move(186, 24);
    m_copyPasswordButton =
        new ImageButton(asset("copy.png"), QStringLiteral("Copy Password to Clipboard "), this);
    m_copyPasswordButton->move(186, 64);
    m_closeButton = new ImageButton(asset("close.png"), QStringLiteral("Close"), this);
    m_closeButton->move(194, 5);

    // Each button and link sends its mouse moves to eventFilter. Tracking lets moves through even
    // with no button held.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_copyUserCodeButton, m_copyPasswordButton, m_closeButton, m_webLink, m_emailLink}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    // How long a copy stays on the clipboard, while it does.
    m_clipboardNote = whiteLabel(QString(), this, {84, 10, 96, 14});
    m_clipboardNote->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont small = m_clipboardNote->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_clipboardNote->setFont(small);
    m_clipboardNote->setAccessibleName(QStringLiteral("Clipboard"));
    m_clipboardNote->hide();
    // The note is visible only while seconds is positive, so the countdown reaching 0 hides it.
    // With 5 seconds left it reads "Clears in 5 s".
    connect(m_clipboard, &SecretClipboard::secondsLeftChanged, this, [this](int seconds) {
        m_clipboardNote->setText(QStringLiteral("Clears in %1 s").arg(seconds));
        m_clipboardNote->setVisible(seconds > 0);
    });
    // Beside the password's caption, where the row has room.
    m_codeLink = whiteLabel<LinkLabel>(QString(), this, {72, 50, 110, 14});
    m_codeLink->setObjectName(QStringLiteral("codeLink"));
    QFont codeFont = m_codeLink->font();
    codeFont.setPointSizeF(codeFont.pointSizeF() * 0.85);
    m_codeLink->setFont(codeFont);
    m_codeLink->setAccessibleDescription(QStringLiteral("Click to copy the one-time code"));
    m_codeLink->setToolTip(m_codeLink->accessibleDescription());
    m_codeLink->hide();
    // Each second, showCode rebuilds the label so the code and its seconds-left count roll over on
    // time. It runs only while a record with a code is shown.
    m_codeTimer = new QTimer(this);
    m_codeTimer->setInterval(1000);
    connect(m_codeTimer, &QTimer::timeout, this, &RecordPopup::showCode);
    // The copied code is computed through now at the moment of the click rather than read from the
    // label. A click just after a rollover therefore copies the new code.
    connect(m_codeLink, &LinkLabel::clicked, this, [this] {
        if (!m_code) return;
        m_clipboard->copy(m_code->codeAt(now()));
        setCursor(QCursor(asset("copied-cursor.png"), 15, 14));
    });
    // A password shown and selected goes to the X selection like any
    // selected text: it is taken back as a copy is, after the same while.
    m_selectionTimer = new QTimer(this);
    // Single-shot, with the clipboard's own clear delay, so a selected password leaves the X
    // selection after the same time a copied one leaves the clipboard.
    m_selectionTimer->setSingleShot(true);
    m_selectionTimer->setInterval(SecretClipboard::ClearAfterMs);
    connect(m_selectionTimer, &QTimer::timeout, this, &RecordPopup::takeBackSelection);
    // Starts the timer only while the popup is up, the password is revealed and the selection
    // equals the password's text exactly. QTimer::start restarts a running timer, so selecting it
    // again gives the full delay anew.
    connect(QGuiApplication::clipboard(), &QClipboard::selectionChanged, this, [this] {
        if (isVisible() && m_reveal->isChecked() && !m_password->text().isEmpty() &&
            QGuiApplication::clipboard()->text(QClipboard::Selection) == m_password->text())
            m_selectionTimer->start();
    });
    connect(m_copyUserCodeButton, &ImageButton::clicked, this, [this] { copy(m_userCode); });
    connect(m_copyPasswordButton, &ImageButton::clicked, this, [this] { copy(m_password); });
    connect(m_closeButton, &ImageButton::clicked, this, [this] { closePopup(); });
}

// QPointer makes this skip when a clipboard owned elsewhere is already gone.
RecordPopup::~RecordPopup() {
    // A clipboard of our own goes with our children, after this destructor:
    // its last "cleared" must not reach a popup that is no longer one.
    if (m_clipboard) disconnect(m_clipboard, nullptr, this, nullptr);
}

// Fields are read by index: 3 user code, 4 password, 5 notes searched for a one-time code, 6
// expiry date, 7 web address, 8 mail address. QStringList::value gives an empty string for a
// missing index, so a short line leaves boxes empty.
void RecordPopup::showRecord(const QStringList& fields) {
    m_userCode->setText(fields.value(3));
    m_password->setText(fields.value(4));
    m_expiryDate->setText(fields.value(6));
    m_webLink->setText(fields.value(7));
    m_emailLink->setText(fields.value(8));
    // When inNotes gives no code, the timer stops and showCode hides the link, so no earlier
    // record's code remains.
    m_code = OneTimeCode::inNotes(fields.value(5));
    showCode();
    if (m_code)
        m_codeTimer->start();
    else
        m_codeTimer->stop();
    // Announced with the address it opens.
    m_webLink->setAccessibleName(QStringLiteral("Web Site ") + fields.value(7));
    m_emailLink->setAccessibleName(QStringLiteral("Email Address ") + fields.value(8));
    // setText leaves the cursor at the end, so it is moved to 0 to show the start of long values.
    for (QLineEdit* box : {m_userCode, m_password, m_expiryDate})
        box->setCursorPosition(0);
    // startCloseTimer is an optional hook, and an empty std::function is skipped.
    if (startCloseTimer) startCloseTimer();
    show();
    // Called after show, because SetTopMost raises only a visible window.
    SetTopMost(this, true);
    // Keyboard users carry on here: Tab through the copies and links, Escape closes.
    activateWindow();
    m_copyUserCodeButton->setFocus();
}

// Called by showRecord and by each timer tick. The time is read once, so the code and its seconds
// left agree. With 12 seconds left the label reads "Code <code> · 12s".
void RecordPopup::showCode() {
    m_codeLink->setVisible(m_code.has_value());
    if (!m_code) return;
    const qint64 at = now();
    const QString code = m_code->codeAt(at);
    m_codeLink->setText(QStringLiteral("Code %1 · %2s").arg(code).arg(m_code->secondsLeft(at)));
    m_codeLink->setAccessibleName(QStringLiteral("One-time code ") + code);
}

// Escape goes through closePopup, so closeEvent's clearing runs. Other keys keep QWidget's
// handling.
void RecordPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        closePopup();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RecordPopup::closePopup() {
    close();
}

// Runs for the close button, Escape and any other close of the window, so every way out clears
// what was copied and shown.
void RecordPopup::closeEvent(QCloseEvent* event) {
    // What the popup copied goes with it, and so does what it showed: a
    // revealed password selected with the mouse is in the X selection too.
    m_clipboard->clear();
    // Must come before the password box is cleared: takeBackSelection compares the selection with
    // the password's text and does nothing once that is empty.
    takeBackSelection();
    // Unchecked here, so the next record opens with its password unrevealed.
    m_reveal->setChecked(false);
    m_codeTimer->stop();
    m_code.reset();
    for (QLineEdit* box : {m_userCode, m_password, m_expiryDate})
        box->clear();
    m_webLink->setText(QString());
    m_emailLink->setText(QString());
    QWidget::closeEvent(event);
}

// Stops a pending timer first, so nothing fires after a close. The selection is cleared only where
// the platform has one and it still equals the password, so text the user has since selected is
// left alone.
void RecordPopup::takeBackSelection() {
    m_selectionTimer->stop();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && !m_password->text().isEmpty() &&
        clipboard->text(QClipboard::Selection) == m_password->text())
        clipboard->clear(QClipboard::Selection);
}

void RecordPopup::openWebAddress(const QString& address) {
    m_addresses.open(address);
}

void RecordPopup::openEmailAddress(const QString& address) {
    // The mailto: prefix turns the bare address into a mail URL for the same open call the web
    // link uses.
    m_addresses.open(QStringLiteral("mailto:") + address);
}

void RecordPopup::copy(QLineEdit* source) {
    m_clipboard->copy(source->text());
    // The bitmap cursor with hotspot (15, 14) marks a finished copy. A move over the background
    // unsets it.
    setCursor(QCursor(asset("copied-cursor.png"), 15, 14));
}

// True while the copied cursor is set, since that is the only bitmap cursor this code sets.
bool RecordPopup::showsCopiedCursor() const {
    return cursor().shape() == Qt::BitmapCursor;
}

void RecordPopup::setLinkColor(QWidget* label, const QColor& color) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

QColor RecordPopup::linkColor(QWidget* label) const {
    return label->palette().color(QPalette::WindowText);
}

// The hover property is set by eventFilter and cleared by resetFaces, so it follows the face the
// button shows.
bool RecordPopup::copyHighlighted(ImageButton* button) const {
    return button->property("hover").toBool();
}
bool RecordPopup::closeHighlighted() const {
    return m_closeButton->property("hover").toBool();
}

// Runs on a move over the background and puts every button and link back to its normal face and to
// hover false.
void RecordPopup::resetFaces() {
    m_closeButton->setPixmap(asset("close.png"));
    m_closeButton->setProperty("hover", false);
    for (ImageButton* b : {m_copyUserCodeButton, m_copyPasswordButton}) {
        b->setPixmap(asset("copy.png"));
        b->setProperty("hover", false);
    }
    setLinkColor(m_webLink, LinkNormal);
    setLinkColor(m_emailLink, LinkNormal);
}

// On a move over one copy button, the other is set back to normal, and the same goes for the two
// links. Moving straight from one to its neighbour never crosses the background that would
// otherwise reset it.
bool RecordPopup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        if (watched == m_closeButton) {
            m_closeButton->setPixmap(asset("close-hover.png"));
            m_closeButton->setProperty("hover", true);
        } else if (watched == m_copyUserCodeButton || watched == m_copyPasswordButton) {
            auto* hovered = static_cast<ImageButton*>(watched);
            ImageButton* other = hovered == m_copyUserCodeButton ? m_copyPasswordButton : m_copyUserCodeButton;
            hovered->setPixmap(asset("copy-hover.png"));
            hovered->setProperty("hover", true);
            other->setPixmap(asset("copy.png"));
            other->setProperty("hover", false);
        } else if (watched == m_webLink || watched == m_emailLink) {
            LinkLabel* hovered = watched == m_webLink ? m_webLink : m_emailLink;
            setLinkColor(hovered == m_webLink ? m_emailLink : m_webLink, LinkNormal);
            setLinkColor(hovered, LinkHover);
        }
        // Not the background's move, which would undo the faces just set.
        if (watched == m_closeButton || watched == m_copyUserCodeButton || watched == m_copyPasswordButton ||
            watched == m_webLink || watched == m_emailLink)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The close button was last hovered when it was clicked, so its normal face is restored before the
// popup shows again.
void RecordPopup::showEvent(QShowEvent* event) {
    m_closeButton->setPixmap(asset("close.png"));
    NormalPointer();
    QWidget::showEvent(event);
}

void RecordPopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

// Press, move and release go to WindowShape in screen coordinates, which handles dragging the
// window.
void RecordPopup::mousePressEvent(QMouseEvent* event) {
    m_shape.mousePressed(this, event->button(), event->globalPosition().toPoint());
}

void RecordPopup::mouseMoveEvent(QMouseEvent* event) {
    // When mouseMoved returns true, the shape took the move and the faces stay. Otherwise the
    // pointer is over the background, so hover faces and the copied cursor are dropped.
    if (m_shape.mouseMoved(this, event->buttons(), event->globalPosition().toPoint())) return;
    resetFaces();
    unsetCursor();
}

void RecordPopup::mouseReleaseEvent(QMouseEvent*) {
    m_shape.mouseReleased();
}

} // namespace tavrino
