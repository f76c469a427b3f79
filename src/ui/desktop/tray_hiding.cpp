/*
 * Hides a window in the tray when trayThere says there is one, and minimises it otherwise. While
 * it is hidden in the tray, a repeating timer polls trayThere and brings the window forward once
 * the tray is gone.
 */
#include "tray_hiding.h"

#include <QWidget>

namespace tavrino {

TrayHiding::TrayHiding(QWidget* window, std::function<bool()> trayThere)
    : QObject(window), m_window(window), m_trayThere(std::move(trayThere)) {
    m_check.setInterval(CheckMs);
    connect(&m_check, &QTimer::timeout, this, &TrayHiding::checkTrayStillThere);
}

void TrayHiding::hide() {
    if (m_trayThere()) {
        m_window->hide();
        m_check.start();
    } else {
        m_window->showMinimized();
    }
}

void TrayHiding::comeForward() {
    m_check.stop();
    if (m_window->isMinimized()) m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TrayHiding::checkTrayStillThere() {
    if (m_window->isVisible()) {
        // Shown again by other means, so the polling stops.
        m_check.stop();
        return;
    }
    if (!m_trayThere()) comeForward();
}

} // namespace tavrino
