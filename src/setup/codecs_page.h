#pragma once
// The "Codecs" tab of the setup dialog: chooses the recording writer's container, video and audio
// codecs directly on its configuration, opens the attribute editor on each, and shows the writer's
// parameter text; "Salvar" stores the list positions, the parameter text, the extension and the
// split-audio choice. Owned by the setup dialog (placed in its tab); user-interface thread.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDialog;
class QPlainTextEdit;
class QPushButton;

namespace engine {
class WriterConfig;
}

namespace setup {

namespace Ui {
class CodecsPage;
}

class CodecsPage : public QWidget {
    Q_OBJECT
public:
    // `config` is the recording writer's configuration and must outlive the page. Fills the lists
    // and selects the stored format on the writer (the codec part of the dialog's creation).
    explicit CodecsPage(engine::WriterConfig& config, QWidget* parent = nullptr);
    ~CodecsPage() override;

    // How the attribute editor is run: exec() unless a test, which drives it, says otherwise.
    void setModalRunner(std::function<void(QDialog*)> runner) { modalRunner_ = std::move(runner); }

    QComboBox* formats() const;
    QComboBox* videocodec() const;
    QComboBox* audiocodec() const;
    QPushButton* BTFormatProps() const;
    QPushButton* BTVideoCodecProps() const;
    QPushButton* BtAudioCodecProps() const;
    QPlainTextEdit* EdParCodec() const;
    QCheckBox* ChkSplitAudio() const;
    QComboBox* ComboExt() const;
    QPushButton* BtSaveCodec() const;
    // 1 while the tab shows, else 0; "Salvar" stores only while it is 1.
    int tag() const { return tag_; }

    // --- Handlers (each runs as the operator's action does) -----------------------------------
    void formatsChange();
    void videocodecChange();
    void audiocodecChange();
    void BTFormatPropsClick();
    void BTVideoCodecPropsClick();
    void BtAudioCodecPropsClick();
    void BtSaveCodecClick();
    void TsCodecsShow();
    void TsCodecsHide();

    // An extensions text split as a list of words: at commas and at blanks outside double quotes.
    static QStringList splitWords(const QString& text);

signals:
    // The tab read the stored parameter text, or "Salvar" stored it: the main window's copy
    // (parametrosCodec) takes it at once.
    void parametrosCodecChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillCodecLists();
    void showProps(const char* item);

    engine::WriterConfig& config_;
    std::unique_ptr<Ui::CodecsPage> ui_;
    std::function<void(QDialog*)> modalRunner_;
    int tag_ = 0;
};

}  // namespace setup
