/*
 * Loads, checks, describes and stores the settings of the UDP and SRT network outputs. load reads
 * each value from the settings store, falling back to the engine's StreamTarget defaults, and for
 * SRT also reads the passphrase from its secret file. problem checks the strings in a fixed order
 * and returns the message for the first one that fails. parameters builds the renderer's
 * space-separated key=value text. save writes everything back, passphrase first. read and write
 * wrap shell::acessaRegistro with its read or write command.
 */
#include "playback/network_output_settings.h"

#include <QStringList>

#include "engine/consumers/renderer.h"
#include "engine/consumers/stream_output.h"
#include "shell/secret_file.h"
#include "shell/settings_store.h"

namespace playback {

namespace {

using engine::StreamTarget;

// Only Udp maps to Udp; every other value maps to SRT.
StreamTarget::Protocol engineProtocol(NetworkOutputSettings::Protocol protocol) {
    return protocol == NetworkOutputSettings::Protocol::Udp ? StreamTarget::Protocol::Udp
                                                            : StreamTarget::Protocol::Srt;
}

QString read(const char* name, const QString& fallback) {
    return shell::acessaRegistro(QString::fromLatin1(shell::settings::kRead), QString::fromLatin1(name),
                                 fallback);
}

void write(const char* name, const QString& value) {
    shell::acessaRegistro(QString::fromLatin1(shell::settings::kWrite), QString::fromLatin1(name), value);
}

// A whole decimal number within [low, high]; nothing else (no blanks, signs or fractions).
bool inRange(const QString& text, int low, int high) {
    // More than 9 characters is refused before toInt, because any 9-digit number (999999999 at
    // most) fits in an int. Examples: "80" passes the check, while "+80", " 80" and "8.0" are
    // refused.
    if (text.isEmpty() || text.size() > 9) return false;
    // isDigit also accepts digits from other scripts; the 0x7f test narrows the accepted
    // characters to ASCII 0 to 9.
    for (const QChar c : text)
        if (!c.isDigit() || c.unicode() > 0x7f) return false;
    const int value = text.toInt();
    return value >= low && value <= high;
}

// This machine's own addresses, which no other machine reaches (127.0.0.0/8, ::1, localhost).
bool isLoopback(const QString& address) {
    return address.startsWith(QLatin1String("127.")) || address == QLatin1String("::1") ||
           address.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

}  // namespace

NetworkOutputSettings NetworkOutputSettings::load(Protocol protocol, QString* passphraseProblem) {
    // Defaults are worked out for both protocols. UDP returns before the SRT-only fields are
    // filled, so those stay empty.
    const StreamTarget defaults = StreamTarget::defaults(engineProtocol(protocol));
    NetworkOutputSettings values;
    values.protocol = protocol;
    if (protocol == Protocol::Udp) {
        values.address = read(kSettingUdpAddress, defaults.address);
        values.port = read(kSettingUdpPort, QString::number(defaults.port));
        return values;
    }
    values.mode =
        read(kSettingSrtMode, QString::fromLatin1(defaults.listener ? kSrtModeListener : kSrtModeCaller));
    values.address = read(kSettingSrtAddress, defaults.address);
    values.port = read(kSettingSrtPort, QString::number(defaults.port));
    values.latency = read(kSettingSrtLatency, QString::number(defaults.latencyMs));
    values.keyLength = read(kSettingSrtKeyLength, QString::number(defaults.keyLength));
    // The passphrase error is caught only when the caller gave somewhere to put it; otherwise it
    // is rethrown to the caller.
    try {
        values.passphrase = shell::readSecret(shell::secretFilePath(QString::fromLatin1(kSrtPassphraseFile)));
    } catch (const shell::SecretFileError& error) {
        // When the reason is stored, the passphrase stays empty and the other values are still
        // returned.
        if (passphraseProblem == nullptr) throw;
        *passphraseProblem = QString::fromUtf8(error.what());
    }
    return values;
}

bool NetworkOutputSettings::isNetworkDevice(const QString& deviceName, Protocol* protocol) {
    // For any other device name the function returns false and leaves *protocol unchanged.
    Protocol found = Protocol::Udp;
    if (deviceName == QLatin1String(engine::kRendererUdp))
        found = Protocol::Udp;
    else if (deviceName == QLatin1String(engine::kRendererSrt))
        found = Protocol::Srt;
    else
        return false;
    if (protocol != nullptr) *protocol = found;
    return true;
}

QString NetworkOutputSettings::problem() const {
    const bool srt = protocol == Protocol::Srt;
    const bool listener = srt && mode == QLatin1String(kSrtModeListener);
    // The mode is compared untrimmed and case-sensitively, so " listener" or "Listener" fails
    // here. A UDP output never reaches this check.
    if (srt && !listener && mode != QLatin1String(kSrtModeCaller)) return QString::fromUtf8(kMsgModeBad);
    const QString host = address.trimmed();
    // A listener with no address listens on this machine only; a sender needs somewhere to send to.
    if (host.isEmpty() && !listener) return QString::fromUtf8(kMsgAddressMissing);
    if (!host.isEmpty() && !StreamTarget::isHost(host)) return QString::fromUtf8(kMsgAddressBad).arg(host);
    // Examples: "0" and "65536" fail, while "1" and "65535" pass.
    if (!inRange(port.trimmed(), 1, 65535)) return QString::fromUtf8(kMsgPortBad);
    // Everything after this line applies to SRT only.
    if (!srt) return {};
    if (!inRange(latency.trimmed(), engine::kSrtLatencyMinMs, engine::kSrtLatencyMaxMs))
        return QString::fromUtf8(kMsgLatencyBad).arg(engine::kSrtLatencyMinMs).arg(engine::kSrtLatencyMaxMs);
    const QString bytes = keyLength.trimmed();
    if (bytes != QLatin1String("16") && bytes != QLatin1String("24") && bytes != QLatin1String("32"))
        return QString::fromUtf8(kMsgKeyLengthBad);
    // An empty passphrase skips the length check. For a non-empty one, the length is counted in
    // QString UTF-16 units.
    if (!passphrase.isEmpty() &&
        (passphrase.size() < engine::kSrtPassphraseMin || passphrase.size() > engine::kSrtPassphraseMax))
        return QString::fromUtf8(kMsgPassphraseLength)
            .arg(engine::kSrtPassphraseMin)
            .arg(engine::kSrtPassphraseMax);
    // This check runs on an empty passphrase too.
    if (!StreamTarget::isPassphrase(passphrase)) return QString::fromUtf8(kMsgPassphraseCharacters);
    return {};
}

QString NetworkOutputSettings::parameters() const {
    QStringList parts;
    if (protocol == Protocol::Srt) parts << QStringLiteral("mode=%1").arg(mode);
    if (!address.trimmed().isEmpty()) parts << QStringLiteral("address=%1").arg(address.trimmed());
    parts << QStringLiteral("port=%1").arg(port.trimmed());
    if (protocol == Protocol::Srt) {
        parts << QStringLiteral("latency=%1").arg(latency.trimmed());
        parts << QStringLiteral("keylength=%1").arg(keyLength.trimmed());
    }
    return parts.join(QLatin1Char(' '));
}

void NetworkOutputSettings::save() const {
    // UDP writes only its two values; the stored SRT values and the passphrase file stay as they
    // were.
    if (protocol == Protocol::Udp) {
        write(kSettingUdpAddress, address.trimmed());
        write(kSettingUdpPort, port.trimmed());
        return;
    }
    // The passphrase first: when its file cannot be written nothing else has changed.
    shell::writeSecret(shell::secretFilePath(QString::fromLatin1(kSrtPassphraseFile)), passphrase);
    write(kSettingSrtMode, mode);
    write(kSettingSrtAddress, address.trimmed());
    write(kSettingSrtPort, port.trimmed());
    write(kSettingSrtLatency, latency.trimmed());
    write(kSettingSrtKeyLength, keyLength.trimmed());
}

bool NetworkOutputSettings::openToTheNetwork() const {
    return protocol == Protocol::Srt && mode == QLatin1String(kSrtModeListener) && passphrase.isEmpty() &&
           !address.trimmed().isEmpty() && !isLoopback(address.trimmed());
}

}  // namespace playback
