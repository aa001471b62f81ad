#pragma once
// The writer's option catalogue: the containers and encoders this machine's GStreamer registry has,
// out of those the writer knows to leave a readable file even when the program is killed
// mid-recording, each with its attributes (the element's properties and the writer's own). The lists
// are read from the registry's cache once per process and never changed; an option's attributes are
// read from its element the first time they are asked for, since that loads the element's plugin (and
// libraries such as x265, vpx or libav's codecs), which a recording that never uses it should not pay
// for. Engine-internal; any thread.

#include <gst/gst.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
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

// An option's attributes, made once on first use; shared by the copies of the option.
class WriterAttributeList {
public:
    using Maker = std::function<std::vector<WriterAttribute>()>;
    explicit WriterAttributeList(Maker maker) : maker_(std::move(maker)) {}
    const std::vector<WriterAttribute>& get() const {
        std::call_once(made_, [this] { list_ = maker_(); });
        return list_;
    }

private:
    Maker maker_;
    mutable std::once_flag made_;
    mutable std::vector<WriterAttribute> list_;
};

struct WriterOption {
    QString name;
    WriterElement element;  // factory, parser, raw format; properties are the fixed ones
    std::shared_ptr<const WriterAttributeList> attributeList;

    const std::vector<WriterAttribute>& attributes() const {
        static const std::vector<WriterAttribute> none;
        return attributeList ? attributeList->get() : none;
    }
    const WriterAttribute* find(const QString& attribute) const {
        for (const WriterAttribute& a : attributes())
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
