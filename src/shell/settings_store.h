#pragma once
// The per-user settings store: every value is text under one key, read and written at the
// moment it is asked for (nothing is cached, so a value written by one window is seen by
// the next read anywhere else). On Linux the key is ~/.config/Pelmora/Varnel-2019.conf.

#include <QString>
#include <stdexcept>

namespace shell {

// Raised when the store refuses a write or holds a value that is not text.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised by the flag readers for a text that is not a boolean text.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Mode "ler" (exactly) reads `nome`, giving `valor` when the value is absent; any other
// mode writes `valor` under `nome` and gives "OK".
QString acessaRegistro(const QString& modo, const QString& nome, const QString& valor);

// The folder of the store's file (~/.config/Pelmora), where the program's other per-user files
// of configuration live too.
QString settingsFolder();

// Reading rules shared by every reader.
// A list index: a decimal integer, 0 when the text is not a number.
int settingIndex(const QString& text);
// A flag: a number is false when zero and true otherwise; "true"/"false" in any letter case;
// any other text raises ConversionError.
bool settingFlag(const QString& text);
// "split_channels": as a flag, except that a text that is not a boolean counts as true.
bool settingSplitChannels(const QString& text);

// Value names of the store.
namespace settings {
inline constexpr char kDatabase[] = "database";
inline constexpr char kStorage[] = "storage";
inline constexpr char kStorageDestRoot[] = "storage_dest_root";
inline constexpr char kClientePadrao[] = "cliente_padrao";
inline constexpr char kTipoPadrao[] = "tipo_padrao";
inline constexpr char kInterrogar[] = "interrogar";
inline constexpr char kPreviewAudioIngest[] = "PreviewAudioIngest";
inline constexpr char kPreviewAudioPlayer[] = "PreviewAudioPlayer";
inline constexpr char kDelayQuality[] = "delay_quality";
inline constexpr char kExtensao[] = "extensao";
inline constexpr char kFormato[] = "formato";
inline constexpr char kVideoCodec[] = "video_codec";
inline constexpr char kAudioCodec[] = "audio_codec";
inline constexpr char kParametrosCodec[] = "Parametros_Codec";
inline constexpr char kSplitChannels[] = "split_channels";
inline constexpr char kVideoDevice[] = "video_device";
inline constexpr char kDispositivo[] = "dispositivo";
inline constexpr char kVideoLine[] = "video_line";
inline constexpr char kVideoFormat[] = "video_format";
inline constexpr char kAudioDevice[] = "audio_device";
inline constexpr char kAudioLine[] = "audio_line";
inline constexpr char kAudioFormat[] = "audio_format";
inline constexpr char kVideoFormatOut[] = "video_format_out";
inline constexpr char kAudioFormatOut[] = "audio_format_out";
inline constexpr char kAudioMap[] = "AudioMap";  // "AudioMap1".."AudioMap16" are this name plus the number
inline constexpr char kAudioRemapMode[] = "AudioRemapMode";

inline constexpr char kRead[] = "ler";
inline constexpr char kWrite[] = "escrever";
inline constexpr char kWriteShort[] = "escreve";
}  // namespace settings

}  // namespace shell
