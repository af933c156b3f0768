#pragma once

#include "settings.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace pavora {

// The standard open-file dialog. It remembers the file chosen last in this run and starts there.
class OpenFileDialog : public QObject
{
    Q_OBJECT
public:
    // Answers the dialog: returns true with the chosen file's full path, false when cancelled.
    using Runner = std::function<bool(QWidget* parent, QString& fileName)>;

    explicit OpenFileDialog(QWidget* parent);
    // Shows the dialog; true when a file was chosen, which fileName() then holds.
    bool execute();
    QString fileName() const { return m_fileName; }
    // Replaces the modal dialog (tests answer it here); an empty runner restores it.
    void setRunner(Runner runner) { m_runner = std::move(runner); }

private:
    QString m_fileName;
    Runner m_runner;
};

// The settings window `Ayarlar1`. Created once, hidden, then only shown and hidden; its fields are the
// storage of the current settings.
class TAyarlar1 : public QWidget, public SettingsFields
{
    Q_OBJECT
public:
    explicit TAyarlar1(const QString& settingsPath = QString(), QWidget* parent = nullptr);

    // The file "Kaydet" writes to.
    void setSettingsPath(const QString& path) { m_settingsPath = path; }
    QString settingsPath() const { return m_settingsPath; }

    QString value(Setting key) const override;
    void setValue(Setting key, const QString& text) override;

    // "Kaydet": save, then hide. A failed save shows the error and leaves the window open.
    void ToolButton1Click(QObject* sender = nullptr);
    // "Vazgeç": hide; typed texts stay in effect.
    void ToolButton3Click(QObject* sender = nullptr);
    // Picks the picture path into Edit4; a cancelled dialog leaves Edit4 as it was.
    void SpeedButton1Click(QObject* sender = nullptr);

    QToolButton* ToolButton1 = nullptr;
    QToolButton* ToolButton3 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr; // "Toplu gönderim": Setting::TopluGonderim
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QLineEdit* Edit12 = nullptr;
    QLineEdit* Edit13 = nullptr;
    QLineEdit* Edit14 = nullptr;
    QLineEdit* Edit15 = nullptr;
    QComboBox* ComboBox2 = nullptr; // "Şifreli bağlantı:", SrvTLS
    QCheckBox* CheckBox3 = nullptr; // "Sıkıştırma", beside ComboBox2: SrvSikistirma
    OpenFileDialog* OpenDialog1 = nullptr;

protected:
    // The title bar's close button hides the window like "Vazgeç"; it never ends the program.
    void closeEvent(QCloseEvent* event) override;

private:
    QToolBar* buildToolBar();
    void buildGeneralTab();
    void buildErpTab();
    void buildFtpTab();
    void buildWebTab();
    QLineEdit* edit(Setting key) const;
    QString m_settingsPath;
    QString m_unlistedTls; // a loaded SrvTLS text that none of ComboBox2's items stands for
};

} // namespace pavora
