#pragma once

#include <QFrame>

namespace tavrino {

// What an empty profile shows in place of its record tree: how records get
// in, by hand or from another password manager's export.
class EmptyProfileHint : public QFrame {
    Q_OBJECT
public:
    explicit EmptyProfileHint(QWidget* parent = nullptr);

signals:
    void newRecordRequested();
    void importRequested();
};

} // namespace tavrino
