#pragma once
// The "Devices" tab of the setup dialog: chooses the live source's video and audio device, input line
// and input format and the player's output formats, each applied to the engine at once; opens the
// devices' property pages; starts and closes the live source; switches the recording-side preview;
// "Salvar" stores the chosen positions and has the live source write its whole configuration to
// "capture_card.xml". Owned by the setup dialog (placed in its tab); user-interface thread.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDialog;
class QPushButton;

namespace engine {
class FormatControl;
class LiveSource;
class Preview;
}  // namespace engine

namespace setup {

namespace Ui {
class DevicesPage;
}

// The file the live source's configuration is saved to, in the program folder.
inline constexpr char kCaptureCardFile[] = "capture_card.xml";

class DevicesPage : public QWidget {
    Q_OBJECT
public:
    // The engine objects the tab works on; none is owned, each must outlive the page.
    struct EngineObjects {
        engine::LiveSource* ingest = nullptr;             // m_objIngest; without it the lists stay empty
        engine::FormatControl* playerFormats = nullptr;   // the player's formats (output side)
        engine::Preview* previewRec = nullptr;            // the recording-side preview
        QString configPath;                               // where "Salvar" writes capture_card.xml
    };

    // Runs the tab's part of the dialog's creation: the device lists with their choices re-applied,
    // then the output format lists (the player takes the last 1080i 29.97 entry).
    explicit DevicesPage(EngineObjects objects, QWidget* parent = nullptr);
    ~DevicesPage() override;

    // How a property page is run: exec() unless a test, which drives it, says otherwise.
    void setModalRunner(std::function<void(QDialog*)> runner) { modalRunner_ = std::move(runner); }

    QComboBox* comboBoxVideo() const;
    QComboBox* comboBoxVL() const;
    QComboBox* comboBoxVF() const;
    QComboBox* comboBoxAudio() const;
    QComboBox* comboBoxAL() const;
    QComboBox* comboBoxAF() const;
    QComboBox* comboBoxVFOUT() const;
    QComboBox* comboBoxAFOUT() const;
    QPushButton* buttonVPr() const;
    QPushButton* buttonVFPr() const;
    QPushButton* buttonAPr() const;
    QPushButton* buttonAFPr() const;
    QPushButton* BtRefresh() const;
    QPushButton* buttonInit() const;
    QPushButton* buttonClose() const;
    QPushButton* BtSaveConfig() const;
    QCheckBox* checkBoxVideo() const;
    QCheckBox* checkBoxAudio() const;
    // 1 while the tab shows, else 0; "Salvar" stores the positions only while it is 1.
    int tag() const { return tag_; }

    // --- Fill routines ---------------------------------------------------------------------------
    void FillVideoDeviceList();
    void FillAudioDeviceList();
    void FillVideoInputLines();
    void FillAudioInputLines();
    void FillVideoFormats();
    void FillAudioFormats();
    void FillVideoFormatsOUT();
    void FillAudioFormatsOUT();

    // --- Handlers (each runs as the operator's action does) -----------------------------------
    void comboBoxVideoChange();
    void comboBoxAudioChange();
    void comboBoxVLChange();
    void comboBoxALChange();
    void comboBoxVFChange();
    void comboBoxAFChange();
    // Errors reach the application's error handler.
    void comboBoxVFOUTChange();
    void comboBoxAFOUTChange();
    void buttonVPrClick();
    void buttonVFPrClick();
    void buttonAPrClick();
    void buttonAFPrClick();
    // Errors of these reach the application's error handler.
    void buttonInitClick();
    void buttonCloseClick();
    void BtRefreshClick();
    void BtSaveConfigClick();
    void checkBoxVideoClick();
    void checkBoxAudioClick();
    void TbDevicesShow();
    void TbDevicesHide();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillDeviceList(QComboBox* list, const char* type, bool skipWebRtc, bool lineRule);
    template <class Format, class Count, class At, class Current>
    void fillInputFormats(QComboBox* list, Count count, At at, Current current);
    void showPropertyPage(const char* type, const char* page);
    void enablePreview();

    EngineObjects engine_;
    std::unique_ptr<Ui::DevicesPage> ui_;
    std::function<void(QDialog*)> modalRunner_;
    int tag_ = 0;
};

}  // namespace setup
