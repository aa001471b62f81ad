#pragma once
// One item of a player's playlist, as the program sees it: the source it was added with, its in and
// out points and length, and the file's information as "file::info::" text properties. Items are
// shared: the playlist keeps them, and a view handed to the program stays valid (and detached) after
// the item is removed. Members may be called from any thread.

#include <QString>
#include <memory>

namespace engine {

// Times of an item, in seconds from the start of the file.
struct ItemTimes {
    double in = 0.0;
    double out = 0.0;     // not greater than `in` means the end of the file
    double length = 0.0;  // 0 while unknown (a stream, or a file that cannot be read)
};

class PlaylistItem {
public:
    // `source` is kept as given. For a regular file the length is read at once.
    explicit PlaylistItem(QString source);
    ~PlaylistItem();
    PlaylistItem(const PlaylistItem&) = delete;
    PlaylistItem& operator=(const PlaylistItem&) = delete;

    QString source() const;

    ItemTimes times() const;
    // Negative times count as 0. A player applies new points at the item's next positioning (play
    // from stopped, seek, set position).
    void setInOut(double in, double out);
    // Where playback of the item ends: the out point when it is greater than the in point, else the
    // length (0 while unknown).
    double end() const;
    // Sets the length once a player has opened the item and knows better; 0 or less is ignored.
    void setLength(double seconds);

    // "file::info::..." texts of the file (see media_info.h), read on first use; empty for names the
    // item does not know and for sources that are not readable media files.
    QString property(const QString& name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace engine
