#pragma once
// "EXPORT" of the player group: writes the clip loaded in the player, between the working cue points,
// into a new file through the desk's export writer, which takes the player as its source while the
// player plays the segment once. PLAY, STOP and the player's end of file (through STOP) end the export:
// the desk closes the writer. Meanwhile the status bar shows the time written of the segment's
// length, and a failed export (a full disk) is ended with a message.
//
// The file is written under a temporary name and takes the chosen name only when it is closed whole,
// so an export that fails never destroys an earlier file of that name. Owned by the main window;
// everything runs on the user-interface thread.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QPushButton;
class QTimer;
class QWidget;

namespace app {
class Desk;
}

namespace exporting {

// The player's working cue points, in seconds from the start of the file; 0 means not set.
struct WorkingCues {
    double in = 0.0;
    double out = 0.0;
};

// The writer's parameter text for an export to a file with `extension`: the codec parameters, with
// the container the extension names when they name another (with that container's own codecs).
// Throws engine::Error when the parameters are not valid.
QString exportParameters(const QString& parametrosCodec, const QString& extension);

class ClipExport : public QObject {
    Q_OBJECT
public:
    // Status-bar texts; the progress is followed by "<written> de <length>".
    static constexpr const char* kProgressText = "Exportando ";
    static constexpr const char* kDoneText = "Exportação concluída: ";
    static constexpr const char* kFailedText = "A exportação parou: ";
    // Save chooser.
    static constexpr const char* kSaveCaption = "Salvar como";
    static constexpr const char* kFilterText = "Formato de video :";
    static constexpr const char* kDefaultExtension = "avi";
    // How often the progress is shown, in milliseconds.
    static constexpr int kProgressIntervalMs = 250;

    // `cues` gives the player's working cue points when EXPORT is pressed. `dialogOwner` owns the
    // save chooser and the messages (may be null). Nothing is owned; all must outlive this object.
    ClipExport(app::Desk& desk, QPushButton* BtExportar, std::function<WorkingCues()> cues,
               QWidget* dialogOwner, QObject* parent = nullptr);
    ~ClipExport() override;

    void BtExportarClick();

    // The file the running export becomes; empty when none runs.
    const QString& exportFile() const { return exportFile_; }

private:
    class WriterEvents;
    void showProgress();
    void writerFailed(const QString& detail);
    void refuse(const QString& text);

    app::Desk& desk_;
    QPushButton* BtExportar_;
    std::function<WorkingCues()> cues_;
    QWidget* dialogOwner_;
    QTimer* progress_;
    std::shared_ptr<WriterEvents> events_;
    QString exportFile_;
    double segmentLength_ = 0.0;
};

}  // namespace exporting
