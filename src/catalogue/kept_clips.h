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

// Two copies of the program on one catalogue (the same user on one desk) share the file: every change
// is made under a lock file beside it, on the list as the file holds it then, so neither loses the
// other's clips. A lock left by a copy that was killed is taken over.
class KeptClipsFile {
public:
    // The file for the catalogue `catalogue` (its "database" text) in `folder`.
    KeptClipsFile(const QString& folder, const QString& catalogue);

    const QString& path() const { return path_; }
    // The lock file beside it, there only while a copy of the program reads or changes the file.
    QString lockPath() const { return path_ + QStringLiteral(".lock"); }

    // The clips the file holds; none when there is no file. A file that cannot be read as this
    // catalogue's clips is renamed aside (never lost) and `problem` gets the text for the operator.
    QList<KeptClip> load(QString* problem) const;

    // Adds the clips `kept` to the list the file holds now and takes `written` out of it, leaving
    // the others' clips as they are; removes the file when nothing is left. False, with `error`, when
    // the file could not be changed. A damaged file found on the way is set aside as by load() and
    // `problem` gets its text; the list starts again from the clips `kept`.
    bool update(const QList<KeptClip>& kept, const QList<KeptClip>& written, QString* error,
                QString* problem) const;

    // Replaces the file with `clips` at once (a reader finds the old list or the new one, never half of
    // one); removes it when `clips` is empty. False, with `error`, when that failed.
    bool save(const QList<KeptClip>& clips, QString* error) const;

private:
    QList<KeptClip> read(QString* problem, bool locked) const;
    bool write(const QList<KeptClip>& clips, QString* error) const;
    QString setAside(const QString& why, bool locked) const;

    QString catalogue_;
    QString path_;
};

}  // namespace catalogue
