/*
 * Serves tiles over loopback HTTP to the client under test, on a port the system picks. Each
 * accepted socket's reads go to Serve, which gathers the request in a socket property until the
 * header ends and takes the tile from the path. It then asks the test's callback which Answer to
 * give, and writes one reply with Connection: close. Serve keeps the paths asked for and the last
 * User-Agent, and counts refused and silently closed connections, for the test to read.
 */
#include "LoopbackTileServer.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTcpSocket>

#include "MapTestFixture.h"

namespace {

// Encodes a solid square of the given side and colour as a PNG in memory.
QByteArray Png(int side, QColor color) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every reply, even 400 and 404, claims image/png. Content-Length is the body's size, and the
// connection closes after the body.
QByteArray Response(const QByteArray& status, const QByteArray& body) {
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: image/png\r\nCache-Control: max-age=1\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

LoopbackTileServer::LoopbackTileServer(std::function<Answer(mapprojection::TileIndex)> answer)
    : m_answer(std::move(answer)) {
    // Port 0 lets the system choose the port; Template reads it back with serverPort.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
            // The socket is freed once either the client or Serve disconnects it.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString LoopbackTileServer::Template() const {
    return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(m_server.serverPort());
}

void LoopbackTileServer::Close() {
    m_server.close();
}

void LoopbackTileServer::Serve(QTcpSocket* socket) {
    // One request per socket: bytes that arrive after a socket has been served are ignored.
    if (socket->property("served").toBool())
        return;
    // A request can come in several reads, so the bytes so far are kept on the socket until the
    // blank line that ends the header arrives.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    socket->setProperty("served", true);
    // Only matched paths count toward the limit, so requests answered with 400 do not use it up.
    if (m_paths.size() >= kMaxRequests) {
        ++m_refused;
        socket->disconnectFromHost();
        return;
    }
    const QString head = QString::fromLatin1(request.left(request.indexOf("\r\n\r\n")));
    const QRegularExpressionMatch line =
        QRegularExpression(QStringLiteral("^GET (/(\\d+)/(\\d+)/(\\d+)\\.png) HTTP")).match(head);
    const QRegularExpressionMatch agent =
        QRegularExpression(QStringLiteral("\r\nUser-Agent: ([^\r]*)"),
                           QRegularExpression::CaseInsensitiveOption)
            .match(head);
    // The User-Agent is recorded even from a request that then gets 400.
    if (agent.hasMatch())
        m_userAgent = agent.captured(1).toLatin1();
    if (!line.hasMatch()) {
        socket->write(Response("400 Bad Request", {}));
        socket->disconnectFromHost();
        return;
    }
    m_paths << line.captured(1);
    const mapprojection::TileIndex tile{line.captured(2).toInt(), line.captured(3).toInt(),
                                        line.captured(4).toInt()};
    switch (m_answer(tile)) {
        case Answer::Tile:
            socket->write(Response("200 OK", Png(256, maptest::TileColor(tile))));
            break;
        case Answer::NotFound:
            socket->write(Response("404 Not Found", "no such tile"));
            break;
        case Answer::Garbage:
            socket->write(Response("200 OK", QByteArray(3000, '\x5a')));
            break;
        case Answer::HugePicture:
            socket->write(Response("200 OK", Png(1024, Qt::magenta)));
            break;
        case Answer::OversizeReply:
            // 2 << 20 is 2,097,152 bytes, which is 2 MiB.
            socket->write(Response("200 OK", QByteArray(2 << 20, '\x11')));
            break;
        case Answer::Silence:
            // No reply and no disconnect: the connection stays open until the client closes it,
            // and that close is then counted.
            connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_silentClosed; });
            return;
    }
    socket->disconnectFromHost();
}
