#include "engine/consumers/network_sink.h"

namespace engine {

ElementPtr makeNetworkSink(const StreamTarget& target) {
    if (target.protocol == StreamTarget::Protocol::Udp) {
        ElementPtr sink = adopt(makeElement("udpsink"));
        g_object_set(sink.get(), "host", target.address.toUtf8().constData(), "port", target.port, nullptr);
        return sink;
    }
    ElementPtr sink = adopt(makeElement("srtsink"));
    QString host = target.address;
    if (host.contains(QLatin1Char(':'))) host = QStringLiteral("[%1]").arg(host);
    const QString uri = QStringLiteral("srt://%1:%2?mode=%3")
                            .arg(host)
                            .arg(target.port)
                            .arg(target.listener ? QStringLiteral("listener") : QStringLiteral("caller"));
    // The address first: setting it resets every other SRT option of the element.
    g_object_set(sink.get(), "uri", uri.toUtf8().constData(), nullptr);
    if (target.listener)
        g_object_set(sink.get(), "localaddress", target.address.toUtf8().constData(), "localport",
                     static_cast<guint>(target.port), nullptr);
    // With wait-for-connection off, the sink does not hold up the pipeline until a peer connects.
    g_object_set(sink.get(), "latency", target.latencyMs, "wait-for-connection", FALSE, nullptr);
    if (!target.passphrase.isEmpty()) {
        QByteArray phrase = target.passphrase.toLatin1();
        g_object_set(sink.get(), "passphrase", phrase.constData(), "pbkeylen", target.keyLength, nullptr);
        // Overwrites the temporary Latin-1 copy of the phrase before it is freed.
        phrase.fill('\0');
    }
    return sink;
}

}  // namespace engine
