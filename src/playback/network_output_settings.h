#pragma once
// What the operator set for the network outputs ("UDP MPEG-TS" and "SRT"): address, port, and for SRT
// the mode, the latency, the key length and the passphrase. Values are kept as typed, so that a
// damaged setting is reported rather than quietly replaced. All but the passphrase live in the
// settings store; the passphrase lives in a file of its own readable by the user only
// (shell/secret_file.h) and never appears in a message or in the parameters text.

#include <QString>

namespace playback {

// Settings value names.
inline constexpr char kSettingUdpAddress[] = "output_udp_address";
inline constexpr char kSettingUdpPort[] = "output_udp_port";
inline constexpr char kSettingSrtMode[] = "output_srt_mode";
inline constexpr char kSettingSrtAddress[] = "output_srt_address";
inline constexpr char kSettingSrtPort[] = "output_srt_port";
inline constexpr char kSettingSrtLatency[] = "output_srt_latency";
inline constexpr char kSettingSrtKeyLength[] = "output_srt_keylength";
// The passphrase's file in the settings folder.
inline constexpr char kSrtPassphraseFile[] = "varnel-srt-passphrase";

inline constexpr char kSrtModeListener[] = "listener";
inline constexpr char kSrtModeCaller[] = "caller";

// Messages for values the outputs cannot take.
inline constexpr char kMsgAddressMissing[] = "Escreva o endereço do receptor.";
inline constexpr char kMsgAddressBad[] =
    "O endereço \"%1\" não é válido: escreva um endereço IP (como 192.168.0.20) ou um nome de máquina "
    "(como receptor.local).";
inline constexpr char kMsgPortBad[] = "A porta deve ser um número inteiro de 1 a 65535.";
inline constexpr char kMsgModeBad[] = "O modo da saída SRT deve ser \"listener\" ou \"caller\".";
inline constexpr char kMsgLatencyBad[] = "A latência deve ser um número inteiro de %1 a %2 milissegundos.";
inline constexpr char kMsgKeyLengthBad[] = "O tamanho da chave deve ser 16, 24 ou 32 bytes.";
inline constexpr char kMsgPassphraseLength[] = "A senha deve ter de %1 a %2 caracteres.";
inline constexpr char kMsgPassphraseCharacters[] =
    "A senha só pode ter letras sem acento, algarismos, espaços e sinais do teclado.";

class NetworkOutputSettings {
public:
    enum class Protocol { Udp, Srt };

    // The stored values of `protocol`'s output, the defaults where nothing is stored. When the
    // passphrase file cannot be read or is open to other users, throws shell::SecretFileError, or,
    // given `passphraseProblem`, leaves the passphrase empty and puts the reason there.
    static NetworkOutputSettings load(Protocol protocol, QString* passphraseProblem = nullptr);
    // The protocol of the output device named `deviceName`, when it is a network output.
    static bool isNetworkDevice(const QString& deviceName, Protocol* protocol = nullptr);

    // The first value the output cannot take, as a message for the operator; empty when all are good.
    QString problem() const;
    // The output's parameters as the renderer takes them (without the passphrase).
    QString parameters() const;
    // Stores the values and the passphrase (an empty one removes its file). Throws
    // shell::SettingsError or shell::SecretFileError.
    void save() const;

    // SRT listening on an address other machines reach, without a passphrase: anyone on the network
    // can take the picture.
    bool openToTheNetwork() const;

    Protocol protocol = Protocol::Udp;
    QString address;
    QString port;
    QString mode;        // SRT: kSrtModeListener or kSrtModeCaller
    QString latency;     // SRT, milliseconds
    QString keyLength;   // SRT: 16, 24 or 32
    QString passphrase;  // SRT; empty: in the clear
};

}  // namespace playback
