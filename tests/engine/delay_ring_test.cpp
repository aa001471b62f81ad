// The delay buffer's store on its own: what its memory part gives back is what went in, whatever the
// size of the record, and the memory it holds in the process stays within its limit while pictures of
// varying sizes pass through it for a long time.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "engine/sources/delay_ring.h"

namespace {

using engine::BufferPtr;
using engine::DelayRing;
using engine::MediaKind;

constexpr GstClockTime kFrame = GST_SECOND * 1001 / 30000;

// A record of `size` bytes whose every byte tells the record and its place.
BufferPtr pattern(std::size_t size, std::uint32_t seed) {
    BufferPtr buffer(gst_buffer_new_allocate(nullptr, size, nullptr));
    GstMapInfo map;
    gst_buffer_map(buffer.get(), &map, GST_MAP_WRITE);
    for (std::size_t i = 0; i < size; ++i) map.data[i] = static_cast<guint8>((i * 31 + seed * 7) & 0xff);
    gst_buffer_unmap(buffer.get(), &map);
    return buffer;
}

bool sameBytes(GstBuffer* a, GstBuffer* b) {
    if (a == nullptr || b == nullptr || gst_buffer_get_size(a) != gst_buffer_get_size(b)) return false;
    GstMapInfo ma, mb;
    gst_buffer_map(a, &ma, GST_MAP_READ);
    gst_buffer_map(b, &mb, GST_MAP_READ);
    const bool same = std::equal(ma.data, ma.data + ma.size, mb.data);
    gst_buffer_unmap(a, &ma);
    gst_buffer_unmap(b, &mb);
    return same;
}

// This process's resident memory, in kB.
long residentKb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

}  // namespace

// Sound-sized, just below and at the size from which a copy gets pages of its own, picture-sized and
// not a whole number of pages: each comes back as it went in, from the memory and from the file.
TEST(DelayRing, GivesBackWhatWentInAtEverySize) {
    engine::initialize();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        const char* name;
        std::size_t size;
    } cases[] = {{"sound block", 4096},        {"just below own pages", 64 * 1024 - 1},
                 {"own pages", 64 * 1024},     {"picture, odd size", 171 * 1024 + 13},
                 {"large picture", 1000 * 1000}};
    for (const QString& memory : {QStringLiteral("in memory"), QStringLiteral("from the file")}) {
        DelayRing ring;
        ring.open(folder.filePath("ring.sbe"));
        ASSERT_TRUE(ring.onDisk());
        ring.setMemoryLimit(memory == QLatin1String("in memory") ? 100LL * 1024 * 1024 : 0);
        std::vector<BufferPtr> sent;
        GstClockTime pts = 0;
        for (const auto& c : cases) {
            sent.push_back(pattern(c.size, static_cast<std::uint32_t>(sent.size())));
            ring.add(MediaKind::Video, pts, kFrame, sent.back().get());
            pts += kFrame;
        }
        if (memory == QLatin1String("in memory")) {
            EXPECT_GT(ring.memoryBytes(), 0);
        } else {
            EXPECT_EQ(ring.memoryBytes(), 0);
        }
        pts = 0;
        for (std::size_t i = 0; i < sent.size(); ++i, pts += kFrame) {
            const std::int64_t sequence = ring.nearest(MediaKind::Video, pts);
            BufferPtr back = ring.data(sequence);
            EXPECT_TRUE(sameBytes(back.get(), sent[i].get())) << qPrintable(memory) << ": " << cases[i].name;
        }
        // A copy handed out outlives its record leaving the ring.
        BufferPtr kept = ring.data(ring.nearest(MediaKind::Video, 3 * kFrame));
        ring.clear();
        EXPECT_TRUE(sameBytes(kept.get(), sent[3].get())) << qPrintable(memory);
        ring.close();
    }
}

// Eighty seconds of pictures between 120 and 220 kB with the sound between them pass through a memory part
// of 20 MB: the memory part reports at most its limit, and the process's resident memory grows by no
// more than that limit and a little; dropped, it is given back.
TEST(DelayRing, ResidentMemoryStaysWithinTheLimit) {
    engine::initialize();
    constexpr qint64 kLimit = 20LL * 1024 * 1024;
    DelayRing ring;
    ring.open(QString());  // memory only: what leaves the memory leaves the ring
    ring.setMemoryLimit(kLimit);
    std::vector<BufferPtr> pictures;
    for (std::uint32_t i = 0; i < 16; ++i) pictures.push_back(pattern(120 * 1024 + i * 6571, i));
    BufferPtr sound = pattern(4096, 99);

    const long before = residentKb();
    long peak = before;
    GstClockTime pts = 0;
    for (int frame = 0; frame < 30 * 80; ++frame, pts += kFrame) {
        // Sizes in an order that does not repeat with the sixteen, as a picture's content varies.
        ring.add(MediaKind::Video, pts, kFrame, pictures[(frame * 7 + frame / 16) % 16].get());
        ring.add(MediaKind::Audio, pts, kFrame, sound.get());
        if (ring.takeReleaseDue()) engine::releaseFreedPages();
        ASSERT_LE(ring.memoryBytes() + ring.indexBytes(), kLimit);
        if (frame % 300 == 0) peak = std::max(peak, residentKb());
    }
    peak = std::max(peak, residentKb());
    EXPECT_GT(ring.span(), 3 * GST_SECOND);  // about a hundred pictures
    EXPECT_LE(peak - before, kLimit / 1024 + 2048) << "resident memory grew by " << (peak - before) << " kB";

    ring.clear();
    if (ring.takeReleaseDue()) engine::releaseFreedPages();
    EXPECT_LE(residentKb() - before, 2048) << "resident memory after clearing";
}
