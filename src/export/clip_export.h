#pragma once
// "EXPORT" of the player group: writes the clip loaded in the player, between the working cue points,
// into a new file through the desk's export writer, which takes the player as its source while the
// player plays the segment once. PLAY, STOP and the player's end of file (through STOP) end the export,
// as do a new EXPORT and a failure of the writer; this object alone decides how each export ended,
// from what was written, whoever closed the writer first. Meanwhile the status bar shows the time
// written of the segment's length.
//
// The file is written under a hidden temporary name beside the chosen one and takes the chosen name
// when it holds the whole segment, replacing a file of that name. An export cut short (PLAY, STOP, the
// player ending before the segment's end, a failure, the program closing) takes it only where no file
// stood; otherwise it is removed and the earlier file stays whole. The media file of a catalogued clip and
// the recording in progress are never export targets. Owned by the main window; everything runs on the
// user-interface thread.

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
    // An export cut short: "<cut text><time written>[ de <length>]: " and what became of the file.
    static constexpr const char* kCutText = "Exportação interrompida em ";
    // Save chooser.
    static constexpr const char* kSaveCaption = "Salvar como";
    static constexpr const char* kFilterText = "Formato de video :";
    static constexpr const char* kDefaultExtension = "avi";
    // How often the progress is shown, in milliseconds.
    static constexpr int kProgressIntervalMs = 250;
    // How much of the segment's end, in pictures of the player's output, may be missing from a whole
    // export: cue points between two pictures leave one picture more or less at either end.
    static constexpr double kWholeTolerancePictures = 1.5;
    // Ended by the player's end of the item, an export is whole when its pictures reach to within this
    // many seconds of the segment's end: a picture track a little shorter than the item (its sound
    // running on) is the whole segment; a file that ends long before the length it gave is not.
    static constexpr double kEndSlackSeconds = 0.5;

    // `cues` gives the player's working cue points when EXPORT is pressed. `dialogOwner` owns the
    // save chooser and the messages (may be null). Nothing is owned; all must outlive this object.
    ClipExport(app::Desk& desk, QPushButton* BtExportar, std::function<WorkingCues()> cues,
               QWidget* dialogOwner, QObject* parent = nullptr);
    ~ClipExport() override;

    void BtExportarClick();

    // The file the running export becomes; empty when none runs.
    const QString& exportFile() const { return exportFile_; }
    // The hidden file the running export is written into; empty when none runs.
    const QString& temporaryFile() const { return temporaryFile_; }

private:
    class WriterEvents;
    void showProgress();
    void writerFailed(const QString& detail);
    void refuse(const QString& text);
    // Why `file` may not be an export's target, for the operator; empty when it may.
    QString refusalFor(const QString& file);
    // Ends the running export, if any: closes the writer when still open, then gives the file its
    // name or removes it, and says so in the status bar (and, for a failure, in a message naming
    // `failure`, the writer's reason).
    void finishExport(bool failed = false, const QString& failure = QString());

    app::Desk& desk_;
    QPushButton* BtExportar_;
    std::function<WorkingCues()> cues_;
    QWidget* dialogOwner_;
    QTimer* progress_;
    std::shared_ptr<WriterEvents> events_;
    QString exportFile_;
    QString temporaryFile_;
    double segmentLength_ = 0.0;
    double pictureSeconds_ = 0.0;  // one picture of the player's output
};

}  // namespace exporting
