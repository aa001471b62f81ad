#pragma once
// A closed-caption display: a preview plug-in that draws the caption text of the picture it is
// shown on, in a box at the bottom. Properties: "bg-color" (colour of the box, a colour name
// or #rrggbb; "black" by default) and "show_subtitles" ("true"/"false"). The program creates one
// per preview while captions are on and adds it to the preview's plug-ins.
//
// Owned by the program (shared with the preview it is added to). Caption text may be handed in
// from any thread; painting happens on the user-interface thread.

#include <QString>
#include <memory>

#include "engine/core/object.h"
#include "engine/consumers/preview_plugin.h"

namespace engine {

inline constexpr const char* kPropCaptionBackground = "bg-color";
inline constexpr const char* kPropShowSubtitles = "show_subtitles";

class ClosedCaptionDisplay : public Object, public PreviewPlugin {
public:
    ClosedCaptionDisplay();
    ~ClosedCaptionDisplay() override;

    // The caption now on air (decoded line 21 / CEA-708 text); empty clears it. Any thread.
    void setCaptionText(const QString& text);
    QString captionText() const;

    // A display has no pipeline of its own: it shows while it is added to a running preview.
    void start(Object* source = nullptr) override;
    void close() override;
    int state() const override;

    void paint(QPainter& painter, const QRect& picture) override;

protected:
    bool propertyChanged(const QString& name, const QString& value) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace engine
