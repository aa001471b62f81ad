/*
 * Holds an item's source and times behind a private Impl. One mutex guards the times and the media
 * information read on first use, while the source is set only in the constructor and read without
 * the lock.
 */
#include "engine/player/playlist_item.h"

#include <QFileInfo>
#include <algorithm>
#include <mutex>
#include <optional>

#include "engine/media/media_info.h"
#include "engine/media/media_length.h"

namespace engine {

struct PlaylistItem::Impl {
    QString source;
    mutable std::mutex mutex;
    ItemTimes times;
    mutable bool infoRead = false;
    mutable std::optional<MediaInfo> info;
};

PlaylistItem::PlaylistItem(QString source) : d_(std::make_unique<Impl>()) {
    d_->source = std::move(source);
    if (QFileInfo(d_->source).isFile())
        d_->times.length = readMediaLength(QFile::encodeName(d_->source).toStdString()).value_or(0.0);
}

PlaylistItem::~PlaylistItem() = default;

QString PlaylistItem::source() const { return d_->source; }

ItemTimes PlaylistItem::times() const {
    std::lock_guard lock(d_->mutex);
    return d_->times;
}

void PlaylistItem::setInOut(double in, double out) {
    std::lock_guard lock(d_->mutex);
    d_->times.in = std::max(0.0, in);
    d_->times.out = std::max(0.0, out);
}

double PlaylistItem::end() const {
    std::lock_guard lock(d_->mutex);
    // Example: with in 10 and out 5 there is no out point, so the length is returned.
    return d_->times.out > d_->times.in ? d_->times.out : d_->times.length;
}

void PlaylistItem::setLength(double seconds) {
    if (seconds <= 0.0) return;
    std::lock_guard lock(d_->mutex);
    d_->times.length = seconds;
}

QString PlaylistItem::property(const QString& name) const {
    if (!name.startsWith(QLatin1String("file::info::"))) return {};
    std::lock_guard lock(d_->mutex);
    if (!d_->infoRead) {
        // Marked before reading, so a failed read is not retried and later calls return empty.
        d_->infoRead = true;
        d_->info = readMediaInfo(QFile::encodeName(d_->source).toStdString());
    }
    if (!d_->info) return {};
    const auto it = d_->info->find(name.toStdString());
    return it == d_->info->end() ? QString() : QString::fromStdString(it->second);
}

}  // namespace engine
