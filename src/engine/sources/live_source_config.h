#pragma once
// The live source's configuration file: an XML file holding the chosen video and audio devices and
// lines, the input video and audio formats by their codes, and every property set on the source.
// Engine-internal; the live source's ConfigurationFile operations use it. User-interface thread.
//
//   <engine-configuration version="1" object="live-source">
//     <video device="Test pattern" line="Colour bars"/>
//     <audio device="Test tone" line="1 kHz tone"/>
//     <video-format side="0" code="15" name="1080i 29.97"/>
//     <audio-format side="0" code="1" name="48 kHz 16-bit stereo"/>
//     <property name="device::vanc.capture" value="true"/>
//   </engine-configuration>

#include <QString>
#include <QStringList>

namespace engine {

class LiveSource;

class LiveSourceConfig {
public:
    static void save(const LiveSource& source, const QString& path, const QString& options);
    // What could not be applied, one sentence each; the device and line choices among them also in
    // `devicesMissing` (a device saved here that this machine does not have now).
    static QStringList load(LiveSource& source, const QString& path, QStringList* devicesMissing = nullptr);
};

}  // namespace engine
