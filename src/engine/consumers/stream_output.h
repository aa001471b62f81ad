#pragma once
// A network output: a producer's picture and sound encoded as H.264 and AAC in an MPEG transport
// stream and sent over UDP (to one address and port) or SRT (as a listener that receivers call, or as
// a caller to a listening receiver). It is a consumer like the previews: it starts, stops and fails
// without disturbing its producer.
//
// The sending part runs apart from the encoding: a receiver that goes away (an SRT peer that hangs up
// or is not there yet) never stops the output; the sender is made again every second until the
// receiver is back, and the stream goes on from the next key frame (one a second).
//
// Parameters are a text of key=value pairs separated by blanks, commas or semicolons:
//   address    UDP: the host to send to; SRT caller: the listener's host; SRT listener: the local
//              address to listen on (default 127.0.0.1, this machine only: "0.0.0.0" listens on
//              every network interface)
//   port       1 to 65535
//   mode       SRT only: "listener" or "caller"
//   latency    SRT only: the receiver's buffer in milliseconds
//   keylength  SRT only: the AES key of the encryption in bytes, 16, 24 or 32
//   bitrate    video in kbit/s (0: from the picture size)
// The SRT passphrase is never part of that text: it travels apart (StreamTarget::passphrase), so
// that no text shown, stored or reported can carry it.
//
// Owned by the renderer; members are called on the user-interface thread, state() from any.

#include <QString>
#include <memory>

#include "engine/core/formats.h"
#include "engine/core/object.h"

namespace engine {

// Readings besides the frame counts: bytes handed to the network, and "1" while a receiver is
// connected (SRT) or the sender is up (UDP).
inline constexpr const char* kPropStatBytesSent = "stat::bytes_sent";
inline constexpr const char* kPropStatConnected = "stat::connected";

// Limits of the SRT parameters: the latency an operator may ask for, and the passphrase length SRT
// itself takes (shorter or longer ones make the connection fail).
inline constexpr int kSrtLatencyMinMs = 20;
inline constexpr int kSrtLatencyMaxMs = 8000;
inline constexpr int kSrtPassphraseMin = 10;
inline constexpr int kSrtPassphraseMax = 79;
inline constexpr const char* kLoopbackAddress = "127.0.0.1";

struct StreamTarget {
    enum class Protocol { Udp, Srt };
    Protocol protocol = Protocol::Udp;
    QString address;
    int port = 0;
    bool listener = false;  // SRT
    int latencyMs = 125;    // SRT
    int keyLength = 16;     // SRT: bytes of the AES key, used when there is a passphrase
    int videoKbps = 0;
    // SRT: the encryption's passphrase; empty, the stream is sent in the clear. Never in text().
    QString passphrase;

    // The defaults of each protocol: UDP to 127.0.0.1 port 5004; SRT listening on 127.0.0.1 port 8888.
    static StreamTarget defaults(Protocol protocol);
    // `text` over the defaults; throws Error naming the first parameter it cannot take. The
    // passphrase is not taken from the text.
    static StreamTarget parse(Protocol protocol, const QString& text);
    // The parameters as a text parse() takes back; without the passphrase.
    QString text() const;

    // An IPv4 or IPv6 address or a host name (letters, digits, hyphens and dots).
    static bool isHost(const QString& text);
    // Whether SRT takes `passphrase`: empty (no encryption), or kSrtPassphraseMin to kSrtPassphraseMax
    // printable ASCII characters, so that receivers on any system type the same bytes.
    static bool isPassphrase(const QString& passphrase);
};

class StreamOutput : public Object {
public:
    // `sync`: sends at the producer's pace ("rate-control"), else as fast as the media comes.
    // Throws Error when an encoder or the muxer is not installed.
    StreamOutput(const StreamTarget& target, const VideoFormat& video, const AudioFormat& audio, bool sync);
    ~StreamOutput() override;

    void start(Object* source) override;
    void close() override;
    int state() const override;

protected:
    std::optional<QString> computedProperty(const QString& name) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace engine
