#pragma once
// The player's playlist: its items in order and the current one, with the name of the current item's
// sound track. Engine-internal.
//
// Threads: any; every member takes the playlist's own lock, so a view read on one thread never sees a
// half-made change of another.

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/player/playlist_item.h"

namespace engine {

class Playlist {
public:
    int count() const;
    bool empty() const;
    bool contains(int index) const;
    // The item at `index`, or nullptr outside the playlist.
    std::shared_ptr<PlaylistItem> item(int index) const;
    // Appends `item`; returns its index.
    int add(std::shared_ptr<PlaylistItem> item);
    // Removes `count` items from `first` (-1: all to the end); nothing for a `first` outside or a
    // `count` of 0. Returns whether the current item was among them; the first item is current then.
    bool remove(int first, int count);

    // Position of the current item (0 for an empty playlist).
    int current() const;
    // The same, but -1 for an empty playlist.
    int currentIndex() const;
    void setCurrent(int index);
    // The current item, or nullptr for an empty playlist.
    std::shared_ptr<PlaylistItem> currentItem() const;
    // Makes `index` current, with its sound track named after it, and returns its item; nullptr (and no
    // change) for an index outside.
    std::shared_ptr<PlaylistItem> load(int index);
    // The position and in point of the item after the current one; false after the last.
    bool next(int* index, double* in) const;
    // The name of the sound track of the item loaded last: its file name, or its source text.
    QString trackName() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<PlaylistItem>> items_;
    int current_ = 0;
    QString trackName_;
};

}  // namespace engine
