#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace pavora {

// The second connection window `Form2`. It is created at start-up and kept, but nothing opens it and
// nothing reads or stores its fields.
class TForm2 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // "Kaydet": closes the window and does nothing else.
    void Button1Click(QObject* sender = nullptr);

    // Left column: MSSQL server, user, password, database; right column: server, user, password.
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace pavora
