#include "ayarlar1.h"
#include "errorbox.h"
#include "windowfont.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pavora {

OpenFileDialog::OpenFileDialog(QWidget* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("OpenDialog1"));
}

bool OpenFileDialog::execute()
{
    QWidget* owner = qobject_cast<QWidget*>(parent());
    QString chosen = m_fileName;
    bool ok = false;
    if (m_runner) {
        ok = m_runner(owner, chosen);
    } else {
        // No filter, title or start folder of its own: it opens where the last choice was.
        chosen = QFileDialog::getOpenFileName(owner, QString(), m_fileName);
        ok = !chosen.isEmpty();
    }
    if (ok)
        m_fileName = chosen;
    return ok;
}

namespace {

QToolButton* toolButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFixedSize(59, 36);
    return b;
}

// Passwords show as "*". A style sheet's password character does not reach the line control once the
// echo mode is set, so the hint comes from a style of the field's own.
class PasswordStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QLineEdit* lineEdit(const char* name, QWidget* parent, bool password = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (password) {
        auto* style = new PasswordStyle();
        style->setParent(e);
        e->setStyle(style);
        e->setEchoMode(QLineEdit::Password);
    }
    return e;
}

// One tab page: labels on the left, fields beside them, everything kept at the top left.
// A check box with its caption on the left, the caption's first letter where a label's would be, so it
// lines up with the labels above it. (A right-to-left QCheckBox right-aligns its caption against the box
// and leaves the slack of its size hint on the left, some 16 px on Windows.)
class CaptionLeftCheckBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

    QSize sizeHint() const override
    {
        const Parts parts = layoutParts();
        return {parts.box.right() + 1, qMax(parts.caption.height(), parts.box.height())};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const Parts parts = layoutParts();
        QStyleOptionButton box = option;
        box.rect = parts.box.translated(0, (height() - parts.box.height()) / 2);
        painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);
        QStyleOptionButton caption = option;
        caption.rect = QRect(0, 0, parts.caption.width(), height());
        painter.drawControl(QStyle::CE_CheckBoxLabel, caption);
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = caption.rect;
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    struct Parts
    {
        QRect caption; // at 0, 0
        QRect box;     // right of the caption, at the top
    };
    Parts layoutParts() const
    {
        QStyleOptionButton option;
        initStyleOption(&option);
        const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
        const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        const int spacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
        return {QRect(QPoint(0, 0), caption), QRect(QPoint(caption.width() + spacing, 0), indicator.size())};
    }
};

class Page
{
public:
    Page(QTabWidget* tabs, const char* name, const QString& caption, bool boldLabels)
        : m_page(new QWidget(tabs)), m_grid(new QGridLayout(m_page)), m_bold(boldLabels)
    {
        m_page->setObjectName(QLatin1String(name));
        m_grid->setContentsMargins(16, 12, 16, 12);
        m_grid->setHorizontalSpacing(12);
        m_grid->setColumnMinimumWidth(1, 240);
        m_grid->setColumnStretch(2, 1);
        m_grid->setAlignment(Qt::AlignTop);
        tabs->addTab(m_page, caption);
    }

    QWidget* widget() const { return m_page; }

    QLabel* label(int number, const QString& caption)
    {
        auto* l = new QLabel(caption, m_page);
        l->setObjectName(QStringLiteral("Label%1").arg(number));
        if (m_bold) {
            QFont bold;
            bold.setBold(true);
            l->setFont(bold);
        }
        return l;
    }
    void addRow(int labelNumber, const QString& caption, QWidget* field)
    {
        const int row = m_grid->rowCount();
        m_grid->addWidget(label(labelNumber, caption), row, 0);
        m_grid->addWidget(field, row, 1);
    }
    void addRow(QWidget* wholeRow)
    {
        m_grid->addWidget(wholeRow, m_grid->rowCount(), 0, 1, 2, Qt::AlignAbsolute | Qt::AlignLeft);
    }
    void addRow(int labelNumber, const QString& caption, QLayout* field)
    {
        const int row = m_grid->rowCount();
        m_grid->addWidget(label(labelNumber, caption), row, 0);
        m_grid->addLayout(field, row, 1);
    }

private:
    QWidget* m_page;
    QGridLayout* m_grid;
    bool m_bold;
};

} // namespace

TAyarlar1::TAyarlar1(const QString& settingsPath, QWidget* parent)
    : QWidget(parent, Qt::Window), m_settingsPath(settingsPath)
{
    setObjectName(QStringLiteral("Ayarlar1"));
    setWindowTitle(QStringLiteral("Ayarlar"));
    setFont(tahoma(font(), 8));
    resize(532, 271);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolBar());

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFont(tahoma(font(), 10));
    column->addWidget(PageControl1, 1);
    buildGeneralTab();
    buildErpTab();
    buildFtpTab();
    buildWebTab();
    PageControl1->setCurrentIndex(0);
    // Set on every page and control: with a style sheet in force, Qt passes the page control's font
    // neither through its inner page stack ("qt_" widgets are no natural children) nor into a combo
    // box, which would show the application's 8 pt.
    for (int i = 0; i < PageControl1->count(); ++i) {
        QWidget* page = PageControl1->widget(i);
        page->setFont(PageControl1->font());
        for (QWidget* w : page->findChildren<QWidget*>()) {
            QFont f = PageControl1->font();
            f.setBold(w->font().bold());
            w->setFont(f);
        }
    }

    OpenDialog1 = new OpenFileDialog(this);

    connect(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(ToolButton1); });
    connect(ToolButton3, &QToolButton::clicked, this, [this] { ToolButton3Click(ToolButton3); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(SpeedButton1); });
}

// "Kaydet" and "Vazgeç", each followed by a separator.
QToolBar* TAyarlar1::buildToolBar()
{
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setFixedHeight(43);
    toolBar->setMovable(false);
    ToolButton1 = toolButton("ToolButton1", QStringLiteral("   Kaydet   "), toolBar);
    ToolButton3 = toolButton("ToolButton3", QStringLiteral("Vazgeç"), toolBar);
    toolBar->addWidget(ToolButton1);
    toolBar->widgetForAction(toolBar->addSeparator())->setObjectName(QStringLiteral("ToolButton2"));
    toolBar->addWidget(ToolButton3);
    toolBar->widgetForAction(toolBar->addSeparator())->setObjectName(QStringLiteral("ToolButton4"));
    return toolBar;
}

// "Genel Ayarlar": the published price list and the batched push.
void TAyarlar1::buildGeneralTab()
{
    Page page(PageControl1, "TabSheet1", QStringLiteral("Genel Ayarlar"), false);
    ComboBox1 = new QComboBox(page.widget());
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert); // a typed text is a value, not a new item
    ComboBox1->addItems({QStringLiteral("Fiyat1"), QStringLiteral("Fiyat2"), QStringLiteral("Fiyat3")});
    ComboBox1->setCurrentIndex(-1); // the text comes from the settings load, never from the list
    page.addRow(1, QStringLiteral("Liste Fiyatı:"), ComboBox1);

    CheckBox2 = new QCheckBox(QStringLiteral("Toplu gönderim"), page.widget());
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    page.addRow(CheckBox2);
}

// "MSSQL Bilgileri": the ERP login.
void TAyarlar1::buildErpTab()
{
    Page page(PageControl1, "TabSheet2", QStringLiteral("MSSQL Bilgileri"), true);
    page.addRow(2, QStringLiteral("Server :"), Edit5 = lineEdit("Edit5", page.widget()));
    page.addRow(3, QStringLiteral("Kullanıcı :"), Edit6 = lineEdit("Edit6", page.widget()));
    page.addRow(4, QStringLiteral("Parola :"), Edit7 = lineEdit("Edit7", page.widget(), true));
    page.addRow(5, QStringLiteral("DB İsmi :"), Edit8 = lineEdit("Edit8", page.widget()));
    page.addRow(6, QStringLiteral("Firma :"), Edit9 = lineEdit("Edit9", page.widget()));
}

// "FTP Bilgileri": stored and shown only.
void TAyarlar1::buildFtpTab()
{
    Page page(PageControl1, "TabSheet3", QStringLiteral("FTP Bilgileri"), true);
    page.addRow(7, QStringLiteral("Ftp Server:"), Edit1 = lineEdit("Edit1", page.widget()));
    page.addRow(8, QStringLiteral("Kullanıcı:"), Edit2 = lineEdit("Edit2", page.widget()));
    page.addRow(9, QStringLiteral("Parola:"), Edit3 = lineEdit("Edit3", page.widget(), true));

    CheckBox1 = new CaptionLeftCheckBox(QStringLiteral("Pasive :"), page.widget());
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    QFont bold;
    bold.setBold(true);
    CheckBox1->setFont(bold);
    page.addRow(CheckBox1);

    Edit4 = lineEdit("Edit4", page.widget());
    SpeedButton1 = new QToolButton(page.widget());
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    SpeedButton1->setAutoRaise(true);
    auto* pathRow = new QHBoxLayout;
    pathRow->setSpacing(2);
    pathRow->addWidget(Edit4, 1);
    pathRow->addWidget(SpeedButton1);
    page.addRow(10, QStringLiteral("Görsel Yolu:"), pathRow);
}

// "Server Bilgileri": the web database login.
void TAyarlar1::buildWebTab()
{
    Page page(PageControl1, "TabSheet4", QStringLiteral("Server Bilgileri"), true);
    page.addRow(11, QStringLiteral("Server :"), Edit12 = lineEdit("Edit12", page.widget()));
    page.addRow(12, QStringLiteral("Kullanıcı :"), Edit13 = lineEdit("Edit13", page.widget()));
    page.addRow(13, QStringLiteral("Parola :"), Edit14 = lineEdit("Edit14", page.widget(), true));
    page.addRow(14, QStringLiteral("DB İsmi :"), Edit15 = lineEdit("Edit15", page.widget()));

    // SrvTLS: the item's data is the text stored in the file.
    ComboBox2 = new QComboBox(page.widget());
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItem(QStringLiteral("Kapalı"), QStringLiteral("0"));
    ComboBox2->addItem(QStringLiteral("Açık"), QStringLiteral("1"));
    ComboBox2->addItem(QStringLiteral("Açık, sertifika doğrulanır"), QStringLiteral("2"));
    ComboBox2->setCurrentIndex(-1); // filled by the settings load, like the other fields
    // SrvSikistirma, beside the encryption: both are about how the connection travels.
    CheckBox3 = new QCheckBox(QStringLiteral("Sıkıştırma"), page.widget());
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    auto* linkRow = new QHBoxLayout;
    linkRow->setSpacing(12);
    linkRow->addWidget(ComboBox2, 1);
    linkRow->addWidget(CheckBox3);
    page.addRow(15, QStringLiteral("Şifreli bağlantı:"), linkRow);
}

QLineEdit* TAyarlar1::edit(Setting key) const
{
    switch (key) {
    case Setting::FTPSunucu:
        return Edit1;
    case Setting::FTPKull:
        return Edit2;
    case Setting::FTPPass:
        return Edit3;
    case Setting::GorselYolu:
        return Edit4;
    case Setting::SQLSunucu:
        return Edit5;
    case Setting::SQLKull:
        return Edit6;
    case Setting::SQLPass:
        return Edit7;
    case Setting::SQLDB:
        return Edit8;
    case Setting::QoFirma:
        return Edit9;
    case Setting::SrvName:
        return Edit12;
    case Setting::SrvUser:
        return Edit13;
    case Setting::SrvPass:
        return Edit14;
    case Setting::SrvDB:
        return Edit15;
    case Setting::ListeFiyati:
    case Setting::TopluGonderim:
    case Setting::SrvTLS:
    case Setting::SrvSikistirma:
        break;
    }
    return nullptr;
}

QString TAyarlar1::value(Setting key) const
{
    if (key == Setting::ListeFiyati)
        return ComboBox1->currentText();
    if (key == Setting::TopluGonderim)
        return CheckBox2->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (key == Setting::SrvSikistirma)
        return CheckBox3->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (key == Setting::SrvTLS)
        return ComboBox2->currentIndex() < 0 ? m_unlistedTls : ComboBox2->currentData().toString();
    return edit(key)->text();
}

void TAyarlar1::setValue(Setting key, const QString& text)
{
    if (key == Setting::ListeFiyati) {
        ComboBox1->setEditText(text); // any text, a list item or not
    } else if (key == Setting::TopluGonderim) {
        CheckBox2->setChecked(text == QLatin1String("1"));
    } else if (key == Setting::SrvSikistirma) {
        // A file without the key shows what the connection will do: SrvName is loaded before it.
        CheckBox3->setChecked(webCompression(text, Edit12->text()));
    } else if (key == Setting::SrvTLS) {
        // An empty value means off. Any other text the list does not hold is shown as no choice and kept
        // as it is, so that a save does not rewrite it and the connection reports it.
        const int index =
            ComboBox2->findData(text.trimmed().isEmpty() ? QStringLiteral("0") : text.trimmed());
        ComboBox2->setCurrentIndex(index);
        m_unlistedTls = index < 0 ? text : QString();
    } else {
        edit(key)->setText(text);
    }
}

void TAyarlar1::ToolButton1Click(QObject*)
{
    guarded([this] {
        saveSettings(m_settingsPath, *this);
        hide();
    });
}

void TAyarlar1::ToolButton3Click(QObject*)
{
    hide();
}

void TAyarlar1::SpeedButton1Click(QObject*)
{
    guarded([this] {
        if (OpenDialog1->execute())
            Edit4->setText(OpenDialog1->fileName());
    });
}

void TAyarlar1::closeEvent(QCloseEvent* event)
{
    // Hiding rather than closing: the window lives for the whole run, and closing the last visible
    // window must not end the program while the main window sits in the tray.
    event->ignore();
    ToolButton3Click(this);
}

} // namespace pavora
