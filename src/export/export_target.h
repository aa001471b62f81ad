#pragma once
// The file an export writes: the names it is written under until it is whole, the clean-up of those a
// killed program left behind, and the files an export must never replace (a catalogued clip's media,
// the recording in progress). Free functions for ClipExport; user-interface thread.

#include <QString>

namespace data {
class Connection;
}

namespace exporting {

// `path` as the disk knows it: links resolved in its folder, and in the file itself when it exists;
// the cleaned absolute path when even the folder is missing. Two names of one file give one text.
QString canonicalTarget(const QString& path);

// The hidden name beside `finalFile` an export is written under until it is whole. It carries this
// machine's name and this process's id, so that a leftover can be told from another desk's export
// still running into a shared folder.
QString temporaryExportName(const QString& finalFile);

// Removes from `folder` the temporaries of exports this machine started in processes that are no
// longer running (a program killed while exporting); returns how many went. Another machine's and
// this process's own are left alone.
int removeLeftoverExports(const QString& folder);

// The code of a clip whose media file (ARQUIVO) is `path`, compared as canonicalTarget(); empty when
// no clip names it. Throws data::DatabaseError when the catalogue cannot be asked.
QString clipCodeOfFile(data::Connection& connection, const QString& path);

}  // namespace exporting
