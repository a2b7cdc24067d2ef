#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <functional>

#include "MapProjection.h"

// A tile server on 127.0.0.1 for tests. It answers GET /<z>/<x>/<y>.png as the test says
// for each tile, and serves at most kMaxRequests requests (later ones are closed at once).
class LoopbackTileServer : public QObject {
    Q_OBJECT
public:
    enum class Answer {
        Tile,           // a 256 x 256 PNG of the tile's colour, fresh for a second
        NotFound,       // 404
        Garbage,        // 200 with bytes that are no picture
        HugePicture,    // 200 with a valid PNG of 1024 x 1024
        OversizeReply,  // 200 with 2 MiB
        Silence,        // reads the request and never answers
    };
    static constexpr int kMaxRequests = 64;

    explicit LoopbackTileServer(std::function<Answer(mapprojection::TileIndex)> answer);
    // Address template for cartolo.ini.
    QString Template() const;
    void Close();

    int Requests() const { return m_paths.size(); }
    const QStringList& Paths() const { return m_paths; }
    const QByteArray& LastUserAgent() const { return m_userAgent; }
    // Connections that were left unanswered and that the client closed.
    int SilentClosed() const { return m_silentClosed; }
    int Refused() const { return m_refused; }

private:
    void Serve(class QTcpSocket* socket);

    QTcpServer m_server;
    std::function<Answer(mapprojection::TileIndex)> m_answer;
    QStringList m_paths;
    QByteArray m_userAgent;
    int m_silentClosed = 0;
    int m_refused = 0;
};
