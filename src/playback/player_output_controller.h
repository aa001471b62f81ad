#pragma once
// The player picture's switches and the output device: the level overlay ("VU"), closed captions
// ("CC"), aspect ratio, deinterlacing, the waveform over the player's picture, video and audio
// preview, full screen on a double click, and the output to a device carrying the live input or the
// player. Each switch acts on the engine at once; nothing is stored but the parameters of the network
// outputs (network_output_settings.h). Works on the desk's player, its
// preview, the live source and the renderer. Owned by the main window; user-interface thread only.

#include <QObject>
#include <QPointer>
#include <memory>

class QWidget;

namespace app {
class Desk;
}
namespace engine {
class ClosedCaptionDisplay;
class Preview;
}  // namespace engine

namespace playback {

class NetworkOutputDialog;
class PlayerPanel;
class PlayerSettingsGroup;

// The warning shown when the output cannot start; the reason follows on the next line.
inline constexpr char kOutputFailed[] = "Can't initiate output to Decklink: \r\n";

class PlayerOutputController : public QObject {
    Q_OBJECT
public:
    // Nothing is owned; the desk, the panels and the picture must outlive the controller.
    PlayerOutputController(app::Desk& desk, PlayerPanel* panel, PlayerSettingsGroup* settings,
                           QWidget* panelPreviewPlay, QObject* parent = nullptr);
    ~PlayerOutputController() override;

    // --- Handlers (each runs as the operator's action does) -------------------------------
    void ChkVUPLAYClick();
    void CheckBoxCCPLAYClick();
    void CheckBoxARPlayClick();
    void CheckBoxDeinterlacePlayClick();
    void ChKWavePlayClick();
    // Both "Video Preview" and "Audio Preview" of the player.
    void checkBoxVideoPlayClick();
    void panelPreviewPlayDblClick();
    // Starts the output on the chosen source (ticked) or closes it (unticked). A start that fails
    // is reported in the warning box and disables the box, which then stays ticked.
    void checkBoxOutputClick();
    // A source chosen: the output is switched off and on again, so it runs on the new source.
    void RGDeviceInputClick();
    // Opens the parameters of the network output chosen in the list, window-modal. Once stored they
    // are used from the next start, and at once by an output running on that device.
    void BtOutputNetworkClick();

    // The parameters dialog while it is open, else empty.
    NetworkOutputDialog* networkOutputDialog() const;

    // The caption display on the player's picture while "CC" is ticked, else empty.
    std::shared_ptr<engine::ClosedCaptionDisplay> closedCaptions() const { return m_objClosedCaptionsPLAY; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // "Rede..." is enabled while the list's choice is a network output.
    void showNetworkButton();
    // Makes the output named `name` the renderer's current device, a network output with its stored
    // parameters and passphrase. Throws what the engine or the stored values refuse.
    void chooseDevice(const QString& name);
    void networkOutputStored(const QString& name);

    app::Desk& desk_;
    PlayerPanel* panel_;
    PlayerSettingsGroup* settings_;
    QWidget* panelPreviewPlay_;
    engine::Preview* m_pPreviewPlay;
    std::shared_ptr<engine::ClosedCaptionDisplay> m_objClosedCaptionsPLAY;
    QPointer<NetworkOutputDialog> networkDialog_;
};

}  // namespace playback
