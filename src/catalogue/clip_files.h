#pragma once
// The files that belong to a clip record besides its row: the media file named by ARQUIVO
// and its companion picture in a "JPG" folder beside it, both removed with the clip.

#include <QString>

namespace catalogue {

// Folder of the media file (with its trailing slash) + "JPG/" + the file's name without its
// last four characters + ".JPG": /srv/Storage/00000012.avi gives /srv/Storage/JPG/00000012.JPG.
// A name of four characters or fewer gives ".JPG".
QString companionPicturePath(const QString& mediaFile);

// Removes a file when it can; a missing, busy or protected file is left as it is, silently.
void removeFileQuietly(const QString& path);

}  // namespace catalogue
