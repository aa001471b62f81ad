#pragma once
// The live picture's switches: level overlay, closed captions, aspect ratio, deinterlacing, video
// and audio preview, and full screen on a double click. Each switch acts on the live preview at
// once; only the audio preview states are stored. Works on the desk's live preview. Owned by the
// main window; all of it runs on the user-interface thread.

#include <QObject>
#include <memory>

class QCheckBox;
class QWidget;

namespace app {
class Desk;
}
namespace engine {
class ClosedCaptionDisplay;
class Preview;
}  // namespace engine

namespace capture {

class LivePreviewController : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QCheckBox* ChkVUREC = nullptr;
        QCheckBox* CheckBoxCC = nullptr;
        QCheckBox* CheckBoxAR = nullptr;
        QCheckBox* CheckBoxDeinterlace = nullptr;
        QCheckBox* checkBoxVideo = nullptr;
        QCheckBox* checkBoxAudio = nullptr;
        QWidget* panelPreviewRec = nullptr;
        // The player's "Audio Preview": its state is stored with the live one.
        QCheckBox* checkBoxAudioPlay = nullptr;
    };

    // Nothing is owned; the desk and every control must outlive the controller.
    LivePreviewController(app::Desk& desk, const Controls& controls, QObject* parent = nullptr);
    ~LivePreviewController() override;

    void ChkVURECClick();
    void CheckBoxCCClick();
    void CheckBoxARClick();
    void CheckBoxDeinterlaceClick();
    void checkBoxVideoClick();
    void panelPreviewRecDblClick();

    // While the main window restores the boxes from the settings, the preview handler must not
    // store either audio state: the player's value has not been read back yet.
    void setStoringPreviewStates(bool storing) { storing_ = storing; }

    std::shared_ptr<engine::ClosedCaptionDisplay> closedCaptions() const { return m_objClosedCaptionsREC; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Controls c_;
    engine::Preview* m_pPreviewRec;
    std::shared_ptr<engine::ClosedCaptionDisplay> m_objClosedCaptionsREC;
    bool storing_ = true;
};

// The level overlay's property texts, in the order the preview takes them.
void applyLevelOverlay(engine::Preview* preview, bool on);

}  // namespace capture
