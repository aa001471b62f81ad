/*
 * Keeps the items in a vector with the current position beside it. Every member locks the one
 * mutex for its whole body, so each call sees and leaves a consistent list, current position and
 * track name. Only load() names the track. setCurrent() stores any index unchecked, and the
 * readers that index the vector check the range themselves.
 */
#include "engine/player/playlist.h"

#include <QFileInfo>
#include <algorithm>

namespace engine {

int Playlist::count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(items_.size());
}

bool Playlist::empty() const {
    std::lock_guard lock(mutex_);
    return items_.empty();
}

bool Playlist::contains(int index) const {
    std::lock_guard lock(mutex_);
    return index >= 0 && index < static_cast<int>(items_.size());
}

std::shared_ptr<PlaylistItem> Playlist::item(int index) const {
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
    return items_[static_cast<std::size_t>(index)];
}

int Playlist::add(std::shared_ptr<PlaylistItem> item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    return static_cast<int>(items_.size()) - 1;
}

bool Playlist::remove(int first, int count) {
    std::lock_guard lock(mutex_);
    const int size = static_cast<int>(items_.size());
    if (first < 0 || first >= size || count == 0) return false;
    // A negative count reaches the end. Example: five items, current 4, remove(1, 2) gives last 3.
    // The current item lies past the removed range, so it moves back by 2 to index 2, where the
    // same item sits after the erase.
    const int last = count < 0 ? size : std::min(size, first + count);
    bool currentGone = false;
    if (current_ >= first && current_ < last) {
        currentGone = true;
        current_ = 0;
    } else if (current_ >= last) {
        current_ -= last - first;
    }
    items_.erase(items_.begin() + first, items_.begin() + last);
    return currentGone;
}

int Playlist::current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

int Playlist::currentIndex() const {
    std::lock_guard lock(mutex_);
    return items_.empty() ? -1 : current_;
}

void Playlist::setCurrent(int index) {
    std::lock_guard lock(mutex_);
    current_ = index;
}

std::shared_ptr<PlaylistItem> Playlist::currentItem() const {
    std::lock_guard lock(mutex_);
    if (current_ < 0 || current_ >= static_cast<int>(items_.size())) return nullptr;
    return items_[static_cast<std::size_t>(current_)];
}

std::shared_ptr<PlaylistItem> Playlist::load(int index) {
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
    current_ = index;
    std::shared_ptr<PlaylistItem> item = items_[static_cast<std::size_t>(index)];
    const QFileInfo file(item->source());
    // A regular file is named by its file name alone; a URI or pipeline description keeps its full
    // text.
    trackName_ = file.isFile() ? file.fileName() : item->source();
    return item;
}

bool Playlist::next(int* index, double* in) const {
    std::lock_guard lock(mutex_);
    // Also false for an empty playlist, where current_ is 0 and 0 + 1 >= 0.
    if (current_ + 1 >= static_cast<int>(items_.size())) return false;
    *index = current_ + 1;
    *in = items_[static_cast<std::size_t>(*index)]->times().in;
    return true;
}

QString Playlist::trackName() const {
    std::lock_guard lock(mutex_);
    return trackName_;
}

}  // namespace engine
