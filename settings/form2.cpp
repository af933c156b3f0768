/*
 * Builds the Form2 window: seven labelled line edits in two grid columns and a "Kaydet" button,
 * all created in the constructor and reachable through the public Edit and Button1 pointers. The
 * button and the title bar's close button both only hide the window, so the same instance stays
 * alive and can be shown again.
 */
#include "form2.h"
#include "windowfont.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pavora {

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Form2"));
    setFont(tahoma(font(), 8));

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(8);
    grid->setColumnMinimumWidth(1, 140);
    grid->setColumnMinimumWidth(4, 140);
    grid->setColumnMinimumWidth(2, 24);
    grid->setRowStretch(4, 1);

    // The lambda counts its calls, so the n-th field is named Label<n> and Edit<n>; the call order
    // below therefore makes the left column Edit1 to Edit4 and the right column Edit5 to Edit7.
    int number = 0;
    const auto field = [&](int row, int column, const QString& caption) {
        ++number;
        auto* label = new QLabel(caption, this);
        label->setObjectName(QStringLiteral("Label%1").arg(number));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit%1").arg(number));
        grid->addWidget(label, row, column);
        grid->addWidget(edit, row, column + 1);
        return edit;
    };
    Edit1 = field(0, 0, QStringLiteral("MSSQL Server:"));
    Edit2 = field(1, 0, QStringLiteral("Kullanıcı:"));
    Edit3 = field(2, 0, QStringLiteral("Parola:"));
    Edit4 = field(3, 0, QStringLiteral("DB :"));
    Edit5 = field(0, 3, QStringLiteral("Sunucu"));
    Edit6 = field(1, 3, QStringLiteral("Kullanıcı:"));
    Edit7 = field(2, 3, QStringLiteral("Parola:"));

    Button1 = new QPushButton(QStringLiteral("Kaydet"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    grid->addWidget(Button1, 5, 4, Qt::AlignRight);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
}

void TForm2::Button1Click(QObject*)
{
    hide();
}

void TForm2::closeEvent(QCloseEvent* event)
{
    // Kept for the whole run like every window: closing only hides it.
    event->ignore();
    hide();
}

} // namespace pavora
