#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace tavrino {

// Hides a window in the notification area, or minimises it to the task bar
// where there is no notification area to bring it back from. While it is
// hidden, a check every CheckMs brings it back when the area went away (its
// panel closed or crashed): nothing else could.
class TrayHiding : public QObject {
    Q_OBJECT
public:
    static constexpr int CheckMs = 2000;

    // trayThere: a notification area is there to come back from.
    TrayHiding(QWidget* window, std::function<bool()> trayThere);

    void hide();
    // Shown and brought to the front from wherever it is: the tray,
    // minimised, behind other windows.
    void comeForward();

private:
    void checkTrayStillThere();

    QWidget* m_window;
    std::function<bool()> m_trayThere;
    QTimer m_check;
};

} // namespace tavrino
