#pragma once
// The writer's option catalogue: the containers and encoders this machine's GStreamer registry has,
// out of those the writer knows to leave a readable file even when the program is killed
// mid-recording, each with its attributes (the element's properties and the writer's own). Read from
// the registry once per process and never changed. Engine-internal.

#include <gst/gst.h>

#include <QString>
#include <QStringList>
#include <vector>

#include "engine/consumers/writer_config.h"

namespace engine {

// One attribute of an option, as the editor and the parameter text see it.
struct WriterAttribute {
    QString name;
    QString type;
    QString help;
    QString defaultText;  // the writer's default (its own where it has one, else the element's)
    QString options;
    bool writerDefault = false;  // the default differs from the element's and must be applied
    bool readOnly = false;
    GParamSpec* spec = nullptr;  // owned by its element class, which stays loaded for the process
};

struct WriterOption {
    QString name;
    WriterElement element;  // factory, parser, raw format; properties are the fixed ones
    std::vector<WriterAttribute> attributes;

    const WriterAttribute* find(const QString& attribute) const {
        for (const WriterAttribute& a : attributes)
            if (a.name == attribute) return &a;
        return nullptr;
    }
};

struct WriterFormat {
    WriterOption option;
    QStringList extensions;
    std::vector<WriterOption> video;  // the default first
    std::vector<WriterOption> audio;
};

struct WriterCatalog {
    std::vector<WriterFormat> formats;  // in the order offered
};

// The catalogue of this machine; read on first use.
const WriterCatalog& writerCatalog();

}  // namespace engine
