#pragma once
// The live source's property pages, as self-describing attributes an editor shows without knowing the
// device: the "device" page holds the settable properties of the device's own element (a V4L2
// driver's controls, a card's options, the test pattern's look), kept as the source's properties
// "device::<type>.<name>" so the configuration file carries them; the "stream" page shows the caps
// the chosen format asks of the device. A page refers to its live source, which must outlive it.
// Engine-internal; user-interface thread.

#include <QString>
#include <memory>
#include <vector>

#include "engine/consumers/writer_attributes.h"
#include "engine/core/element_properties.h"

namespace engine {

class LiveSource;

// Prefix of the source's properties that hold the device page of the device list `type`.
QString devicePagePrefix(const QString& type);

// The properties of a device element its page offers: every settable one except those the engine
// drives itself (which device, mode, connection, liveness).
std::vector<ElementProperty> devicePageProperties(const QString& factory);

class DevicePropertyPage : public Attributes {
public:
    DevicePropertyPage(LiveSource& source, const QString& type, std::vector<ElementProperty> properties);

    int count() const override;
    QString nameAt(int index) const override;
    QString value(const QString& name) const override;
    QString describe(const QString& name, int what) const override;
    // Checks the text against the property, stores it on the source (which restarts a running capture
    // on it); an empty text goes back to the element's default.
    void setValue(const QString& name, const QString& value) override;

private:
    const ElementProperty& find(const QString& name) const;

    LiveSource& source_;
    QString prefix_;
    std::vector<ElementProperty> properties_;
};

// A page of fixed rows: the fields of the caps the chosen format asks for. Nothing on it can be set; the
// format list chooses them.
class StreamPropertyPage : public Attributes {
public:
    struct Row {
        QString name;
        QString type;
        QString value;
        QString help;
    };
    explicit StreamPropertyPage(std::vector<Row> rows);

    int count() const override;
    QString nameAt(int index) const override;
    QString value(const QString& name) const override;
    QString describe(const QString& name, int what) const override;
    void setValue(const QString& name, const QString& value) override;

private:
    const Row& find(const QString& name) const;
    std::vector<Row> rows_;
};

}  // namespace engine
