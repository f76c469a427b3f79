#pragma once

#include <QFrame>

namespace tavrino {

// One line over the record tree while the profile still opens with the
// password everybody knows: it leads to changing it.
class DefaultPasswordNotice : public QFrame {
    Q_OBJECT
public:
    explicit DefaultPasswordNotice(QWidget* parent = nullptr);

signals:
    void changeRequested();
};

} // namespace tavrino
