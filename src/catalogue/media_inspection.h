#pragma once
// Inspection of a media file for the catalogue: the one-line format summary stored in a clip's INFO and
// shown in the status bar, and the resolution class ("LR", "SD", "ND", "HD") stored in its FORMATO.
// The main window owns one MediaInspector for the whole run; the command line makes its own.

#include <QLocale>
#include <QString>
#include <map>
#include <string>

namespace data {
class Dataset;
}

namespace catalogue {

inline constexpr const char* kClassLow = "LR";
inline constexpr const char* kClassStandard = "SD";
inline constexpr const char* kClassNtscPal = "ND";
inline constexpr const char* kClassHigh = "HD";

// Class of a picture from its width and height texts; a text that is not a whole number counts as 1,
// so a file without video is "LR".
QString resolutionClass(const QString& widthText, const QString& heightText);

// The bit rate text (kb/s, read with `locale`'s decimal separator; 0 when unreadable) as Mb/s with
// exactly two decimals and `locale`'s group separator, e.g. "1.234,57" for 1234567 in German.
QString rateText(const QString& bitrateText, const QLocale& locale);

// The format summary from the ten "file::info::" property texts (a missing one counts as empty).
QString formatSummary(const std::map<std::string, std::string>& properties, const QLocale& locale);

// Puts an inspection's result into the current clip of `clips` (in edit or insert): the summary in
// INFO, cut to the column's size because a longer text would make the post fail, and the class
// in FORMATO.
void storeInspection(data::Dataset& clips, const QString& summary, const QString& padrao);

class MediaInspector {
public:
    // Inspects `path` and returns its format summary, with the rate in the system locale, and keeps its
    // class in padraoVideo(). A file that cannot be inspected gives an empty text and leaves
    // padraoVideo() as it was. Blocks while the file is probed (a few seconds at worst).
    QString verificaIngest(const QString& path);

    // Class of the last file inspected successfully; empty before the first.
    const QString& padraoVideo() const { return padraoVideo_; }

private:
    QString padraoVideo_;
};

}  // namespace catalogue
