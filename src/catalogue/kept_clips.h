#pragma once
// The clips a desk recorded while its shared catalogue's server was away, kept in a small file in the
// program's data folder until their rows are written, so that closing (or losing) the program before
// the server returns leaves no recording without its row. One file per catalogue address, so a desk
// that later opens another catalogue never writes them there.

#include <QList>
#include <QString>

namespace catalogue {

// What the catalogue row of a recorded clip is made from.
struct KeptClip {
    QString arquivo, codigo, titulo, formato;
    bool operator==(const KeptClip&) const = default;
};

class KeptClipsFile {
public:
    // The file for the catalogue `catalogue` (its "database" text) in `folder`.
    KeptClipsFile(const QString& folder, const QString& catalogue);

    const QString& path() const { return path_; }

    // The clips the file holds; none when there is no file. A file that cannot be read as this
    // catalogue's clips is renamed aside (never lost) and `problem` gets the text for the operator.
    QList<KeptClip> load(QString* problem) const;

    // Replaces the file with `clips` at once (a reader finds the old list or the new one, never half of
    // one); removes it when `clips` is empty. False, with `error`, when that failed.
    bool save(const QList<KeptClip>& clips, QString* error) const;

private:
    QString setAside(const QString& why) const;

    QString catalogue_;
    QString path_;
};

}  // namespace catalogue
