#pragma once
// A desk with its engine objects made as start-up makes them, on the built-in test pattern and tone in
// small formats so tests stay fast: the format positions go into the settings first, where the setup
// dialog keeps them. Both pictures are shown offscreen. For tests that link the application.

#include <QSize>
#include <QWidget>

#include "app/desk.h"
#include "engine/core/device_control.h"
#include "engine/core/formats.h"
#include "engine/sources/live_source.h"
#include "shell/settings_store.h"

namespace testing_support {

// Position of a format in the engine's table, which the player's output list and the built-in
// sources' input lists follow.
inline int videoFormatPosition(int code) {
    const auto& table = engine::videoFormatTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].code == code) return static_cast<int>(i);
    return 0;
}
inline int audioFormatPosition(int code) {
    const auto& table = engine::audioFormatTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].code == code) return static_cast<int>(i);
    return 0;
}

class TestDesk {
public:
    explicit TestDesk(QSize pictureSize = {280, 210}, int videoCode = engine::kVideoQvga2997,
                      int audioCode = engine::kAudio48k16Stereo) {
        using namespace shell::settings;
        const QString video = QString::number(videoFormatPosition(videoCode));
        const QString audio = QString::number(audioFormatPosition(audioCode));
        shell::acessaRegistro(kWrite, kVideoFormatOut, video);
        shell::acessaRegistro(kWrite, kAudioFormatOut, audio);
        shell::acessaRegistro(kWrite, kVideoFormat, video);
        shell::acessaRegistro(kWrite, kAudioFormat, audio);
        for (QWidget* picture : {&livePicture, &playerPicture}) {
            picture->resize(pictureSize);
            picture->show();
        }
        desk.createEngineObjects(&livePicture, &playerPicture);
        // A machine with a capture card would start on it; the tests run on the built-in sources.
        engine::LiveSource& source = desk.liveSource();
        source.selectDevice(engine::kDeviceVideo, "Test pattern");
        source.selectDevice(engine::kDeviceAudio, "Test tone");
        source.setVideoFormat(engine::kSideInput, *engine::videoFormatByCode(videoCode));
        source.setAudioFormat(engine::kSideInput, *engine::audioFormatByCode(audioCode));
    }

    // Declared before the desk: the previews draw in them until the desk is gone.
    QWidget livePicture;
    QWidget playerPicture;
    app::Desk desk;
};

}  // namespace testing_support
