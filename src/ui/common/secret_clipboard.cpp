#include "secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tavrino {

const char* const SecretClipboard::SecretHintFormat = "x-kde-passwordManagerHint";

SecretClipboard::SecretClipboard(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(ClearAfterMs);
    connect(&m_timer, &QTimer::timeout, this, &SecretClipboard::clear);
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, [this] { emit secondsLeftChanged(secondsLeft()); });
    // Cleared before the program lets go of the clipboard, so that no
    // clipboard manager is asked to keep it when we exit.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &SecretClipboard::letGo);
}

SecretClipboard::~SecretClipboard() {
    letGo();
}

void SecretClipboard::letGo() {
    clear();
    // The empty offer that still waited for an input event is made all the
    // same: the last chance before the compositor goes back to its copy.
    if (m_emptyOfferWaits) offerEmptyText();
}

namespace {

QMimeData* markedSecret(QMimeData* data) {
    data->setData(QLatin1String(SecretClipboard::SecretHintFormat), QByteArrayLiteral("secret"));
    return data;
}

// An empty text of ours, marked secret as the copy was.
QMimeData* emptied(QMimeData* data) {
    data->clear();
    data->setText(QString());
    return markedSecret(data);
}

bool onWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

void SecretClipboard::copy(const QString& text) {
    if (text.isEmpty()) return;
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(markedSecret(data), QClipboard::Clipboard);
    m_offer = data;
    m_emptyOfferWaits = false;
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    m_text = text;
    m_timer.start();
    m_tick.start();
    emit secondsLeftChanged(secondsLeft());
}

void SecretClipboard::clear() {
    m_timer.stop();
    m_tick.stop();
    if (m_text.isEmpty()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard && clipboard->text(QClipboard::Clipboard) == m_text) {
        // The offer itself is emptied first: whoever pastes from now on is
        // given an empty text, whether or not a new offer is taken.
        if (m_offer) emptied(m_offer);
        // An empty text of ours, not an empty clipboard: on Wayland the
        // compositor keeps the last offer once its owner lets go, so letting
        // go left the password pasteable; an empty offer replaces it. But a
        // Wayland compositor refuses it without an input event newer than
        // the copy's (a click or Space copies on the release, the newest
        // event there is), and then it would go back to the copy it kept:
        // there the emptied offer stands until the next key or click.
        if (onWayland()) {
            m_emptyOfferWaits = true;
            QCoreApplication::instance()->installEventFilter(this);
        } else {
            offerEmptyText();
        }
    }
    m_text.clear();
    emit secondsLeftChanged(0);
}

void SecretClipboard::offerEmptyText() {
    m_emptyOfferWaits = false;
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only over our own emptied offer, never over somebody else's copy.
    if (!clipboard || !m_offer || clipboard->mimeData(QClipboard::Clipboard) != m_offer) return;
    auto* empty = emptied(new QMimeData);
    clipboard->setMimeData(empty, QClipboard::Clipboard);
    m_offer = empty;
}

bool SecretClipboard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // After the event is handled, not before: when it is the one that
        // copies anew, the new copy must be the one to use its serial.
        QCoreApplication::instance()->removeEventFilter(this);
        QMetaObject::invokeMethod(
            this, [this] { if (m_emptyOfferWaits) offerEmptyText(); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

int SecretClipboard::secondsLeft() const {
    if (m_text.isEmpty() || !m_timer.isActive()) return 0;
    const int left = qMin(m_timer.remainingTime(), m_timer.interval());
    return (left + 999) / 1000;
}

} // namespace tavrino
