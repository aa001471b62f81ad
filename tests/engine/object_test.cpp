/*
 * Tests the common object model on a live source, a preview and a pipeline consumer. Any property
 * name, known or not, is stored and read back as text, and objects are closed before they start.
 * Event sinks receive the cookie they were registered with until they are removed, and a consumer
 * naming an unknown element is refused when it is constructed. checkProperties is shared so that
 * each object type is held to the same rows.
 */
#include "engine/core/object.h"

#include <gtest/gtest.h>

#include "engine/core/error.h"
#include "engine/core/event_sink.h"
#include "engine/sources/live_source.h"
#include "engine/consumers/pipeline_consumer.h"
#include "engine/consumers/preview.h"
#include "test_sources.h"

namespace {

struct PropertyRow {
    const char* name;
    const char* property;
    const char* value;
};

// Known names and names no object acts on are all kept and read back as set.
const PropertyRow kPropertyRows[] = {
    {"vanc capture", engine::kPropVancCapture, "true"},
    {"vanc captions", engine::kPropVancCaptureCc, "true"},
    {"10-bit output", engine::kPropOutput10Bit, "false"},
    {"aspect ratio", engine::kPropMaintainAr, "none"},
    {"level overlay colour", engine::kPropOverlayRmsColor, "blue"},
    {"unknown name", "object::mdelay.enabled", "1"},
    {"unknown name with spaces", "some vendor option", "a value with spaces"},
    {"empty value", "play_while_rec", ""},
};

// Each row is set and read back. One unknown name is then overwritten to show that a later set
// replaces an earlier one, and a name never set reads as an empty QString.
void checkProperties(engine::Object& object) {
    for (const PropertyRow& row : kPropertyRows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(object.setProperty(row.property, row.value));
        EXPECT_EQ(object.property(row.property), QString::fromUtf8(row.value));
    }
    EXPECT_TRUE(object.setProperty("object::mdelay.enabled", "0"));
    EXPECT_EQ(object.property("object::mdelay.enabled"), "0");
    EXPECT_EQ(object.property("never set"), QString());
}

TEST(ObjectModel, LiveSourceKeepsEveryProperty) {
    engine::LiveSource source;
    checkProperties(source);
}

TEST(ObjectModel, PreviewKeepsEveryProperty) {
    engine::Preview preview;
    checkProperties(preview);
}

TEST(ObjectModel, NameAndClosedStateBeforeStart) {
    engine::LiveSource source;
    engine::Preview preview;
    engine::PipelineConsumer output("fakesink", "");
    source.setName("Ingest Live");
    EXPECT_EQ(source.name(), "Ingest Live");
    for (engine::Object* object : std::initializer_list<engine::Object*>{&source, &preview, &output})
        EXPECT_EQ(object->state(), engine::kStateClosed);
}

class RecordingSink : public engine::EventSink {
public:
    // Keeps every event in arrival order, so back() is the latest.
    void onEvent(std::int64_t cookie, const QString& object, const QString& event, const QString&) override {
        seen.push_back({cookie, object, event});
    }
    struct Seen {
        std::int64_t cookie;
        QString object;
        QString event;
    };
    std::vector<Seen> seen;
};

TEST(ObjectModel, EventSinksGetTheirCookieUntilRemoved) {
    auto owned = engine_testing::makeTestSource();
    engine::LiveSource& source = *owned;
    auto first = std::make_shared<RecordingSink>();
    auto second = std::make_shared<RecordingSink>();
    source.addEventSink(first, 11111);
    // This cookie needs more than 32 bits, so delivery must keep the full 64-bit value.
    source.addEventSink(second, 0x7fffffffffffLL);

    source.start();
    source.close();
    // After close, the last event each sink saw is the closed event under its own cookie, carrying
    // the name the test source has.
    ASSERT_FALSE(first->seen.empty());
    EXPECT_EQ(first->seen.back().cookie, 11111);
    EXPECT_EQ(first->seen.back().object, "Ingest Live");
    EXPECT_EQ(first->seen.back().event, engine::kEventClosed);
    EXPECT_EQ(second->seen.back().cookie, 0x7fffffffffffLL);

    // Removal succeeds once; removing the same sink again reports false.
    EXPECT_TRUE(source.removeEventSink(first.get()));
    EXPECT_FALSE(source.removeEventSink(first.get()));
    const std::size_t before = first->seen.size();
    source.start();
    source.close();
    // After removal, a full start and close adds no events to the removed sink.
    EXPECT_EQ(first->seen.size(), before);
}

TEST(ObjectModel, BadOutputDescriptionIsRefusedAtCreation) {
    try {
        // The constructor itself must throw, and the error's message must name the element it
        // could not find.
        engine::PipelineConsumer output("no_such_element_here ! fakesink", "");
        FAIL() << "an output with an unknown element was made";
    } catch (const engine::Error& error) {
        EXPECT_TRUE(error.message().contains("no_such_element_here")) << error.what();
    }
}

}  // namespace
